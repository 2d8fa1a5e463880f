// The walk of a track's records: it never leaves the selected disk, entries inside the header
// stand for no track (the older 160-entry table aside), and the record details and disk facts
// that inspection reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/Analysis.h"
#include "cut/CutAccount.h"
#include "d88/D88Image.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"

namespace {

using d88::D88Image;
using d88::TrackEntry;
using d88::WalkEnd;
using d88test::Bytes;
using d88test::Disk;
using d88test::Sector;
using d88test::Track;
using testsupport::OpenedImage;

constexpr int kRecordAndData = d88::kSectorRecordSize + 256;


// listSectorIds answers in bytes, four to an ID, hence the division; the buffer has room for 256
// IDs.
int listedIds(D88Image& image, int track) {
    unsigned char ids[1024];
    return image.listSectorIds(track, ids, sizeof ids) / 4;
}

int foundBytes(d88::RunReader& reader, int track, int r) {
    unsigned char data[512];
    return reader.readSector(track, track >> 1, track & 1, r, 1, data, sizeof data);
}

// room caps the records stored, not the records walked: walk still describes the whole track. The
// vector is cut to the number stored, so its size() is what callers compare.
std::vector<d88::SectorDetails> walkOf(D88Image& image, int track, d88::TrackWalk& walk,
                                       int room = 64) {
    std::vector<d88::SectorDetails> records(static_cast<std::size_t>(room));
    const int written = image.walkTrackRecords(track, records.data(), room, walk);
    records.resize(static_cast<std::size_t>(written));
    return records;
}

// A disk of four tracks of four sectors; its last track keeps only sector 1, still saying 16,
// as the last track of a real image does.
Disk shortLastTrack() {
    Disk disk = d88test::standardDisk(4, 4, 1, 0, 0);
    disk.tracks[3].sectors.resize(1);
    // The count of 16 promises 15 more records after sector 1, so a walk led by the count alone
    // would run on into whatever follows the disk.
    disk.tracks[3].sectors[0].sectorCount = 16;
    return disk;
}

TEST(TrackWalk, NeverLeavesTheSelectedDisk) {
    Disk second = d88test::standardDisk(2, 4, 1, 0, 1);
    second.name = std::string("\x03\x00\x02\x01\x10\x00", 6);  // would read as a record of count 16

    {
        SCOPED_TRACE("the last track runs short; a second disk follows");
        OpenedImage opened(d88test::buildImage({shortLastTrack(), second}), 0);
        EXPECT_EQ(listedIds(opened.image, 3), 1);
        EXPECT_EQ(foundBytes(opened.reader, 3, 1), 256);
        EXPECT_EQ(foundBytes(opened.reader, 3, 2), 0);
        d88::TrackWalk walk;
        EXPECT_EQ(walkOf(opened.image, 3, walk).size(), 1u);
        EXPECT_EQ(walk.end, WalkEnd::kDiskEnd);
        EXPECT_FALSE(walk.cutInsideRecord);
        EXPECT_EQ(walk.stop, opened.image.diskSize());
    }
    {
        SCOPED_TRACE("an entry 8 bytes before the disk's end; a second disk follows");
        Disk first = shortLastTrack();
        first.trackEntryOverrides[2] = std::int32_t(d88test::buildImage(first).size()) - 8;
        OpenedImage opened(d88test::buildImage({first, second}), 0);
        EXPECT_EQ(opened.image.trackEntryKind(2), TrackEntry::kPresent);
        EXPECT_EQ(listedIds(opened.image, 2), 0);
        d88::TrackWalk walk;
        EXPECT_TRUE(walkOf(opened.image, 2, walk).empty());
        EXPECT_EQ(walk.end, WalkEnd::kDiskEnd);
        EXPECT_TRUE(walk.cutInsideRecord);
    }
    {
        SCOPED_TRACE("the last sector's data size runs past the disk's end");
        Disk first = d88test::standardDisk(1, 2, 1, 0, 0);
        first.tracks[0].sectors[1].dataSize = 400;
        first.diskSize = std::int32_t(d88test::buildImage(first).size());
        first.trailingBytes = Bytes(300, 0xAB);
        OpenedImage opened(d88test::buildImage(first), 0);
        EXPECT_EQ(foundBytes(opened.reader, 0, 2), 256) << "data ends at the disk's end";
        d88::TrackWalk walk;
        const auto records = walkOf(opened.image, 0, walk);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_TRUE(records[1].dataCutByDisk);
        EXPECT_FALSE(records[1].dataCutByFile);
        EXPECT_EQ(walk.end, WalkEnd::kLastRecord);
        EXPECT_FALSE(walk.cutInsideRecord) << "the walk ended after a whole record";
    }
    {
        SCOPED_TRACE("the last sector's data ends where the disk does");
        Disk first = d88test::standardDisk(1, 2, 1, 0, 0);
        first.trailingBytes = Bytes(300, 0xAB);
        first.diskSize = std::int32_t(d88test::buildImage(first).size()) - 300;
        OpenedImage opened(d88test::buildImage(first), 0);
        d88::TrackWalk walk;
        const auto records = walkOf(opened.image, 0, walk);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_FALSE(records[1].dataCutByDisk);
        EXPECT_EQ(walk.stop, opened.image.diskSize());
    }
    {
        SCOPED_TRACE("a disk size that runs past the file: the file's end bounds");
        Disk first = d88test::standardDisk(1, 4, 1, 0, 0);
        first.diskSize = 100000;
        Bytes bytes = d88test::buildImage(first);
        bytes.resize(bytes.size() - 256 - 8);
        OpenedImage opened(bytes, 0);
        EXPECT_EQ(listedIds(opened.image, 0), 3);
        d88::TrackWalk walk;
        EXPECT_EQ(walkOf(opened.image, 0, walk).size(), 3u);
        EXPECT_EQ(walk.end, WalkEnd::kFileEnd);
        EXPECT_TRUE(walk.cutInsideRecord);
        EXPECT_EQ(walk.stop, d88::kDiskHeaderSize + 3 * kRecordAndData);
    }
}

TEST(TrackWalk, EntriesInsideTheHeaderStandForNoTrack) {
    struct Case {
        const char* what;
        bool shortTable;
        std::map<int, std::int32_t> overrides;
        std::vector<std::pair<int, TrackEntry>> kinds;
        int tableSize;
    };
    const std::vector<Case> cases = {
        {"164 entries; one points into the header, one before the disk", false,
         {{1, 0x100}, {2, 0x2AF}, {3, -16}},
         {{0, TrackEntry::kPresent}, {1, TrackEntry::kInHeader}, {2, TrackEntry::kInHeader},
          {3, TrackEntry::kPastDiskEnd}, {4, TrackEntry::kAbsent}},
         d88::kTrackCount},
        {"0x2A0 on a track above 159 does not mark the older table", false, {{161, 0x2A0}},
         {{0, TrackEntry::kPresent}, {161, TrackEntry::kInHeader}}, d88::kTrackCount},
        // 688 + 4 * 16 * 272: some tools mark an unused entry with the disk's size.
        {"entries equal to the disk size", false, {{2, 18096}, {163, 18096}},
         {{1, TrackEntry::kPresent}, {2, TrackEntry::kAbsent}, {163, TrackEntry::kAbsent}},
         d88::kTrackCount},
        {"the older 160-entry table", true, {{1, 0x100}},
         {{0, TrackEntry::kPresent}, {1, TrackEntry::kInHeader}, {3, TrackEntry::kPresent},
          {160, TrackEntry::kAbsent}, {161, TrackEntry::kAbsent}, {163, TrackEntry::kAbsent}},
         d88::kShortTrackCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk = d88test::standardDisk(4, 16, 1, 0, 0);
        disk.shortTrackTable = c.shortTable;
        disk.trackEntryOverrides = c.overrides;
        const Bytes bytes = d88test::buildImage(disk);
        OpenedImage opened(bytes, 0);
        EXPECT_EQ(opened.image.diskFacts().trackTableSize, c.tableSize);
        for (const auto& [track, kind] : c.kinds) {
            SCOPED_TRACE("track " + std::to_string(track));
            EXPECT_EQ(opened.image.trackEntryKind(track), kind);
            const bool present = kind == TrackEntry::kPresent;
            EXPECT_EQ(listedIds(opened.image, track), present ? 16 : 0);
            EXPECT_EQ(foundBytes(opened.reader, track, 1), present ? 256 : 0);
        }
    }
    // In the older table, entry 161 is track 0's sector count (16) and used to lead into the
    // header; it is the first record's bytes.
    Disk old = d88test::standardDisk(2, 16, 1, 0, 0);
    old.shortTrackTable = true;
    const Bytes bytes = d88test::buildImage(old);
    EXPECT_EQ(d88::readLe32(bytes.data() + d88::kTrackTableOffset + 4 * 161), 16);
    EXPECT_EQ(d88::readLe32(bytes.data() + d88::kTrackTableOffset), 0x2A0);
}

TEST(TrackWalk, DescribesEveryRecordAndTheDisk) {
    Disk disk;
    disk.name = std::string("NAME\x00Z", 6);
    disk.mediaType = 0x20;
    disk.writeProtect = d88::kWriteProtected;
    // The disk has no track 0, so track 1 comes first after the header, which is what start relies
    // on below.
    Track& track = disk.tracks[1];
    for (int r = 1; r <= 3; ++r) {
        Sector sector;
        sector.id = d88::SectorId{0, 1, static_cast<unsigned char>(r), 0};
        sector.data = d88test::sectorData(0, 1, r, 128);
        track.sectors.push_back(sector);
    }
    track.sectors[0].density = d88::kSingleDensity;
    track.sectors[1].deletedMark = 0x10;
    track.sectors[1].status = d88::kStatusDeletedData;
    track.sectors[2].status = d88::kStatusDataCrcError;
    // The record claims 200 bytes where 128 are stored. It is the last one of the last disk, so
    // the missing 72 lie beyond both ends and both cut flags are expected.
    track.sectors[2].dataSize = 200;
    track.sectors[2].sectorCount = 7;
    OpenedImage opened(d88test::buildImage({d88test::standardDisk(1, 1, 0, 0, 0), disk}), 1);

    const d88::DiskFacts& facts = opened.image.diskFacts();
    EXPECT_EQ(facts.offset, opened.image.diskOffset(1));
    EXPECT_EQ(facts.size, opened.image.diskSize());
    EXPECT_EQ(facts.mediaType, 0x20);
    EXPECT_EQ(facts.writeProtect, d88::kWriteProtected);
    // The name's length stops at its first zero byte, but the bytes behind it are kept as well: 4
    // is counted here while six are compared below.
    EXPECT_EQ(facts.nameLength, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(facts.name), 6), std::string("NAME\0Z", 6));
    EXPECT_EQ(facts.trackTableSize, d88::kTrackCount);

    d88::TrackWalk walk;
    const auto records = walkOf(opened.image, 1, walk);
    ASSERT_EQ(records.size(), 3u);
    const std::int64_t start = facts.offset + d88::kDiskHeaderSize;
    EXPECT_EQ(walk.start, start);
    EXPECT_EQ(walk.records, 3);
    EXPECT_EQ(walk.end, WalkEnd::kDiskEnd) << "the third record's count of 7 asks for more";
    EXPECT_FALSE(walk.cutInsideRecord);
    EXPECT_EQ(records[0].density(), d88::kSingleDensity);
    EXPECT_EQ(records[1].deletedMark(), 0x10);
    EXPECT_EQ(records[1].status(), d88::kStatusDeletedData);
    EXPECT_EQ(records[2].status(), d88::kStatusDataCrcError);
    EXPECT_EQ(records[2].sectorCount(), 7);
    EXPECT_EQ(records[2].dataSize(), 200);
    EXPECT_EQ(records[2].id().r, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].dataOffset, start + d88::kSectorRecordSize + i * (16 + 128));
        EXPECT_EQ(records[i].dataCutByFile, i == 2);
        EXPECT_EQ(records[i].dataCutByDisk, i == 2);
    }

    // Less room than records: the walk still goes to the track's end.
    d88::TrackWalk partial;
    EXPECT_EQ(walkOf(opened.image, 1, partial, 1).size(), 1u);
    EXPECT_EQ(partial.records, 3);
    EXPECT_EQ(partial.stop, walk.stop);

    // A record whose count is 0 is listed and ends the track.
    d88::TrackWalk none;
    // The disk was given track 1 alone, so track 2 has no entry; kNoTrack tells that apart from a
    // track without a whole record.
    EXPECT_TRUE(walkOf(opened.image, 2, none).empty());
    EXPECT_EQ(none.end, WalkEnd::kNoTrack);
}

TEST(TrackWalk, AnEmptyDiskOfZeroTracksListsOneRecordEach) {
    // An emulator's empty disk: 84 entries, each pointing at 4352 zero bytes.
    Disk disk;
    // 4352 bytes could hold 16 records with 256 bytes of data each, 16 * 272, but a count of 0
    // ends the walk after the first record.
    for (int t = 0; t < 84; ++t) disk.tracks[t] = d88test::unformattedTrack(4352);
    OpenedImage opened(d88test::buildImage(disk), 0);
    for (int t : {0, 80, 83}) {
        d88::TrackWalk walk;
        EXPECT_EQ(walkOf(opened.image, t, walk).size(), 1u);
        EXPECT_EQ(walk.end, WalkEnd::kCountZero);
        EXPECT_EQ(walk.stop, walk.start + d88::kSectorRecordSize);
    }
}

// A record of the largest data a record can have, with an ID that nothing asks for.
Sector longFiller() {
    Sector sector;
    sector.id = d88::SectorId{0xFF, 0xFF, 0xFF, 0xFF};
    sector.data = Bytes(0xFFFF, 0);
    return sector;
}

constexpr int kFillers = 24;  // some 1.5 MB of data to step over

// Track 0: kFillers long fillers, then sector 1 of the track; a walk of it steps over data far
// longer than the window holds.
Disk trackAfterFillers() {
    Disk disk = d88test::standardDisk(1, 1, 1, 0, 0);
    std::vector<Sector>& sectors = disk.tracks[0].sectors;
    sectors.insert(sectors.begin(), kFillers, longFiller());
    return disk;
}

// What a walk that reads the records it passes and seeks over their data may cost: a window
// where the track starts and one where its data is read, and a little for every record.
constexpr std::int64_t kWalkBytes =
    2 * d88::ImageStream::kWindowSize + (kFillers + 1) * d88::ImageStream::kReadOnLimit;

TEST(TrackWalk, StepsOverLongDataReadingOnlyTheRecords) {
    const Bytes bytes = d88test::buildImage(trackAfterFillers());
    ASSERT_GT(std::int64_t(bytes.size()), 4 * kWalkBytes);
    struct Case {
        const char* what;
        int (*walk)(OpenedImage&);
        int result;
    };
    const Case cases[] = {
        {"a lookup of the sector after the fillers",
         [](OpenedImage& opened) { return foundBytes(opened.reader, 0, 1); }, 256},
        {"a run read of it",
         [](OpenedImage& opened) {
             unsigned char data[256];
             return opened.reader.readRun({0, 0, 0, 1, 1, 256, {1, 16}}, data);
         },
         256},
        {"the listing of the track's IDs",
         [](OpenedImage& opened) { return listedIds(opened.image, 0); }, kFillers + 1},
        {"the walk that describes its records",
         [](OpenedImage& opened) {
             d88::TrackWalk walk;
             return int(walkOf(opened.image, 0, walk).size());
         },
         kFillers + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedImage opened(bytes, 0);
        const std::int64_t before = opened.image.bytesRead();
        EXPECT_EQ(c.walk(opened), c.result);
        EXPECT_LE(opened.image.bytesRead() - before, kWalkBytes);
    }
}

TEST(TrackWalk, ARunReadWalksATrackOnceForAllTheSectorsItTakesFromIt) {
    // Tracks 0 and 1 share one track: the fillers, then the sectors of both.
    Disk disk = trackAfterFillers();
    std::vector<Sector>& sectors = disk.tracks[0].sectors;
    sectors.pop_back();
    const Disk standard = d88test::standardDisk(2, 16, 1, 0x5EED, 0);
    for (int t : {1, 0}) {
        sectors.insert(sectors.end(), standard.tracks.at(t).sectors.begin(),
                       standard.tracks.at(t).sectors.end());
    }
    disk.trackEntryOverrides[1] = d88::kDiskHeaderSize;
    OpenedImage opened(d88test::buildImage(disk), 0);

    const int total = 2 * 16 * 256;
    Bytes run(total);
    const std::int64_t before = opened.image.bytesRead();
    EXPECT_EQ(opened.reader.readRun({0, 0, 0, 1, 1, total, {1, 16}}, run.data()), total);
    EXPECT_LE(opened.image.bytesRead() - before, kWalkBytes) << "one walk for 32 sectors";
    EXPECT_EQ(run, d88test::expectedRun(0, 0, 16, 256, total));
}

// A track that holds no record of the size code sought: the first search walks all of it, and
// a later one of the same track and size code knows at once that there is none.
TEST(TrackWalk, ASearchThatFoundNoRecordOfItsSizeCodeIsNotWalkedAgain) {
    OpenedImage opened(d88test::buildImage(trackAfterFillers()), 0);
    unsigned char data[256];
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const std::int64_t before = opened.image.bytesRead();
        EXPECT_EQ(opened.reader.readSector(0, 0, 0, 1, 3, data, sizeof data), 0);
        const std::int64_t read = opened.image.bytesRead() - before;
        if (search == 0) {
            EXPECT_GT(read, kFillers * d88::kSectorRecordSize);
        } else {
            EXPECT_EQ(read, 0);
        }
    }
}

TEST(TrackWalk, TheNextSearchOfATrackBeginsWhereSearchesForItsSizeCodeCanEnd) {
    // 200 records of another size code, whose data is short enough to be read through, then
    // the sectors of tracks 0 and 1, which both entries point at.
    Disk disk = d88test::standardDisk(2, 16, 1, 0x5EED, 0);
    std::vector<Sector>& sectors = disk.tracks[0].sectors;
    Sector other = longFiller();
    other.data.resize(4000);
    sectors.insert(sectors.begin(), 200, other);
    sectors.insert(sectors.end(), disk.tracks[1].sectors.begin(), disk.tracks[1].sectors.end());
    disk.tracks.erase(1);
    disk.trackEntryOverrides[1] = d88::kDiskHeaderSize;
    OpenedImage opened(d88test::buildImage(disk), 0);

    struct Run {
        const char* what;
        int track;
        std::int64_t atLeast, atMost;  // bytes read
    };
    const Run runs[] = {
        {"the first run walks the other records", 0, 4 * d88::ImageStream::kWindowSize, INT64_MAX},
        {"the next one begins at the first sector", 1, 0, 2 * d88::ImageStream::kWindowSize},
        {"and so does a lookup", 0, 0, 2 * d88::ImageStream::kWindowSize},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        Bytes bytes(16 * 256);
        const std::int64_t before = opened.image.bytesRead();
        EXPECT_EQ(opened.reader.readRun({run.track, 0, run.track, 1, 1, 16 * 256, {1, 16}},
                                        bytes.data()),
                  16 * 256);
        EXPECT_GE(opened.image.bytesRead() - before, run.atLeast);
        EXPECT_LE(opened.image.bytesRead() - before, run.atMost);
        EXPECT_EQ(bytes, d88test::expectedRun(0, run.track, 16, 256, 16 * 256));
    }
}

// The report of analyzeDisk is compared with a plain walk of each track: whatever is shared
// between tracks must not show in it. The table's 164 entries lead to just three places, so the
// whole analysis has to fit the cost of three walks.
TEST(TrackWalk, TracksThatShareAnEntryAreWalkedOnceAndReportedAsIfEachWereWalked) {
    // Three tracks that the table's entries take turns at: the fillers; 300 records of no
    // data, more than a track's listing keeps; and three sectors at the disk's end, the last
    // one's data running past it. The disk's records soon fill its listing, so later tracks
    // keep fewer records, and then none.
    Disk disk = trackAfterFillers();
    Sector bare;
    bare.id = d88::SectorId{1, 0, 1, 0};
    disk.tracks[1].sectors.assign(300, bare);
    disk.tracks[2] = d88test::standardDisk(3, 3, 1, 0, 0).tracks[2];
    disk.tracks[2].sectors[2].dataSize = 300;
    // Built twice: the first image shows at which offsets the three tracks were put, and the
    // second has those offsets repeated through the whole table.
    Bytes bytes = d88test::buildImage(disk);
    const std::int32_t entries[3] = {
        d88::readLe32(bytes.data() + d88::kTrackTableOffset),
        d88::readLe32(bytes.data() + d88::kTrackTableOffset + 4),
        d88::readLe32(bytes.data() + d88::kTrackTableOffset + 8)};
    for (int t = 0; t < d88::kTrackCount; ++t) {
        disk.trackEntryOverrides[t] = entries[t % 3];
    }
    bytes = d88test::buildImage(disk);
    OpenedImage opened(bytes, 0);

    const auto report = std::make_unique<d88::DiskReport>();
    const std::int64_t before = opened.image.bytesRead();
    ASSERT_TRUE(d88::analyzeDisk(opened.image, 0, *report));
    EXPECT_LE(opened.image.bytesRead() - before, 3 * kWalkBytes) << "one walk per entry";

    ASSERT_EQ(report->trackCount, d88::kTrackCount);
    int listed = 0;
    // These flags show that the image did reach the cases it was built for; without them the
    // comparison could pass on tracks that were kept whole.
    bool someKeptNone = false;
    bool someKeptPart = false;
    bool someCut = false;
    for (int i = 0; i < report->trackCount; ++i) {
        const d88::TrackReport& track = report->tracks[i];
        SCOPED_TRACE("track " + std::to_string(track.track));
        // Works out the room that was left for this track: the rest of the disk's listing, but no
        // more than one track's limit. A walk given the same room must keep the same records, and
        // at room 0 it still counts them.
        int room = d88::kMaxDiskSectors - listed;
        if (room > d88::kMaxTrackSectors) room = d88::kMaxTrackSectors;
        d88::TrackWalk walk;
        const auto records = walkOf(opened.image, track.track, walk, room);
        ASSERT_EQ(track.recordsKept, int(records.size()));
        EXPECT_EQ(track.walk.end, walk.end);
        EXPECT_EQ(track.walk.records, walk.records);
        EXPECT_EQ(track.walk.start, walk.start);
        EXPECT_EQ(track.walk.stop, walk.stop);
        EXPECT_EQ(track.walk.cutInsideRecord, walk.cutInsideRecord);
        const d88::SectorDetails* kept = report->sectorsOf(track);
        for (std::size_t k = 0; k < records.size(); ++k) {
            ASSERT_EQ(Bytes(kept[k].record.bytes, kept[k].record.bytes + d88::kSectorRecordSize),
                      Bytes(records[k].record.bytes, records[k].record.bytes + 16));
            ASSERT_EQ(kept[k].dataOffset, records[k].dataOffset);
            ASSERT_EQ(kept[k].dataCutByDisk, records[k].dataCutByDisk) << "record " << k;
            ASSERT_EQ(kept[k].dataCutByFile, records[k].dataCutByFile) << "record " << k;
            someCut = someCut || kept[k].dataCutByDisk;
        }
        listed += track.recordsKept;
        someKeptNone = someKeptNone || track.recordsKept == 0;
        // Counts just a track cut short by the disk's full listing: one that kept kMaxTrackSectors
        // was stopped by its own limit.
        someKeptPart = someKeptPart || (track.recordsKept > 0 && track.recordsKept < walk.records &&
                                        track.recordsKept < d88::kMaxTrackSectors);
    }
    EXPECT_TRUE(someKeptNone);
    EXPECT_TRUE(someKeptPart);
    EXPECT_TRUE(someCut);
}

// Small forms of the interleaved images of the budget: every table entry the head of a chain
// of its own, the chains' records interleaved, so that walking each entry alone reads the
// disk once an entry.
struct InterleavedCase {
    const char* what;
    d88test::InterleavedForm form;
};
std::vector<InterleavedCase> interleavedCases() {
    d88test::InterleavedForm base;
    base.records = 100;  // some 400 KB a disk: three windows
    std::vector<InterleavedCase> cases = {{"heads 16 bytes apart, data of 4097", base}};
    cases.push_back({"heads 24 bytes apart", base});
    cases.back().form.spacing = 24;
    cases.push_back({"data of 16384", base});
    cases.back().form.dataSize = 16384;
    cases.back().form.records = 25;
    cases.push_back({"records back to back, data of 2608", base});
    // A record with its data takes 16 + 2608 = 2624 bytes, which is 164 * 16: the heads of 164
    // chains, 16 bytes apart, fill that step exactly.
    cases.back().form.dataSize = 2608;
    cases.back().form.records = 160;
    cases.push_back({"odd entries lead into the chain before", base});
    cases.back().form.sharedFrom = 10;
    cases.push_back({"four such disks", base});
    cases.back().form.disks = 4;
    cases.back().form.records = 40;
    return cases;
}

// What reading a disk of `size` bytes once in windows costs, with a window of slack for where
// the reads start.
std::int64_t onceBytes(std::int64_t size) { return size + d88::ImageStream::kWindowSize; }
// The division drops a window read in part, and the 3 makes up for that and for where the reads
// start: a disk of two and a half windows may take 2 + 3 = 5 calls.
std::int64_t onceCalls(std::int64_t size) { return size / d88::ImageStream::kWindowSize + 3; }

TEST(TrackWalk, InterleavedTracksAreWalkedInOnePassReadingEachByteOnce) {
    for (const InterleavedCase& c : interleavedCases()) {
        SCOPED_TRACE(c.what);
        OpenedImage opened(d88test::interleavedImage(c.form));
        D88Image& image = opened.image;
        ASSERT_EQ(image.diskCount(), c.form.disks);
        const auto report = std::make_unique<d88::DiskReport>();
        for (int k = 0; k < c.form.disks; ++k) {
            SCOPED_TRACE("disk " + std::to_string(k));
            const std::int64_t bytes = image.bytesRead();
            const std::int64_t calls = image.readCalls();
            ASSERT_TRUE(d88::analyzeDisk(image, k, *report));
            const std::int64_t size = image.diskSize();
            EXPECT_LE(image.bytesRead() - bytes, onceBytes(size));
            EXPECT_LE(image.readCalls() - calls, onceCalls(size));
            // Each entry walked to its chain's end, as alone.
            ASSERT_EQ(report->trackCount, d88::kTrackCount);
            for (int t : {0, 1, 81, 163}) {
                const d88::TrackReport& track = report->tracks[t];
                d88::TrackWalk walk;
                const auto records = walkOf(image, t, walk, track.recordsKept);
                EXPECT_EQ(track.walk.records, walk.records) << t;
                EXPECT_EQ(track.walk.end, walk.end) << t;
                EXPECT_EQ(track.walk.stop, walk.stop) << t;
                ASSERT_EQ(records.size(), std::size_t(track.recordsKept)) << t;
                for (std::size_t i = 0; i < records.size(); ++i) {
                    ASSERT_EQ(report->sectorsOf(track)[i].dataOffset, records[i].dataOffset)
                        << t << ' ' << i;
                }
            }
            EXPECT_GE(report->tracks[0].walk.records, c.form.records);

            // The cut's fifteen runs, which find nothing, share one pass too.
            const std::int64_t cutBytes = image.bytesRead();
            const std::int64_t cutCalls = image.readCalls();
            Bytes buffer(cut::kCutBufferSize);
            const auto accounts = std::make_unique<cut::CutAccounts>();
            cut::accountCut(opened.reader, buffer.data(), *accounts);
            for (int i = 0; i < cut::kCutEntryCount; ++i) {
                EXPECT_EQ(accounts->rows[i].held, 0) << cut::cutTable[i].name;
            }
            EXPECT_LE(image.bytesRead() - cutBytes, onceBytes(size));
            EXPECT_LE(image.readCalls() - cutCalls, onceCalls(size));
        }
    }
}

}  // namespace
