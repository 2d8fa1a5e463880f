// The analysis of an image: one row an image built to show one kind of trouble, with every
// problem it must find and where (file, disk, track, sector), and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "d88/Analysis.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"

namespace {

using d88test::Bytes;
using d88test::concat;
using d88test::Disk;
using d88test::Sector;
using d88test::Track;
using testsupport::OpenedImage;

// "file CODE", "disk K CODE", "disk K track T CODE" or "disk K track T sector R CODE".
std::vector<std::string> problemsOf(const Bytes& bytes) {
    OpenedImage opened(bytes);
    d88::D88Image& image = opened.image;
    d88::FileReport file;
    d88::analyzeFile(image, file);
    std::vector<std::string> found;
    for (int i = 0; i < file.problemCount; ++i) {
        found.push_back(std::string("file ") + d88::problemCodeName(file.problems[i].code()));
    }
    auto disk = std::make_unique<d88::DiskReport>();
    for (int k = 0; k < file.diskCount; ++k) {
        EXPECT_TRUE(d88::analyzeDisk(image, k, *disk));
        const std::string where = "disk " + std::to_string(k) + " ";
        for (int i = 0; i < disk->problemCount; ++i) {
            found.push_back(where + d88::problemCodeName(disk->problems[i].code()));
        }
        for (int t = 0; t < disk->trackCount; ++t) {
            const d88::TrackReport& track = disk->tracks[t];
            const d88::Problem* problems = disk->problemsOf(track);
            for (int i = 0; i < track.problemCount; ++i) {
                std::string at = where + "track " + std::to_string(track.track) + " ";
                if (problems[i].record >= 0) {
                    at += "sector " +
                          std::to_string(disk->sectorsOf(track)[problems[i].record].id().r) + " ";
                }
                found.push_back(at + d88::problemCodeName(problems[i].code()));
            }
        }
    }
    return found;
}

Disk standard(int tracks = 4, int disk = 0) {
    return d88test::standardDisk(tracks, 4, 1, 0, disk);
}
std::size_t sizeOf(const Disk& disk) { return d88test::buildImage(disk).size(); }

struct Row {
    const char* what;
    Bytes image;
    std::vector<std::string> problems;
};

std::vector<Row> rows() {
    std::vector<Row> rows;
    rows.push_back({"a sound image", d88test::buildImage({standard(4, 0), standard(6, 1)}), {}});

    Disk shortTable = standard();
    shortTable.shortTrackTable = true;
    rows.push_back({"the older 160-entry table", d88test::buildImage(shortTable), {}});

    Disk facts = standard();
    facts.writeProtect = d88::kWriteProtected;
    facts.tracks[1].sectors[0].density = d88::kSingleDensity;
    facts.tracks[1].sectors[1].deletedMark = 0x10;
    facts.tracks[1].sectors[1].status = d88::kStatusDeletedData;
    rows.push_back({"write protect, FM and deleted data are facts", d88test::buildImage(facts),
                    {}});

    // File.
    Disk trailing = standard();
    trailing.trailingBytes = Bytes(100, 0xFF);
    rows.push_back({"bytes after the last disk", d88test::buildImage(trailing),
                    {"file trailing-bytes"}});
    std::vector<Disk> many;
    for (int k = 0; k < 65; ++k) many.push_back(d88test::standardDisk(1, 1, 0, 0, k));
    rows.push_back({"a whole header after the 64th disk", d88test::buildImage(many),
                    {"file more-disks"}});
    // Less than a header after the 64th disk is trailing bytes.
    many.pop_back();
    many.back().trailingBytes = Bytes(d88::kDiskHeaderSize - 1, 0);
    rows.push_back({"687 bytes after the 64th disk", d88test::buildImage(many),
                    {"file trailing-bytes"}});

    // Disks.
    Disk zeroSize = standard();
    zeroSize.diskSize = 0;
    rows.push_back({"disk size 0: shown once", d88test::buildImage(zeroSize),
                    {"disk 0 size-below-header"}});
    Disk smallSize = standard();
    smallSize.diskSize = 300;
    rows.push_back({"disk size below the header: no phantoms", d88test::buildImage(smallSize),
                    {"disk 0 size-below-header"}});
    Bytes cut = d88test::buildImage(standard());
    cut.resize(cut.size() - 300);
    rows.push_back({"a file cut inside the last track", cut,
                    {"disk 0 past-file-end", "disk 0 track 3 cut-short",
                     "disk 0 track 3 count-mismatch"}});
    Bytes cutBefore = d88test::buildImage(standard());
    cutBefore.resize(cutBefore.size() - 4 * 272 - 5);
    rows.push_back({"a file cut in a track's last data and before the next track", cutBefore,
                    {"disk 0 past-file-end", "disk 0 track 2 cut-short",
                     "disk 0 track 3 cut-short"}});
    Disk entries = standard();
    entries.trackEntryOverrides[5] = 0x100;
    entries.trackEntryOverrides[161] = 16;
    entries.trackEntryOverrides[7] = 0x7FFFFFFF;
    entries.trackEntryOverrides[8] = -16;
    rows.push_back({"entries in the header and past the disk's end", d88test::buildImage(entries),
                    {"disk 0 entry-in-header", "disk 0 entry-past-disk-end",
                     "disk 0 entry-past-disk-end", "disk 0 entry-in-header"}});
    Disk same = standard();
    same.trackEntryOverrides[1] = d88::kDiskHeaderSize;
    rows.push_back({"two tracks at one offset", d88test::buildImage(same),
                    {"disk 0 tracks-overlap", "disk 0 track 1 id-mismatch"}});
    Disk longCount = standard();
    for (Sector& s : longCount.tracks[1].sectors) s.sectorCount = 5;
    rows.push_back({"a count that runs into the next track", d88test::buildImage(longCount),
                    {"disk 0 tracks-overlap", "disk 0 track 1 count-mismatch",
                     "disk 0 track 1 id-mismatch"}});
    // Joined files with one stray byte: the second "disk" is read one byte off, and the
    // sound header one byte later is pointed out.
    Disk joined = standard();
    joined.trailingBytes = Bytes{0x00};
    rows.push_back({"a stray byte between two disks",
                    concat(d88test::buildImage(joined), d88test::buildImage(standard(4, 1))),
                    {"file misaligned-disk", "disk 1 past-file-end", "disk 1 track 0 cut-short",
                     "disk 1 track 1 cut-short", "disk 1 track 2 cut-short",
                     "disk 1 track 3 cut-short"}});

    // A disk whose size is below the header reads no track, whatever its entries say.
    Disk belowHeader = standard();
    belowHeader.diskSize = d88::kDiskHeaderSize - 1;
    belowHeader.trackEntryOverrides[5] = 0x100;
    belowHeader.trackEntryOverrides[6] = 5000;
    rows.push_back({"size 687: no entry and no track is looked at", d88test::buildImage(belowHeader),
                    {"disk 0 size-below-header"}});
    Disk olderBelowHeader = standard();
    olderBelowHeader.shortTrackTable = true;
    olderBelowHeader.diskSize = d88::kDiskHeaderSize - 1;
    rows.push_back({"size 687 and the older table, whose first track starts at 0x2A0",
                    d88test::buildImage(olderBelowHeader), {"disk 0 size-below-header"}});
    // A sound header is looked for up to 4096 bytes after where a disk was expected: here
    // zeros stand there, which read as a disk of size 0.
    for (int gap : {d88::kDiskHeaderSize, 4096, 4097}) {
        Disk before = standard();
        before.trailingBytes = Bytes(std::size_t(gap), 0);
        std::vector<std::string> found = {"disk 1 size-below-header"};
        if (gap <= 4096) found.insert(found.begin(), "file misaligned-disk");
        rows.push_back({gap == d88::kDiskHeaderSize ? "a zeroed header before the second disk"
                        : gap == 4096 ? "4096 zero bytes before the second disk"
                                      : "4097 zero bytes before the second disk",
                        concat(d88test::buildImage(before), d88test::buildImage(standard(4, 1))),
                        found});
    }
    // A disk of its header alone is a disk: bytes after it trail it, a disk after it is
    // looked at.
    Disk headerOnly = d88test::standardDisk(0, 0, 0, 0, 0);
    headerOnly.trailingBytes = Bytes(100, 0xFF);
    rows.push_back({"a disk that is only its header, then bytes", d88test::buildImage(headerOnly),
                    {"file trailing-bytes"}});
    Disk afterHeaderOnly = standard(4, 1);
    afterHeaderOnly.tracks[0].sectors[0].status = d88::kStatusDataCrcError;
    rows.push_back({"a disk that is only its header, then another",
                    d88test::buildImage({d88test::standardDisk(0, 0, 0, 0, 0), afterHeaderOnly}),
                    {"disk 1 track 0 sector 1 data-crc-error"}});
    // Where the last disk runs past the file's end but nothing sound follows, nothing is
    // pointed out.
    Bytes cutJoined = concat(d88test::buildImage(standard()), d88test::buildImage(standard(4, 1)));
    cutJoined.resize(cutJoined.size() - 300);
    rows.push_back({"a second disk cut short", cutJoined,
                    {"disk 1 past-file-end", "disk 1 track 3 cut-short",
                     "disk 1 track 3 count-mismatch"}});

    // Tracks.
    Disk emptyDisk = standard();
    for (int t = 80; t < 84; ++t) emptyDisk.tracks[t] = d88test::unformattedTrack(4352);
    rows.push_back({"an emulator's empty tracks: count 0 and zero bytes",
                    d88test::buildImage(emptyDisk),
                    {"disk 0 track 80 count-zero", "disk 0 track 81 count-zero",
                     "disk 0 track 82 count-zero", "disk 0 track 83 count-zero"}});
    Disk shortLast = standard();
    shortLast.tracks[3].sectors.resize(1);
    shortLast.tracks[3].sectors[0].sectorCount = 16;
    rows.push_back({"a last track of 1 record that says 16, another disk after it",
                    d88test::buildImage({shortLast, standard(4, 1)}),
                    {"disk 0 track 3 count-mismatch"}});
    // Tools that mark unused entries with the disk's size rather than 0: every entry after
    // the last track's. One 8 bytes before the disk's end is a track of its own, where no
    // record fits, in the last 8 bytes of track 3's extent.
    Disk atEnd = standard();
    for (int t = 4; t < d88::kTrackCount; ++t) {
        atEnd.trackEntryOverrides[t] = std::int32_t(sizeOf(atEnd));
    }
    rows.push_back({"unused entries equal to the disk size", d88test::buildImage({atEnd, standard()}),
                    {}});
    Disk nearEnd = standard();
    nearEnd.trackEntryOverrides[4] = std::int32_t(sizeOf(nearEnd)) - 8;
    rows.push_back({"an entry 8 bytes before the disk's end",
                    d88test::buildImage({nearEnd, standard()}),
                    {"disk 0 tracks-overlap", "disk 0 track 4 past-disk-end"}});
    Disk dataCrosses = standard();
    dataCrosses.tracks[3].sectors[3].dataSize = 300;
    dataCrosses.diskSize = std::int32_t(sizeOf(dataCrosses));
    dataCrosses.trailingBytes = Bytes(100, 0);
    Disk dataPastBoth = standard();
    dataPastBoth.tracks[3].sectors[3].dataSize = 300;
    dataPastBoth.diskSize = std::int32_t(sizeOf(dataPastBoth));
    rows.push_back({"data that runs past a disk ending with the file",
                    d88test::buildImage(dataPastBoth),
                    {"disk 0 track 3 past-disk-end", "disk 0 track 3 sector 4 size-mismatch"}});
    Bytes cutInRecord = d88test::buildImage(standard());
    cutInRecord.resize(d88::kDiskHeaderSize + 9);
    rows.push_back({"a file cut inside the first record: no overlap",
                    cutInRecord,
                    {"disk 0 past-file-end", "disk 0 track 0 cut-short",
                     "disk 0 track 1 cut-short", "disk 0 track 2 cut-short",
                     "disk 0 track 3 cut-short"}});
    rows.push_back({"the last sector's data size runs past the disk's end",
                    d88test::buildImage(dataCrosses),
                    {"file trailing-bytes", "disk 0 track 3 past-disk-end",
                     "disk 0 track 3 sector 4 size-mismatch"}});
    Disk recordCrosses = standard();
    recordCrosses.diskSize = std::int32_t(sizeOf(recordCrosses) - 256 - 8);
    rows.push_back({"the disk's end inside a record", d88test::buildImage(recordCrosses),
                    {"file trailing-bytes", "disk 0 track 3 past-disk-end",
                     "disk 0 track 3 count-mismatch"}});
    Disk zeroCount = standard();
    zeroCount.tracks[2].sectors[2].sectorCount = 0;
    rows.push_back({"a record of count 0 ends its track", d88test::buildImage(zeroCount),
                    {"disk 0 track 2 count-zero"}});
    // A count-0 record ends its track and stands for nothing else: the data size it says is
    // not the track's, neither past the disk's end nor into the next track.
    Disk zeroData = standard(2);
    zeroData.tracks[0].sectors.resize(1);
    zeroData.tracks[0].sectors[0].sectorCount = 0;
    zeroData.tracks[0].sectors[0].dataSize = 500;
    zeroData.tracks[0].sectors[0].data.clear();
    zeroData.tracks[1].sectors.resize(1);
    zeroData.tracks[1].sectors[0].sectorCount = 0;
    zeroData.tracks[1].sectors[0].dataSize = 500;
    zeroData.tracks[1].sectors[0].data.clear();
    rows.push_back({"count-0 records with a data size, the last one 16 bytes before the end",
                    d88test::buildImage(zeroData),
                    {"disk 0 track 0 count-zero", "disk 0 track 1 count-zero"}});
    // 256 or 257 records that say 300, then one of count 0: 256 are listed, and the checks see
    // those; the count-0 record right after the last listed is beyond them too.
    for (int before : {257, 256}) {
        Disk beyondListing;
        Track manyRecords;
        for (int i = 0; i <= before; ++i) {
            Sector s;
            s.id = d88::SectorId{0, 0, static_cast<unsigned char>(i), 0};
            s.data = Bytes(128, 0xE5);
            s.sectorCount = i < before ? 300 : 0;
            manyRecords.sectors.push_back(s);
        }
        beyondListing.tracks[0] = manyRecords;
        rows.push_back({before == 257 ? "a count-0 record beyond the records listed"
                                      : "a count-0 record just after the last one listed",
                        d88test::buildImage(beyondListing), {}});
    }
    Disk disagree = standard();
    disagree.tracks[0].sectors[1].sectorCount = 3;
    rows.push_back({"records disagree on the count", d88test::buildImage(disagree),
                    {"disk 0 track 0 count-mismatch"}});
    Disk ids = standard();
    ids.tracks[0].sectors[2].id.r = 2;
    ids.tracks[1].sectors[0].id.c = 9;
    ids.tracks[1].sectors[3].id.h = 0;
    ids.tracks[2].sectors[1].id.r = 9;
    rows.push_back({"duplicate, foreign and missing IDs", d88test::buildImage(ids),
                    {"disk 0 track 0 duplicate-id", "disk 0 track 0 missing-sector",
                     "disk 0 track 1 id-mismatch", "disk 0 track 2 missing-sector",
                     "disk 0 track 2 missing-sector"}});

    // Disks analysed one after the other into one report: nothing of the first shows in the
    // second, not even the records stored beyond the second's.
    Disk firstMarked = standard(4, 0);
    firstMarked.tracks[1].sectors[0].status = d88::kStatusDataCrcError;
    Disk secondMarked = standard(4, 1);
    secondMarked.tracks[0].sectors[1].status = d88::kStatusIdCrcError;
    rows.push_back({"two disks with marked sectors", d88test::buildImage({firstMarked, secondMarked}),
                    {"disk 0 track 1 sector 1 data-crc-error", "disk 1 track 0 sector 2 id-crc-error"}});

    // Records of a disk before stand beyond the last of a track of fewer, alike in all but R.
    Disk moreRecords = d88test::standardDisk(1, 6, 1, 0, 0);
    moreRecords.tracks[0].sectors[4].id.r = 9;
    moreRecords.tracks[0].sectors[5].id.r = 10;
    Disk fewerRecords = d88test::standardDisk(1, 4, 1, 0, 1);
    for (Sector& sector : fewerRecords.tracks[0].sectors) sector.sectorCount = 6;
    rows.push_back({"a disk of fewer records after one of more",
                    d88test::buildImage({moreRecords, fewerRecords}),
                    {"disk 0 track 0 missing-sector", "disk 1 track 0 count-mismatch"}});
    // Tracks stored in the reverse of their order, each where its entry says: none overlaps.
    Disk reversed = standard();
    const std::int32_t trackBytes = 4 * (16 + 256);
    for (int t = 0; t < 2; ++t) std::swap(reversed.tracks[t], reversed.tracks[3 - t]);
    for (int t = 0; t < 4; ++t) {
        reversed.trackEntryOverrides[t] = d88::kDiskHeaderSize + (3 - t) * trackBytes;
    }
    rows.push_back({"tracks stored in reverse order", d88test::buildImage(reversed), {}});
    // Every record of a track carries another cylinder, all alike.
    Disk foreign = standard();
    for (Sector& sector : foreign.tracks[2].sectors) sector.id.c = 7;
    rows.push_back({"a track of records all of another cylinder", d88test::buildImage(foreign),
                    {"disk 0 track 2 id-mismatch"}});

    // Sectors.
    Disk statuses = standard();
    statuses.tracks[0].sectors[0].status = d88::kStatusIdCrcError;
    statuses.tracks[0].sectors[1].status = d88::kStatusDataCrcError | 0x05;
    statuses.tracks[0].sectors[2].status = d88::kStatusNoAddressMark;
    statuses.tracks[0].sectors[3].status = d88::kStatusNoDataMark;
    statuses.tracks[1].sectors[0].status = 0x30;
    statuses.tracks[1].sectors[1].dataSize = 128;
    statuses.tracks[1].sectors[1].data.resize(128);
    rows.push_back({"error statuses and a size that is not 128 << N",
                    d88test::buildImage(statuses),
                    {"disk 0 track 0 sector 1 id-crc-error",
                     "disk 0 track 0 sector 2 data-crc-error",
                     "disk 0 track 0 sector 3 no-address-mark",
                     "disk 0 track 0 sector 4 no-data-mark",
                     "disk 0 track 1 sector 1 unknown-status",
                     "disk 0 track 1 sector 2 size-mismatch"}});
    return rows;
}

TEST(Analysis, FindsEveryProblemWhereItIs) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(problemsOf(row.image), row.problems);
    }
}

TEST(Analysis, ValuesSayHowMuchAndWhere) {
    Disk disk = standard();
    disk.trailingBytes = Bytes(100, 0xFF);
    disk.tracks[1].sectors.resize(2);
    disk.tracks[1].sectors[0].sectorCount = 4;
    disk.tracks[1].sectors[1].sectorCount = 4;
    disk.tracks[1].sectors[1].id.r = 4;
    const Bytes bytes = d88test::buildImage(disk);
    OpenedImage opened(bytes);
    d88::D88Image& image = opened.image;

    d88::FileReport file;
    d88::analyzeFile(image, file);
    ASSERT_EQ(file.problemCount, 1);
    const auto& trailing = std::get<d88::problem::TrailingBytes>(file.problems[0].values);
    EXPECT_EQ(trailing.bytes, 100);
    EXPECT_EQ(trailing.fileOffset, std::int64_t(bytes.size() - 100));

    auto report = std::make_unique<d88::DiskReport>();
    ASSERT_TRUE(d88::analyzeDisk(image, 0, *report));
    ASSERT_EQ(report->trackCount, 4);
    const d88::TrackReport& track = report->tracks[1];
    // Track 1 walks on into track 2, whose second record ends it at position 3.
    EXPECT_EQ(track.recordsKept, 4);
    ASSERT_GE(track.problemCount, 1);
    const auto* overlap = std::get_if<d88::problem::TracksOverlap>(&report->problems[0].values);
    ASSERT_NE(overlap, nullptr);
    EXPECT_EQ(overlap->track, 1);
    EXPECT_EQ(overlap->next, 2);
    EXPECT_EQ(overlap->bytes, 2 * 272);
    const d88::Problem* problems = report->problemsOf(track);
    const auto* mismatch = std::get_if<d88::problem::IdMismatch>(&problems[0].values);
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->track, 1);
    EXPECT_EQ(mismatch->mismatched, 2);
    EXPECT_EQ(mismatch->records, 4);
    EXPECT_EQ(mismatch->first.h, 0);
    const auto* missing = std::get_if<d88::problem::MissingSector>(&problems[1].values);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->first, 3) << "sector 2 comes from track 2";
    EXPECT_EQ(missing->last, 3);
}

TEST(Analysis, ADuplicateIdCountsTheCarriersOfItsOwnTrackAlone) {
    // Both sides dumped with head 0, as some tools write them: the records of track 1, stored
    // right after track 0's, carry track 0's IDs, and are no carriers of its repeated R 1.
    Disk disk = standard(2);
    disk.tracks[0].sectors[2].id.r = 1;
    for (Sector& sector : disk.tracks[1].sectors) sector.id.h = 0;
    OpenedImage opened(d88test::buildImage(disk));
    d88::FileReport file;
    d88::analyzeFile(opened.image, file);
    auto report = std::make_unique<d88::DiskReport>();
    ASSERT_TRUE(d88::analyzeDisk(opened.image, 0, *report));
    const d88::TrackReport& track = report->tracks[0];
    const d88::problem::DuplicateId* duplicate = nullptr;
    for (int i = 0; i < track.problemCount && duplicate == nullptr; ++i) {
        duplicate = std::get_if<d88::problem::DuplicateId>(&report->problemsOf(track)[i].values);
    }
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->id.r, 1);
    EXPECT_EQ(duplicate->records, 2);
}

}  // namespace

namespace {

// A header of disk size `size` whose entries are `entries` from track 0 on, the rest 0.
d88::DiskHeader headerOf(std::uint32_t size, std::vector<std::uint32_t> entries) {
    d88::DiskHeader header = {};
    header.setDiskSize(std::int32_t(size));
    for (std::size_t t = 0; t < entries.size(); ++t) {
        header.setTrackOffset(int(t), std::int32_t(entries[t]));
    }
    return header;
}

// `count` copies of `entry`.
std::vector<std::uint32_t> repeated(int count, std::uint32_t entry) {
    return std::vector<std::uint32_t>(std::size_t(count), entry);
}

TEST(Analysis, TellsHowFarAHeaderLooksLikeADiskHeader) {
    using Look = d88::HeaderLook;
    const std::uint32_t header = d88::kDiskHeaderSize;
    const std::uint32_t shortEnd = d88::kShortTableEnd;
    const struct {
        const char* what;
        d88::DiskHeader header;
        std::int64_t room;
        Look look;
    } cases[] = {
        {"an unformatted disk", headerOf(header, {}), header, Look::kSound},
        {"tracks from the table's end", headerOf(9000, {header, header + 4400}), 9000,
         Look::kSound},
        {"an entry at the disk's end", headerOf(9000, {header, 9000}), 9000, Look::kSound},
        {"an entry past the disk's end", headerOf(9000, {header, 9001}), 9000, Look::kFlawed},
        {"the older table", headerOf(9000, {shortEnd, shortEnd + 4400}), 9000, Look::kSound},
        {"inside the full table", headerOf(9000, {header, shortEnd + 8}), 9000, Look::kFlawed},
        {"a disk past the file's end", headerOf(9000, {header}), 8999, Look::kFlawed},
        {"a size below the header", headerOf(header - 1, {}), 9000, Look::kFlawed},
        {"negative entries", headerOf(9000, {0x80000000u}), 9000, Look::kFlawed},
        {"a quarter of the entries impossible", headerOf(9000, repeated(41, 0x100)), 9000,
         Look::kFlawed},
        {"more than a quarter inside the header", headerOf(9000, repeated(42, 0x100)), 9000,
         Look::kNotDiskHeader},
        {"more than a quarter beyond 2 GiB", headerOf(9000, repeated(42, 0xFFFFFF00u)), 9000,
         Look::kNotDiskHeader},
        {"entries just before 0x2A0", headerOf(9000, repeated(42, shortEnd - 1)), 9000,
         Look::kNotDiskHeader},
        {"entries from 0x2A0, past the disk", headerOf(9000, repeated(42, 0x7FFFFFFF)), 9000,
         Look::kFlawed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d88::lookOfHeader(c.header, c.room), c.look) << c.what;
    }
}

}  // namespace

namespace {

// Whether a file holds `bytes` at `offset`, the rest zeros that the file system need not store.
bool writeSparse(const std::string& path, const std::vector<std::pair<std::int64_t, Bytes>>& parts) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& [offset, bytes] : parts) {
        out.seekp(std::streamoff(offset));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return bool(out);
}

}  // namespace

TEST(Analysis, DataPastTheDisksEndIsNamedByItsRecordListedOrNot) {
    // A track of N records whose last one's data the disk's end cuts 50 bytes short: the
    // first 256 are listed, and the one beyond them is named by its position alone.
    using Form = d88::problem::PastDiskEnd::Form;
    struct Case {
        int records;
        Form form;
    };
    for (const Case& c : {Case{256, Form::kDataCrosses}, Case{257, Form::kUnlistedDataCrosses},
                          Case{300, Form::kUnlistedDataCrosses}}) {
        SCOPED_TRACE(c.records);
        Disk disk;
        Track track;
        for (int i = 0; i < c.records; ++i) {
            Sector s;
            s.id = d88::SectorId{0, 0, static_cast<unsigned char>(i + 1), 0};
            s.data = Bytes(128, 0xE5);
            track.sectors.push_back(s);
        }
        disk.tracks[0] = track;
        disk.diskSize = std::int32_t(sizeOf(disk)) - 50;
        disk.trailingBytes = Bytes(50, 0);
        OpenedImage opened(d88test::buildImage(disk));
        auto report = std::make_unique<d88::DiskReport>();
        ASSERT_TRUE(d88::analyzeDisk(opened.image, 0, *report));
        ASSERT_EQ(report->trackCount, 1);
        const d88::TrackReport& walked = report->tracks[0];
        const d88::Problem* problems = report->problemsOf(walked);
        int found = 0;
        for (int i = 0; i < walked.problemCount; ++i) {
            const auto* past = std::get_if<d88::problem::PastDiskEnd>(&problems[i].values);
            if (past == nullptr) continue;
            ++found;
            const auto& v = *past;
            EXPECT_EQ(v.form, c.form);
            EXPECT_EQ(v.position, c.records - 1);
            EXPECT_EQ(v.bytesBeyond, 50);
            if (c.form == Form::kDataCrosses) {
                EXPECT_EQ(v.r, c.records % 256) << "R is a byte: the 256th record's is 0";
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST(Analysis, AFileThatEndsInATracksFirstRecordEndsInsideIt) {
    // Cut 9 bytes into track 0's first record: inside track 0, before tracks 1 to 3.
    Bytes bytes = d88test::buildImage(standard());
    bytes.resize(d88::kDiskHeaderSize + 9);
    OpenedImage opened(bytes);
    auto report = std::make_unique<d88::DiskReport>();
    ASSERT_TRUE(d88::analyzeDisk(opened.image, 0, *report));
    ASSERT_EQ(report->trackCount, 4);
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const d88::TrackReport& track = report->tracks[t];
        ASSERT_EQ(track.problemCount, 1);
        const auto* cut = std::get_if<d88::problem::CutShort>(&report->problemsOf(track)[0].values);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->form, t == 0 ? d88::problem::CutShort::Form::kInsideTrack
                                    : d88::problem::CutShort::Form::kBeforeTrack);
        EXPECT_EQ(cut->fileEnd, std::int64_t(bytes.size()));
    }
}

TEST(Analysis, AShiftedHeaderIsSoundWithEitherTableAndUpToTheFilesEnd) {
    // Entries 160 to 163 of the older table are the first record's bytes: here ID (16, 0, 0,
    // 0), which would read as an entry of 16.
    Disk older = standard(4, 1);
    older.shortTrackTable = true;
    older.tracks[0].sectors[0].id = d88::SectorId{16, 0, 0, 0};
    Disk atSize = standard(4, 1);
    atSize.trackEntryOverrides[10] = std::int32_t(sizeOf(atSize));
    struct Case {
        const char* what;
        Disk second;
    };
    const Case cases[] = {
        {"the 164-entry table", standard(4, 1)},
        {"the older 160-entry table, whose first track starts at 0x2A0", older},
        {"a disk of its header alone that ends the file", d88test::standardDisk(0, 0, 0, 0, 1)},
        {"an entry equal to the disk size, which stands for no track", atSize},
    };
    Disk first = standard();
    first.trailingBytes = Bytes{0x00};
    const std::int64_t shifted = std::int64_t(sizeOf(first));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedImage opened(concat(d88test::buildImage(first), d88test::buildImage(c.second)));
        d88::FileReport file;
        d88::analyzeFile(opened.image, file);
        ASSERT_EQ(file.problemCount, 1);
        const auto* misaligned =
            std::get_if<d88::problem::MisalignedDisk>(&file.problems[0].values);
        ASSERT_NE(misaligned, nullptr);
        EXPECT_EQ(misaligned->fileOffset, shifted);
        EXPECT_EQ(misaligned->shift, 1);
    }
}

// No disk starts past 2 GiB - 1, so no misaligned disk is looked for there either: disk 0
// ends at 0x7FFFF000, where zeros read as a disk of size 0, and a sound header follows 4095
// or 4096 bytes later; or disk 0 ends at 0x7FFFFFFE, and the header one byte on starts at the
// last offset a disk can start at.
TEST(Analysis, LooksForAMisalignedDiskUpTo2GiBLess1) {
    const Bytes sound = d88test::buildImage(d88test::standardDisk(1, 1, 0, 0, 1));
    struct Case {
        std::int32_t diskEnd;
        std::int64_t header;
    };
    const Case cases[] = {{0x7FFFF000, 0x7FFFFFFF}, {0x7FFFF000, 0x80000000},
                          {0x7FFFFFFE, 0x7FFFFFFF}, {0x7FFFFFFF, 0x80000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.diskEnd) + ", " + std::to_string(c.header));
        Disk huge;
        huge.diskSize = c.diskEnd;
        testsupport::ScratchDir dir;
        const std::string path = dir.file("image.d88");
        ASSERT_TRUE(writeSparse(path, {{0, d88test::buildImage(huge)},
                                       {c.diskEnd, Bytes(d88::kDiskHeaderSize, 0)},
                                       {c.header, sound}}));
        d88::D88Image image;
        ASSERT_TRUE(image.open(path.c_str()));
        d88::FileReport file;
        d88::analyzeFile(image, file);
        EXPECT_EQ(file.diskCount, 2);
        const bool found = c.header <= d88::kMaxDiskOffset;
        ASSERT_EQ(file.problemCount, found ? 1 : 0);
        if (found) {
            const auto* misaligned =
                std::get_if<d88::problem::MisalignedDisk>(&file.problems[0].values);
            ASSERT_NE(misaligned, nullptr);
            EXPECT_EQ(misaligned->fileOffset, c.header);
            EXPECT_EQ(misaligned->shift, c.header - c.diskEnd);
        }
    }
}

namespace {

// Every code has its entry in man d88info: a tagged paragraph that names it, and says first
// what the problem is found in.
TEST(Analysis, EveryCodeHasItsEntryInTheManual) {
    std::ifstream manual(D88INFO_MANUAL);
    ASSERT_TRUE(manual) << D88INFO_MANUAL;
    std::vector<std::string> lines;
    for (std::string line; std::getline(manual, line);) lines.push_back(line);
    // Code -> "(file)", "(disk)", ... of the paragraph whose tag names it.
    std::map<std::string, std::string> entries;
    const std::regex code("[a-z]+(-[a-z]+)+|[a-z]+");
    const std::regex scope(R"(^(\([a-z]+\)))");
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        std::smatch found;
        if (lines[i] != ".TP" || !std::regex_search(lines[i + 2], found, scope)) continue;
        const std::string tag = lines[i + 1].substr(lines[i + 1].find(' ') + 1);
        for (std::sregex_iterator it(tag.begin(), tag.end(), code), end; it != end; ++it) {
            entries[it->str()] = found[1];
        }
    }
    const char* const scopes[] = {"(file)", "(disk)", "(track)", "(sector)"};
    for (int c = 0; c < d88::kProblemCodeCount; ++c) {
        const auto codeOf = static_cast<d88::ProblemCode>(c);
        const std::string name = d88::problemCodeName(codeOf);
        ASSERT_EQ(entries.count(name), 1u) << name << " has no entry in man d88info";
        EXPECT_EQ(entries[name], scopes[int(d88::problemCodeScope(codeOf))]) << name;
    }
}

}  // namespace
