/*
 * Gathers the sector records of one track and pairs the sectors of two tracks by ID and
 * occurrence. Pairing sorts one 64-bit key per sector, then merges the two sorted lists in a
 * single pass. The keys live in the matcher's own arrays, which each match overwrites.
 */
#include "d88/SectorMatch.h"

#include <algorithm>

namespace d88 {

namespace {

// Each field must fit in a byte: ID (1, 0, 5, 2) gives 0x01000502.
std::uint32_t idKey(const SectorId& id) {
    return std::uint32_t(id.c) << 24 | std::uint32_t(id.h) << 16 | std::uint32_t(id.r) << 8 |
           std::uint32_t(id.n);
}

}  // namespace

void loadTrackSectors(D88Image& image, int track, TrackSectors& out) {
    out.track = track;
    out.count = 0;
    out.tooMany = false;
    TrackWalk walk;
    const int written = image.walkTrackRecords(track, out.sectors, kMaxDumpTrackRecords + 1, walk);
    // The closing count-0 record is included in walk.records: 17 records ending in one give 16
    // sectors.
    const int sectors = walk.end == WalkEnd::kCountZero ? walk.records - 1 : walk.records;
    if (sectors > kMaxDumpTrackRecords) {
        out.tooMany = true;
        return;
    }
    out.count = sectors < written ? sectors : written;
}

int heldDataSize(const D88Image& image, const SectorDetails& sector) {
    const DiskFacts& facts = image.diskFacts();
    std::int64_t held = sector.dataSize();
    const std::int64_t diskEnd = std::int64_t(facts.offset) + facts.size;
    const std::int64_t ends[] = {diskEnd, image.fileSize()};
    for (const std::int64_t end : ends) {
        // A 256-byte sector starting 100 bytes before an end holds 100; a start past it goes
        // negative, returned as 0.
        if (held > end - sector.dataOffset) held = end - sector.dataOffset;
    }
    return held > 0 ? int(held) : 0;
}

void SectorMatcher::sortKeys(const SectorId* ids, int count, std::uint64_t* keys) {
    // The position in the low half breaks ties, as std::sort alone may reorder equal IDs.
    for (int i = 0; i < count; ++i) keys[i] = std::uint64_t(idKey(ids[i])) << 32 | std::uint32_t(i);
    std::sort(keys, keys + count);
}

void SectorMatcher::match(const SectorId* a, int aCount, const SectorId* b, int bCount,
                          int* partnerOfA) {
    sortKeys(a, aCount, keysA_);
    sortKeys(b, bCount, keysB_);
    // Both in ID order, each ID's occurrences in stored order: equal IDs pair off in turn.
    int j = 0;
    for (int i = 0; i < aCount; ++i) {
        const std::uint32_t id = std::uint32_t(keysA_[i] >> 32);
        while (j < bCount && std::uint32_t(keysB_[j] >> 32) < id) ++j;
        const int position = int(keysA_[i] & 0xFFFFFFFFu);
        if (j < bCount && std::uint32_t(keysB_[j] >> 32) == id) {
            partnerOfA[position] = int(keysB_[j] & 0xFFFFFFFFu);
            // Uses up this occurrence: with an ID at 0 and 4 in a but only at 2 in b, 0 gets 2 and
            // 4 gets kNoMatch.
            ++j;
        } else {
            partnerOfA[position] = kNoMatch;
        }
    }
}

void SectorMatcher::match(const TrackSectors& a, const TrackSectors& b, int* partnerOfA) {
    for (int i = 0; i < a.count; ++i) idsA_[i] = a.id(i);
    for (int i = 0; i < b.count; ++i) idsB_[i] = b.id(i);
    match(idsA_, a.count, idsB_, b.count, partnerOfA);
}

}  // namespace d88
