#include "d88/SectorSearch.h"

#include "d88/Analysis.h"

#include <algorithm>
#include <cstring>

namespace d88 {

namespace {

// A sector's ID above its position, so that the keys of one ID sort together in stored order.
std::uint64_t lookupKey(int c, int h, int r, int n, std::uint32_t position) {
    const std::uint32_t id = std::uint32_t(c) << 24 | std::uint32_t(h) << 16 |
                             std::uint32_t(r) << 8 | std::uint32_t(n);
    return std::uint64_t(id) << 32 | position;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The other byte each byte of `pattern` matches: an ASCII letter's other case where the
// pattern's letters match in either case, else the byte itself. Whether any differs.
bool otherCases(const SearchPattern& pattern, unsigned char* other) {
    bool any = false;
    for (int i = 0; i < pattern.size; ++i) {
        const unsigned char b = pattern.bytes[i];
        other[i] = b;
        if (pattern.letters != LetterCase::kAsciiEither) continue;
        if (isShiftJisLead(b) && i + 1 < pattern.size) {
            // The lead byte and the byte after it are one character, each matched as it is.
            other[i + 1] = pattern.bytes[i + 1];
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            other[i] = static_cast<unsigned char>(b - 'A' + 'a');
        } else if (b >= 'a' && b <= 'z') {
            other[i] = static_cast<unsigned char>(b - 'a' + 'A');
        }
        any = any || other[i] != b;
    }
    return any;
}

// The most sectors a hit can lie in: sector numbers R to 255.
constexpr int kMaxHitSectors = 256;

}  // namespace

PatternError patternFromText(const char* text, SearchPattern& pattern, LetterCase letters) {
    pattern.size = 0;
    pattern.letters = letters;
    const std::size_t length = std::strlen(text);
    if (length == 0) return PatternError::kEmpty;
    if (length > std::size_t(kMaxSearchPattern)) return PatternError::kTooLong;
    std::memcpy(pattern.bytes, text, length);
    pattern.size = int(length);
    return PatternError::kNone;
}

PatternError patternFromHex(const char* text, SearchPattern& pattern, LetterCase letters) {
    pattern.size = 0;
    pattern.letters = letters;
    int size = 0;
    for (const char* p = text; *p != '\0';) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        const int high = hexDigit(p[0]);
        const int low = high < 0 ? -1 : hexDigit(p[1]);
        if (low < 0) return PatternError::kNotHex;
        if (size == kMaxSearchPattern) return PatternError::kTooLong;
        pattern.bytes[size++] = static_cast<unsigned char>(high << 4 | low);
        p += 2;
    }
    if (size == 0) return PatternError::kEmpty;
    pattern.size = size;
    return PatternError::kNone;
}

DiskSearch SectorSearch::searchDisk(D88Image& image, int k, const SearchPattern& pattern,
                                    SearchHits& hits) {
    DiskSearch result = {false, 0, 0};
    if (!image.selectDisk(k)) {
        result.readError = image.readError();
        return result;
    }
    result.selected = true;
    if (pattern.size <= 0) return result;
    const DiskFacts& facts = image.diskFacts();
    diskEnd_ = std::int64_t(facts.offset) + facts.size;
    fileSize_ = image.fileSize();
    searchedCount_ = 0;
    keptCount_ = 0;
    exact_ = !otherCases(pattern, otherCase_);
    findOverlappingTracks(image, overlapping_, false);
    for (int t = 0; t < kTrackCount && result.readError == 0; ++t) {
        if (image.trackEntryKind(t) != TrackEntry::kPresent) continue;
        if (overlapping_[t]) {
            hits.notSearched(k, t);
            continue;
        }
        const std::int32_t entry = image.trackEntry(t);
        const SearchedEntry* before = searchedBefore(entry);
        if (before != nullptr && before->kept) {
            for (int i = 0; i < before->hitCount; ++i) {
                SearchHit hit = keptHits_[before->firstHit + i];
                hit.track = t;
                ++result.hits;
                hits.found(hit);
            }
            continue;
        }
        const int firstHit = keptCount_;
        searchTrack(image, k, t, pattern, hits, result, before == nullptr);
        if (before != nullptr) continue;
        // Hits that did not all fit are not kept at all: the room goes to other tracks.
        if (!keptAll_) keptCount_ = firstHit;
        searched_[searchedCount_++] = {entry, keptAll_, firstHit, keptCount_ - firstHit};
    }
    return result;
}

const SectorSearch::SearchedEntry* SectorSearch::searchedBefore(std::int32_t entry) const {
    for (int i = 0; i < searchedCount_; ++i) {
        if (searched_[i].entry == entry) return &searched_[i];
    }
    return nullptr;
}

std::int64_t SectorSearch::countedData(int i) const {
    const SectorDetails& record = records_[i];
    if (record.sectorCount() == 0) return 0;
    std::int64_t length = record.dataSize();
    length = std::min(length, diskEnd_ - record.dataOffset);
    length = std::min(length, fileSize_ - record.dataOffset);
    return std::max<std::int64_t>(length, 0);
}

bool SectorSearch::matchesAt(const unsigned char* data, const SearchPattern& pattern) const {
    if (exact_) return std::memcmp(data, pattern.bytes, std::size_t(pattern.size)) == 0;
    for (int i = 0; i < pattern.size; ++i) {
        if (data[i] != pattern.bytes[i] && data[i] != otherCase_[i]) return false;
    }
    return true;
}

int SectorSearch::nextInTrack(int i) const {
    const SectorId id = records_[i].id();
    // R + 1 would carry into H's bits of the key and could find a sector of another head.
    if (id.r == 0xFF) return -1;
    const std::uint64_t sought = lookupKey(id.c, id.h, id.r + 1, id.n, 0);
    const std::uint64_t* end = keys_ + keyCount_;
    const std::uint64_t* at = std::lower_bound(keys_, end, sought);
    // lower_bound may stop at a higher ID: with R 1, 2 and 4 stored, seeking 3 lands on 4.
    // Position 0 in the sought key makes the first stored of several equal IDs win.
    if (at == end || *at >> 32 != sought >> 32) return -1;
    return int(*at & 0xFFFFFFFFu);
}

void SectorSearch::searchTrack(D88Image& image, int disk, int track,
                               const SearchPattern& pattern, SearchHits& hits,
                               DiskSearch& result, bool keep) {
    keptAll_ = keep;
    TrackWalk walk;
    recordCount_ = image.walkTrackRecords(track, records_, kMaxWalkRecords, walk);
    if (image.readError() != 0) {
        result.readError = image.readError();
        return;
    }
    // Every record a lookup can find; one of count 0 ends a lookup before its ID is looked at.
    keyCount_ = 0;
    for (int i = 0; i < recordCount_; ++i) {
        if (records_[i].sectorCount() == 0) continue;
        const SectorId id = records_[i].id();
        keys_[keyCount_++] = lookupKey(id.c, id.h, id.r, id.n, std::uint32_t(i));
    }
    std::sort(keys_, keys_ + keyCount_);

    const int patternSize = pattern.size;
    for (int i = 0; i < recordCount_; ++i) {
        const int length = int(countedData(i));
        if (length == 0) continue;
        // The record's data, then what follows it in the sectors after it, as far as a hit
        // that starts in its last byte reaches; runStarts[s] is where sector s of the run
        // starts in data_.
        int runStarts[kMaxHitSectors];
        int runSectors = 0;
        runStarts[runSectors++] = 0;
        int filled = image.readFileBytes(records_[i].dataOffset, data_, length);
        bool runsOn = filled == length && length == records_[i].dataSize();
        const int reach = length + patternSize - 1;
        for (int at = i; runsOn && filled < reach;) {
            at = nextInTrack(at);
            if (at < 0) break;
            const int nextLength = int(countedData(at));
            // A sector without data ends the run.
            if (nextLength == 0) break;
            const int wanted = std::min(nextLength, reach - filled);
            runStarts[runSectors++] = filled;
            const int got = image.readFileBytes(records_[at].dataOffset, data_ + filled, wanted);
            filled += got;
            runsOn = got == nextLength && nextLength == records_[at].dataSize();
        }
        if (image.readError() != 0) {
            result.readError = image.readError();
            return;
        }

        // Every start inside the record's own data from which the whole pattern lies in what
        // was read.
        const int starts = std::min(length, filled - patternSize + 1);
        const unsigned char first = pattern.bytes[0];
        const unsigned char firstOther = otherCase_[0];
        for (int p = 0; p < starts; ++p) {
            if (first == firstOther) {
                const void* candidate = std::memchr(data_ + p, first, std::size_t(starts - p));
                if (candidate == nullptr) break;
                p = int(static_cast<const unsigned char*>(candidate) - data_);
            } else {
                while (p < starts && data_[p] != first && data_[p] != firstOther) ++p;
                if (p == starts) break;
            }
            if (!matchesAt(data_ + p, pattern)) continue;
            SearchHit hit;
            hit.disk = disk;
            hit.track = track;
            hit.record = i;
            hit.id = records_[i].id();
            hit.fileOffset = records_[i].dataOffset + p;
            hit.sectorOffset = p;
            // The sectors of the run that its bytes reach into.
            hit.sectors = 1;
            while (hit.sectors < runSectors && runStarts[hit.sectors] < p + patternSize) {
                ++hit.sectors;
            }
            if (keptAll_ && keptCount_ < kMaxKeptHits) {
                keptHits_[keptCount_++] = hit;
            } else {
                keptAll_ = false;
            }
            ++result.hits;
            hits.found(hit);
        }
    }
}

}  // namespace d88
