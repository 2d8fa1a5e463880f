// The reader on damaged images, one row a kind of damage: what every operation returns, that
// it writes nothing outside the caller's buffer (guard bytes on both sides) nor, except for a
// run's last partial sector, past what it returns, and under the sanitize preset that it reads
// nothing outside its own buffers either.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/D88Image.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"

namespace {

using d88::D88Image;
using d88test::Bytes;
using d88test::concat;
using d88test::Disk;
using d88test::Sector;
using d88test::Track;

constexpr int kSectorSize = 256;
constexpr int kGuardSize = 16;
constexpr unsigned char kUntouched = 0xEE;

enum class Op { Sector, Run, List };

// One call and what it must deliver: `expected` holds the bytes, its size is the result.
struct Probe {
    Op op;
    int track;
    int c, h, r, n;  // the sector asked for (Sector and Run)
    int len;         // maxLen, total or the listing's len
    Bytes expected;
};

struct Row {
    std::string what;
    Bytes image;
    int diskCount;
    int disk;       // the disk selected before the probes
    bool selected;  // whether selecting it succeeds
    std::vector<Probe> probes;
};

Probe sector(int track, int c, int h, int r, int n, int maxLen, Bytes expected) {
    return {Op::Sector, track, c, h, r, n, maxLen, std::move(expected)};
}
Probe run(int track, int c, int h, int r, int n, int total, Bytes expected) {
    return {Op::Run, track, c, h, r, n, total, std::move(expected)};
}
Probe list(int track, int len, Bytes expected) {
    return {Op::List, track, 0, 0, 0, 0, len, std::move(expected)};
}

// Sector r of track t of a standard disk: cylinder t / 2, head t % 2, size code 1.
Probe standardSector(int track, int r, Bytes expected) {
    return sector(track, track >> 1, track & 1, r, 1, kSectorSize, std::move(expected));
}
Probe standardRun(int track, int total, Bytes expected) {
    return run(track, track >> 1, track & 1, 1, 1, total, std::move(expected));
}

Bytes data(int disk, int track, int r) { return d88test::sectorData(disk, track, r, kSectorSize); }
Bytes prefix(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}
Bytes cut(Bytes bytes, std::size_t fromEnd) { return prefix(bytes, bytes.size() - fromEnd); }

// The IDs of sectors 1 to `count` of a standard disk's track, as listSectorIds writes them.
Bytes standardIds(int track, int count) {
    Bytes ids;
    for (int r = 1; r <= count; ++r) {
        ids.push_back(static_cast<unsigned char>(track >> 1));
        ids.push_back(static_cast<unsigned char>(track & 1));
        ids.push_back(static_cast<unsigned char>(r));
        ids.push_back(1);
    }
    return ids;
}

// Two tracks of four 256-byte sectors stored in order: 688 + 2 * 4 * 272 = 2864 bytes.
Disk smallDisk(int disk = 0) { return d88test::standardDisk(2, 4, 1, 0, disk); }
constexpr int kSmallDiskSize = 2864;
constexpr int kTrackOneStart = d88::kDiskHeaderSize + 4 * (d88::kSectorRecordSize + kSectorSize);

// Probes that all deliver nothing: no disk, or nothing readable on track 0 and 1.
std::vector<Probe> nothingReadable() {
    return {standardSector(0, 1, {}), standardSector(1, 4, {}), standardRun(0, 2048, {}),
            list(0, 64, {}), list(1, 64, {})};
}

std::vector<Row> rows() {
    std::vector<Row> rows;
    const Bytes small = d88test::buildImage(smallDisk());
    EXPECT_EQ(small.size(), std::size_t(kSmallDiskSize));

    // Truncation.
    rows.push_back({"empty file", {}, 0, 0, false, nothingReadable()});
    rows.push_back({"header one byte short", prefix(small, d88::kDiskHeaderSize - 1), 0, 0, false,
                    nothingReadable()});
    rows.push_back({"second header cut short: only the first disk is found",
                    concat(small, prefix(small, 300)), 1, 1, false, nothingReadable()});
    rows.push_back({"two whole disks and part of a third header: two disks",
                    concat(concat(small, small), prefix(small, 300)), 2, 1, true,
                    {standardSector(0, 1, data(0, 0, 1))}});
    rows.push_back({"last record cut in half: that sector is not found, the rest reads",
                    cut(small, kSectorSize + 8), 1, 0, true,
                    {standardSector(1, 4, {}), standardSector(1, 3, data(0, 1, 3)),
                     standardRun(1, 1024, d88test::expectedRun(0, 1, 4, kSectorSize, 768)),
                     list(1, 64, standardIds(1, 3))}});
    rows.push_back({"last sector's data 56 bytes short: the bytes that are there",
                    cut(small, 56), 1, 0, true,
                    {standardSector(1, 4, prefix(data(0, 1, 4), 200)),
                     standardRun(1, 1024, d88test::expectedRun(0, 1, 4, kSectorSize, 768)),
                     list(1, 64, standardIds(1, 4))}});

    // Track-table entries.
    Disk zeroEntry = smallDisk();
    zeroEntry.trackEntryOverrides[1] = 0;
    rows.push_back({"track entry 0: the track is absent", d88test::buildImage(zeroEntry), 1, 0,
                    true,
                    {standardSector(1, 1, {}), list(1, 64, {}),
                     standardRun(0, 2048, d88test::expectedRun(0, 0, 4, kSectorSize, 1024))}});
    // On the second disk, -1088 would lead exactly to the first disk's track 1.
    Disk negativeEntries = smallDisk(1);
    negativeEntries.trackEntryOverrides[0] = kTrackOneStart - kSmallDiskSize;
    negativeEntries.trackEntryOverrides[1] = INT32_MIN;
    rows.push_back({"negative track entries: the tracks are absent",
                    d88test::buildImage({smallDisk(0), negativeEntries}), 2, 1, true,
                    nothingReadable()});
    Disk hugeEntry = smallDisk();
    hugeEntry.trackEntryOverrides[1] = INT32_MAX;
    rows.push_back({"track entry beyond the disk size: invalid", d88test::buildImage(hugeEntry), 1,
                    0, true, {standardSector(1, 1, {}), list(1, 64, {}),
                              standardSector(0, 1, data(0, 0, 1))}});
    Disk entryAtEnd = smallDisk();
    entryAtEnd.trackEntryOverrides[1] = kSmallDiskSize;
    rows.push_back({"track entry equal to the disk size, last disk: absent, nothing there",
                    d88test::buildImage(entryAtEnd), 1, 0, true,
                    {standardSector(1, 1, {}), list(1, 64, {})}});
    // The walk would start at the next disk's header; it never leaves the selected disk.
    Disk next = smallDisk(1);
    next.name = "ABCD";
    rows.push_back({"track entry equal to the disk size, another disk follows: absent",
                    d88test::buildImage({entryAtEnd, next}), 2, 0, true,
                    {list(1, 4, {}), sector(1, 'A', 'B', 'C', 'D', 256, {})}});

    // Disk sizes.
    Disk zeroSize = smallDisk();
    zeroSize.diskSize = 0;
    rows.push_back({"disk size 0: one disk, the scan ends there, every track beyond the size",
                    concat(d88test::buildImage(zeroSize), small), 1, 0, true,
                    nothingReadable()});
    Disk negativeSize = smallDisk();
    negativeSize.diskSize = -1;
    rows.push_back({"negative disk size: the scan stops, every track beyond the size",
                    concat(d88test::buildImage(negativeSize), small), 1, 0, true,
                    nothingReadable()});
    Disk hugeSize = smallDisk();
    hugeSize.diskSize = INT32_MAX;
    hugeSize.trackEntryOverrides[2] = INT32_MAX;
    rows.push_back({"disk size INT32_MAX: the next offset still fits, no header there",
                    d88test::buildImage(hugeSize), 1, 0, true,
                    {standardSector(1, 2, data(0, 1, 2)), standardSector(2, 1, {}),
                     list(2, 64, {})}});
    // The second disk's track 1 lies at 2864 + INT32_MAX, beyond any 32-bit position.
    Disk farTrack = smallDisk(1);
    farTrack.diskSize = INT32_MAX;
    farTrack.trackEntryOverrides[1] = INT32_MAX;
    rows.push_back({"second disk of size INT32_MAX: the scan stops, positions beyond 2^31",
                    d88test::buildImage({smallDisk(0), farTrack}), 2, 1, true,
                    {standardSector(0, 3, data(1, 0, 3)), standardSector(1, 1, {}),
                     list(1, 64, {}), standardRun(0, 2048,
                                                  d88test::expectedRun(1, 0, 4, kSectorSize, 1024))}});

    // Sector counts.
    Disk zeroCount = smallDisk();
    for (Sector& s : zeroCount.tracks[0].sectors) s.sectorCount = 0;
    rows.push_back({"sector count 0: no sector is found, the listing runs on past the track",
                    d88test::buildImage(zeroCount), 1, 0, true,
                    {standardSector(0, 1, {}), standardRun(0, 256, {}),
                     list(0, 64, concat(standardIds(0, 4), standardIds(1, 4))),
                     list(0, 20, concat(standardIds(0, 4), standardIds(1, 1))), standardSector(1, 1, data(0, 1, 1))}});
    Disk countTwo = smallDisk();
    for (Sector& s : countTwo.tracks[0].sectors) s.sectorCount = 2;
    rows.push_back({"sector count 2: the search and the listing end after the second record",
                    d88test::buildImage(countTwo), 1, 0, true,
                    {standardSector(0, 3, {}), standardSector(0, 2, data(0, 0, 2)),
                     list(0, 64, standardIds(0, 2)),
                     standardRun(0, 1024, d88test::expectedRun(0, 0, 4, kSectorSize, 512))}});
    Disk fullCount = smallDisk();
    for (Track* track : {&fullCount.tracks[0], &fullCount.tracks[1]}) {
        for (Sector& s : track->sectors) s.sectorCount = 65535;
    }
    rows.push_back({"sector count 65535: the search runs on to the end of the disk",
                    d88test::buildImage(fullCount), 1, 0, true,
                    {standardSector(1, 4, data(0, 1, 4)), standardSector(1, 9, {}),
                     sector(0, 0, 1, 2, 1, 256, data(0, 1, 2)),
                     list(0, 64, concat(standardIds(0, 4), standardIds(1, 4)))}});

    // Size codes: one track holding sector 1 with every N from 0 to 255, 16 data bytes each.
    // The nominal length 128 << N plays no part in finding or reading a sector; a run with
    // N above 23, whose chunk would not fit an int, reads nothing.
    Disk sizeCodes;
    std::vector<Probe> sizeProbes;
    for (int n = 0; n <= 255; ++n) {
        Sector s;
        s.id = d88::SectorId{0, 0, 1, static_cast<unsigned char>(n)};
        s.data = d88test::sectorData(0, 0, n, 16);
        sizeCodes.tracks[0].sectors.push_back(s);
        sizeProbes.push_back(sector(0, 0, 0, 1, n, 300, s.data));
        sizeProbes.push_back(run(0, 0, 0, 1, n, 16, n <= 23 ? s.data : Bytes{}));
    }
    rows.push_back({"size codes 0 to 255", d88test::buildImage(sizeCodes), 1, 0, true,
                    sizeProbes});

    // Many disks: one 128-byte sector each, recognisable by its disk number.
    std::vector<Disk> seventy;
    for (int k = 0; k < 70; ++k) seventy.push_back(d88test::standardDisk(1, 1, 0, 0, k));
    const Bytes many = d88test::buildImage(seventy);
    rows.push_back({"70 disks: the scan stops at 64, the 64th reads", many, d88::kMaxDisks,
                    d88::kMaxDisks - 1, true,
                    {sector(0, 0, 0, 1, 0, 128, d88test::sectorData(63, 0, 1, 128))}});
    rows.push_back({"70 disks: the 65th is never selected", many, d88::kMaxDisks, d88::kMaxDisks,
                    false, {sector(0, 0, 0, 1, 0, 128, {}), list(0, 64, {})}});

    // Lengths and size codes the calls refuse; zero lengths come with no buffer at all.
    rows.push_back({"negative and zero lengths, size codes out of range", small, 1, 0, true,
                    {standardSector(0, 1, data(0, 0, 1)), sector(0, 0, 0, 1, 1, -1, {}),
                     sector(0, 0, 0, 1, 1, INT_MIN, {}), sector(0, 0, 0, 1, 1, 0, {}),
                     run(0, 0, 0, 1, 1, 0, {}), run(0, 0, 0, 1, 1, -256, {}),
                     run(0, 0, 0, 1, -1, 256, {}), run(0, 0, 0, 1, 24, 256, {}),
                     run(0, 0, 0, 1, INT_MAX, 256, {}), list(0, -4, {}), list(0, 0, {}),
                     list(0, 3, {})}});
    return rows;
}

const char* opName(Op op) {
    switch (op) {
        case Op::Sector: return "readSector";
        case Op::Run: return "readRun";
        case Op::List: return "listSectorIds";
    }
    return "?";
}

// Runs one probe into a buffer of exactly its length between guard bytes; a call with nothing
// to deliver gets no buffer at all.
void check(testsupport::OpenedImage& opened, const Probe& p) {
    SCOPED_TRACE(std::string(opName(p.op)) + " track " + std::to_string(p.track) + " n " +
                 std::to_string(p.n) + " len " + std::to_string(p.len));
    const int room = p.len > 0 ? p.len : 0;
    Bytes buffer(std::size_t(kGuardSize + room + kGuardSize), kUntouched);
    unsigned char* dest = room > 0 ? buffer.data() + kGuardSize : nullptr;
    int got = -1;
    switch (p.op) {
        case Op::Sector:
            got = opened.reader.readSector(p.track, p.c, p.h, p.r, p.n, dest, p.len);
            break;
        case Op::Run:
            got = opened.reader.readRun({p.track, p.c, p.h, p.r, p.n, p.len, {1, 4}}, dest);
            break;
        case Op::List: got = opened.image.listSectorIds(p.track, dest, p.len); break;
    }
    ASSERT_EQ(got, int(p.expected.size()));
    const auto begin = buffer.begin() + kGuardSize;
    EXPECT_EQ(Bytes(begin, begin + got), p.expected);
    // A run that stops short may leave the part of the sector it stopped at after its count.
    const int mayTouch = p.op == Op::Run ? room : got;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (i >= std::size_t(kGuardSize) && i < std::size_t(kGuardSize + mayTouch)) continue;
        ASSERT_EQ(buffer[i], kUntouched) << "byte " << int(i) - kGuardSize << " of the buffer";
    }
}

TEST(BadInput, EveryOperationGivesTheDocumentedResult) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        testsupport::OpenedImage opened(row.image);
        D88Image& image = opened.image;
        EXPECT_EQ(image.diskCount(), row.diskCount);
        EXPECT_FALSE(image.selectDisk(row.diskCount)) << "selecting diskCount() must fail";
        ASSERT_EQ(image.selectDisk(row.disk), row.selected);
        for (const Probe& p : row.probes) check(opened, p);
    }
}

}  // namespace
