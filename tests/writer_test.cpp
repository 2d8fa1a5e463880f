// The writer and the matching of two disks' sectors: images read and written back come out
// byte for byte, a failed write leaves what was there, and sectors pair off by ID and occurrence.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/ReplaceFile.h"
#include "d88/SectorMatch.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::Disk;
using testsupport::readFile;
using testsupport::ScratchDir;

// Every disk of the image at `in` copied through the writer to `out`; the writer's result.
int copyImage(const char* in, const std::string& out) {
    // The source is opened first, then each disk goes through one writer between begin() and
    // finish(). A failed begin() ends the copy with its error.
    d88::D88Image image;
    EXPECT_TRUE(image.open(in));
    d88::D88Writer writer;
    // No identities are passed, so the writer has no images to keep from overwriting; the callers
    // here name a separate output file.
    if (const int error = writer.begin(out.c_str(), nullptr, 0)) return error;
    for (int k = 0; k < image.diskCount(); ++k) {
        if (d88::copyDisk(image, k, writer) != d88::CopyResult::kCopied) {
            ADD_FAILURE() << "disk " << k << " not copied";
            // The unfinished output is given up before returning. The value returned only has to
            // differ from 0, the success that callers expect.
            writer.abandon();
            return -100;
        }
    }
    return writer.finish();
}

TEST(Writer, ImagesWhoseFieldsAgreeComeBackByteForByte) {
    Disk named = d88test::standardDisk(6, 16, 1, 0x77u);
    // The literal is 20 bytes long and the length argument keeps the first 16, which fill the name
    // field and leave no room for a terminator.
    named.name = std::string("\x83\x51\x81\x5B\x83\x80 disk 16 bytes", 16);  // no terminator
    named.writeProtect = 0x10;
    named.mediaType = 0x20;
    Disk marked = d88test::damagedDisk();
    marked.tracks[7].sectors[2].deletedMark = 0x10;
    marked.tracks[7].sectors[2].status = 0x10;
    Disk protectedDisk;  // the same ID twice, sizes that differ from the size code, N = 3
    // Size code 1 stands for 256 bytes and 3 for 1024, yet these sectors hold 300. The copy must
    // follow the stored data size and not work it out from the ID.
    protectedDisk.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 2, 3}}, 300);
    // The second of the twin IDs gets other data and another length, so mixing the two up, or
    // writing the first one twice, would show.
    protectedDisk.tracks[0].sectors[1].data = Bytes(256, 0xE5);
    // A sector with no data at all: its record must survive with nothing behind it.
    protectedDisk.tracks[3] = d88test::trackOf({{9, 9, 9, 0}}, 0);
    Disk sparse = d88test::standardDisk(2, 1, 0, 0);
    // Tracks 2 to 162 are absent, so 161 empty table entries must be kept before the last one.
    sparse.tracks[163] = d88test::trackOf(163, {1}, 1, 256);
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"a standard disk, scrambled order", d88test::buildImage(d88test::standardDisk(160, 16, 1, 0x5EED1234u))},
        {"name of 16 bytes, protected, media 0x20", d88test::buildImage(named)},
        {"marks, densities, a missing sector, absent tracks", d88test::buildImage(marked)},
        {"duplicate IDs and odd data sizes", d88test::buildImage(protectedDisk)},
        {"the last track of the table", d88test::buildImage(sparse)},
        {"a disk without tracks", d88test::buildImage(Disk{})},
        {"three disks", d88test::buildImage({d88test::standardDisk(4, 16, 1, 0, 0),
                                             d88test::standardDisk(3, 8, 2, 9, 1),
                                             d88test::standardDisk(5, 16, 1, 0, 2)})},
        {"the sample", Bytes(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string in = dir.file("in.d88");
        // An empty image marks the case that reads the sample from disk. The disk without tracks
        // is not mistaken for it, since its image still has a header.
        if (c.image.empty()) {
            in = VARNOP_SAMPLE_IMAGE;
        } else {
            ASSERT_TRUE(d88test::writeFile(in, c.image));
        }
        EXPECT_EQ(copyImage(in.c_str(), dir.file("out.d88")), 0);
        const std::string original = readFile(in);
        // Two empty strings would compare equal, so an unread original has to stop the case here.
        ASSERT_FALSE(original.empty());
        EXPECT_TRUE(readFile(dir.file("out.d88")) == original) << "the bytes differ";
    }
}

// Disks of every shape the builder makes with fields that agree: any tracks of the table, any
// IDs (repeated ones among them), data of any size from none up, any status, density and mark,
// one to three disks a file. The same seed gives the same disks everywhere.
TEST(Writer, BuiltImagesOfAnyShapeComeBackByteForByte) {
    // The shifts and exclusive ors below turn a zero state into zero again, so the seed must not
    // be zero.
    std::uint32_t state = 0xC0FFEEu;
    // Steps the shared state and returns a number from 0 to bound - 1, so next(3) gives 0, 1 or 2.
    // Each call changes what later calls return.
    const auto next = [&state](std::uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % bound);
    };
    // One folder serves all the rounds, so from the second round on the writer also has to replace
    // an existing out.d88.
    ScratchDir dir;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<Disk> disks(std::size_t(1 + next(3)));
        for (Disk& disk : disks) {
            disk.name = std::string(std::size_t(next(17)), char('A' + next(26)));
            disk.mediaType = static_cast<unsigned char>(next(256));
            disk.writeProtect = next(2) ? 0x10 : 0;
            // Up to five picks. A track may be picked twice; clearing it makes the later pick
            // replace the earlier one, so a disk can end up with fewer tracks than picks.
            for (int tracks = next(6); tracks > 0; --tracks) {
                d88test::Track& track = disk.tracks[next(d88::kTrackCount)];
                track.sectors.clear();
                // At least one record is made, so a picked track never stays empty.
                for (int records = 1 + next(20); records > 0; --records) {
                    d88test::Sector sector;
                    // The narrow ranges allow only 4 * 2 * 5 * 4 = 160 different IDs, so a track
                    // of up to 20 records often repeats one.
                    sector.id = {static_cast<unsigned char>(next(4)), static_cast<unsigned char>(next(2)),
                                 static_cast<unsigned char>(next(5)), static_cast<unsigned char>(next(4))};
                    // About two in three sectors hold 256 bytes; the others hold 0 to 1199,
                    // whatever size code their ID carries.
                    sector.data = d88test::sectorData(round, records, next(256), next(3) ? 256 : next(1200));
                    sector.status = static_cast<unsigned char>(next(2) ? 0 : next(256));
                    sector.density = next(4) ? 0 : 0x40;
                    sector.deletedMark = next(4) ? 0 : 0x10;
                    track.sectors.push_back(sector);
                }
            }
        }
        ASSERT_TRUE(d88test::writeFile(dir.file("in.d88"), d88test::buildImage(disks)));
        EXPECT_EQ(copyImage(dir.file("in.d88").c_str(), dir.file("out.d88")), 0);
        EXPECT_TRUE(readFile(dir.file("out.d88")) == readFile(dir.file("in.d88")));
    }
}

// The expected file is put together by hand from the layout's offsets, so a mistake shared by the
// image builder and the reader cannot hide here.
TEST(Writer, RecordsCarryTheTracksCountAndTheDataGiven) {
    ScratchDir dir;
    d88::D88Writer writer;
    ASSERT_EQ(writer.begin(dir.file("out.d88").c_str(), nullptr, 0), 0);
    d88::DiskLabel label = {};
    label.mediaType = 0x30;
    writer.beginDisk(label);
    // The track number comes first, then the count of records announced; exactly that many must
    // follow.
    writer.beginTrack(2, 2);
    d88::SectorRecord record = {};
    // The pattern also fills the count and data size fields with wrong values. The writer must
    // replace those two and pass the other bytes through.
    for (int i = 0; i < d88::kSectorRecordSize; ++i) record.bytes[i] = static_cast<unsigned char>(0xA0 + i);
    const unsigned char data[] = {1, 2, 3};
    writer.writeSector(record, data, 3);
    // With a length of 0 the pointer does not matter: the record is written and no data follows
    // it.
    writer.writeSector(record, data, 0);
    writer.endDisk();
    ASSERT_EQ(writer.finish(), 0);

    Bytes expected(d88::kDiskHeaderSize, 0);
    expected[d88::kMediaTypeOffset] = 0x30;
    // The header, two records and 3 + 0 bytes of data. Sizes are stored low byte first, and this
    // one fits in two bytes, so the upper ones stay zero.
    const int size = d88::kDiskHeaderSize + 2 * d88::kSectorRecordSize + 3;
    expected[d88::kDiskSizeOffset] = static_cast<unsigned char>(size & 0xFF);
    expected[d88::kDiskSizeOffset + 1] = static_cast<unsigned char>(size >> 8);
    // Table entries are four bytes each, which puts track 2 at offset 8. It is the first track
    // written, so it starts right after the header.
    expected[d88::kTrackTableOffset + 8] = static_cast<unsigned char>(d88::kDiskHeaderSize & 0xFF);
    expected[d88::kTrackTableOffset + 9] = static_cast<unsigned char>(d88::kDiskHeaderSize >> 8);
    // Both records carry the track's count of 2, but each its own data size: 3 for the first, 0
    // for the second.
    for (int dataSize : {3, 0}) {
        Bytes bytes(record.bytes, record.bytes + d88::kSectorRecordSize);
        bytes[d88::kSectorCountOffset] = 2;
        bytes[d88::kSectorCountOffset + 1] = 0;
        bytes[d88::kDataSizeOffset] = static_cast<unsigned char>(dataSize);
        bytes[d88::kDataSizeOffset + 1] = 0;
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        expected.insert(expected.end(), data, data + dataSize);
    }
    const std::string written = readFile(dir.file("out.d88"));
    ASSERT_EQ(written.size(), expected.size());
    // Going byte by byte lets a failure name the offset where the file first differs.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(int(static_cast<unsigned char>(written[i])), int(expected[i])) << "at " << i;
    }
}

// Covers misuse during writing, a target that is one of the images being read, a disk that is not
// there and a missing folder. In none of them may an existing file change or a temporary remain.
TEST(Writer, AFailureLeavesWhatWasThereAndNoTemporary) {
    const Bytes old = {'o', 'l', 'd'};
    d88::SectorRecord record = {};
    const unsigned char data[1] = {0};
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the record and the data
        // are handed in as arguments.
        void (*misuse)(d88::D88Writer&, const d88::SectorRecord&, const unsigned char*);
    };
    // Each sequence breaks one rule of the writer: a track gets exactly the records announced, is
    // given once and lies within the table, data stays within the largest size, and a disk is
    // ended. The calls themselves are not checked; the writer has to remember the mistake until
    // finish().
    const Case cases[] = {
        {"fewer records than announced",
         [](d88::D88Writer& w, const d88::SectorRecord& r, const unsigned char* d) {
             w.beginDisk({});
             w.beginTrack(0, 2);
             w.writeSector(r, d, 1);
             w.endDisk();
         }},
        {"more records than announced",
         [](d88::D88Writer& w, const d88::SectorRecord& r, const unsigned char* d) {
             w.beginDisk({});
             w.beginTrack(0, 1);
             w.writeSector(r, d, 1);
             w.writeSector(r, d, 1);
             w.endDisk();
         }},
        {"a track given twice",
         [](d88::D88Writer& w, const d88::SectorRecord& r, const unsigned char* d) {
             w.beginDisk({});
             for (int i = 0; i < 2; ++i) {
                 w.beginTrack(5, 1);
                 w.writeSector(r, d, 1);
             }
             w.endDisk();
         }},
        {"a track past the table",
         [](d88::D88Writer& w, const d88::SectorRecord& r, const unsigned char* d) {
             w.beginDisk({});
             w.beginTrack(d88::kTrackCount, 1);
             w.writeSector(r, d, 1);
             w.endDisk();
         }},
        {"data longer than a record's size can say",
         [](d88::D88Writer& w, const d88::SectorRecord& r, const unsigned char*) {
             // Static storage keeps the array off the stack. Its extra byte makes the length
             // passed below one more than the limit.
             static const unsigned char big[d88::kMaxDataSize + 1] = {};
             w.beginDisk({});
             w.beginTrack(0, 1);
             w.writeSector(r, big, d88::kMaxDataSize + 1);
             w.endDisk();
         }},
        {"a disk not ended",
         [](d88::D88Writer& w, const d88::SectorRecord&, const unsigned char*) {
             w.beginDisk({});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The old file must be there before begin(), so that a writer which emptied or removed it
        // too early would be caught.
        ASSERT_TRUE(d88test::writeFile(dir.file("out.d88"), old));
        d88::D88Writer writer;
        ASSERT_EQ(writer.begin(dir.file("out.d88").c_str(), nullptr, 0), 0);
        c.misuse(writer, record, data);
        // The failed finish() must clean up by itself: abandon() is not called, and the listing
        // below allows only the old file.
        EXPECT_EQ(writer.finish(), d88::kNotWritable);
        EXPECT_EQ(readFile(dir.file("out.d88")), "old");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.d88"});
    }

    // An image being read is never written over, whichever of them it is.
    ScratchDir dir;
    const testsupport::ImageFile first(d88test::buildImage(d88test::standardDisk(2, 1, 0, 0)));
    testsupport::OpenedImage second(d88test::buildImage(d88test::standardDisk(2, 2, 0, 0)));
    d88::D88Image firstImage;
    ASSERT_TRUE(firstImage.open(first.path()));
    // The identities are taken from images that are open, and begin() compares the file at the
    // target path with each of them.
    d88::FileIdentity images[2];
    ASSERT_EQ(firstImage.fileIdentity(images[0]), 0);
    ASSERT_EQ(second.image.fileIdentity(images[1]), 0);
    const std::string before = readFile(second.file.path());
    d88::D88Writer writer;
    // The target is the second image of the list, so a check that looked only at the first would
    // let it through. The refusal comes from begin(), before any disk is written.
    EXPECT_EQ(writer.begin(second.file.path(), images, 2), d88::kIsTheImage);
    EXPECT_EQ(readFile(second.file.path()), before);
    // A disk the image does not hold is not copied.
    d88::D88Writer copier;
    ASSERT_EQ(copier.begin(dir.file("copy.d88").c_str(), nullptr, 0), 0);
    // The image holds one disk, numbered 0, so 1 is the first number past its end.
    EXPECT_EQ(d88::copyDisk(firstImage, 1, copier), d88::CopyResult::kNoDisk);
    // Giving up after begin() must leave neither the output nor a temporary, hence the empty
    // listing.
    copier.abandon();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    // A folder that is not there: the errno value.
    EXPECT_EQ(writer.begin(dir.file("none/out.d88").c_str(), nullptr, 0), ENOENT);
}

TEST(Writer, TheTemporaryLiesBesideTheFileInItsFolder) {
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
    char path[d88::kMaxTemporaryPath];
    // The folder part is kept, and only the last name gains a leading dot, the number and .tmp.
    // The same folder also means the same file system, which moving the file into place by a
    // rename needs.
    ASSERT_TRUE(d88::temporaryName(path, (dir.file("sub") + "/out.d88").c_str(), 3));
    EXPECT_EQ(std::string(path), dir.file("sub") + "/.out.d88.3.tmp");
    // A name without a folder must not gain one, or the temporary would land somewhere else.
    ASSERT_TRUE(d88::temporaryName(path, "out.d88", 0));
    EXPECT_EQ(std::string(path), ".out.d88.0.tmp");

    d88::D88Writer writer;
    const std::string out = dir.file("sub") + "/out.d88";
    ASSERT_EQ(writer.begin(out.c_str(), nullptr, 0), 0);
    // The listing covers the outer folder alone, not what sub holds. A temporary placed here, and
    // not beside its target, would appear in it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
    writer.beginDisk({});
    writer.endDisk();
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
    // A disk without tracks is written as its header and nothing more.
    EXPECT_EQ(readFile(out).size(), std::size_t(d88::kDiskHeaderSize));
}

TEST(SectorMatch, IdsPairOffByOccurrence) {
    using Ids = std::vector<d88test::IdNumbers>;
    // An entry of partners belongs to the sector at the same place in a, and holds the index of
    // its partner in b or kNoMatch.
    struct Case {
        const char* what;
        Ids a;
        Ids b;
        std::vector<int> partners;
    };
    // In the duplicate case a has R of 1, 5, 1 and b has 1, 1, 5. The first 1 takes b's index 0,
    // the 5 takes index 2 and the second 1 takes index 1. Where a has three 7s and b two, the
    // third is left without a partner.
    const Case cases[] = {
        {"the same order", {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}},
         {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}, {0, 1, 2}},
        {"another order", {{0, 0, 3, 1}, {0, 0, 1, 1}, {0, 0, 2, 1}},
         {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}, {2, 0, 1}},
        {"each field tells IDs apart", {{1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 2}},
         {{0, 0, 1, 2}, {0, 0, 2, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}}, {3, 2, 1, 0}},
        {"a duplicate, first with first", {{0, 0, 1, 1}, {0, 0, 5, 1}, {0, 0, 1, 1}},
         {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 5, 1}}, {0, 2, 1}},
        {"an occurrence more in one", {{0, 0, 7, 1}, {0, 0, 7, 1}, {0, 0, 7, 1}},
         {{0, 0, 8, 1}, {0, 0, 7, 1}, {0, 0, 7, 1}}, {1, 2, d88::kNoMatch}},
        {"sectors missing from either", {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 9, 1}},
         {{0, 0, 2, 1}, {0, 0, 3, 1}}, {d88::kNoMatch, 0, d88::kNoMatch}},
        {"an empty track", {{0, 0, 1, 1}}, {}, {d88::kNoMatch}},
    };
    // One matcher serves all the cases, so match() must not let anything left from an earlier pair
    // of tracks affect the next.
    static d88::SectorMatcher matcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<d88::SectorId> a, b;
        for (const auto& id : c.a) a.push_back(d88test::trackOf({id}).sectors[0].id);
        for (const auto& id : c.b) b.push_back(d88test::trackOf({id}).sectors[0].id);
        // No case expects 99, so an entry that match() failed to set would show up.
        std::vector<int> partners(a.size(), 99);
        matcher.match(a.data(), int(a.size()), b.data(), int(b.size()), partners.data());
        EXPECT_EQ(partners, c.partners);
    }
}

// The four tracks are one cut short by a zero count, one unformatted, one whose last data is
// incomplete and one absent. They should give 1, 0, 3 and 0 sectors.
TEST(SectorMatch, ATracksSectorsEndBeforeACountZeroRecord) {
    Disk disk;
    disk.tracks[0] = d88test::trackOf(0, {1, 2}, 1, 256);
    disk.tracks[0].sectors[1].sectorCount = 0;  // the second record ends the track
    disk.tracks[1] = d88test::unformattedTrack(0x1800);
    disk.tracks[2] = d88test::trackOf(2, {1, 2, 3}, 1, 256);
    // The image gets 100 bytes while the record still claims 256. This is the last sector of the
    // last track, so no other track's bytes follow to fill the gap.
    disk.tracks[2].sectors[2].data.resize(100);
    disk.tracks[2].sectors[2].dataSize = 256;  // runs past the disk's end by 156 bytes
    testsupport::OpenedImage opened(d88test::buildImage(disk), 0);
    static d88::TrackSectors track;
    struct Case {
        int track;
        int count;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 3}, Case{3, 0}}) {
        SCOPED_TRACE(c.track);
        // The same track object is loaded again and again, so each load has to replace the count
        // before it: the unformatted track must give 0 after a track that gave 1.
        d88::loadTrackSectors(opened.image, c.track, track);
        EXPECT_EQ(track.count, c.count);
        EXPECT_FALSE(track.tooMany);
    }
    d88::loadTrackSectors(opened.image, 2, track);
    // The middle sector's data is all there, while the last one's is cut to the 100 bytes the disk
    // really holds, not the 256 its record claims.
    EXPECT_EQ(d88::heldDataSize(opened.image, track.sectors[1]), 256);
    EXPECT_EQ(d88::heldDataSize(opened.image, track.sectors[2]), 100);
}

TEST(SectorMatch, ATrackOfMoreRecordsThanTheBoundIsRefusedWhole) {
    // The bound itself must still load whole. One record more must give no sectors at all, not the
    // first ones up to the bound.
    for (const int records : {d88::kMaxDumpTrackRecords, d88::kMaxDumpTrackRecords + 1}) {
        SCOPED_TRACE(records);
        Disk disk;
        std::vector<int> numbers;
        // The sector number is a single byte, so it wraps to 0 after 255. The repeated IDs do not
        // matter, as only records are counted.
        for (int r = 0; r < records; ++r) numbers.push_back(r & 0xFF);
        // The sectors carry no data, which keeps even the longest track down to its records.
        disk.tracks[0] = d88test::trackOf(0, numbers, 0, 0);
        testsupport::OpenedImage opened(d88test::buildImage(disk), 0);
        // The object outlives each round, so the refused track has to clear the full count that
        // the accepted one left in it.
        static d88::TrackSectors track;
        d88::loadTrackSectors(opened.image, 0, track);
        EXPECT_EQ(track.tooMany, records > d88::kMaxDumpTrackRecords);
        EXPECT_EQ(track.count, records > d88::kMaxDumpTrackRecords ? 0 : records);
    }
}

}  // namespace
