// The reader against images built to show one behaviour each: scanning, selection, single
// sector reads and run reads, on sound and on damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d88/D88Image.h"
#include "d88/ImageFile.h"
#include "d88/RunReader.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"
#include "tests/support/Run.h"

namespace {

using d88::D88Image;
using d88test::Bytes;
using d88test::Disk;
using d88test::Sector;
using d88test::Track;
using d88test::trackOf;
using testsupport::ImageFile;
using testsupport::OpenedImage;

// The data length that goes with size code 1, since 128 << 1 is 256. The tests pass this constant
// and an n of 1 side by side, so changing one means changing the other wherever they meet.
constexpr int kSectorSize = 256;

// Takes ints so that callers can write plain literals such as 0xF0; each is cut to its low 8 bits.
// The data's length is not tied to n: a sector with n 1 may hold 100 bytes, which is how the short
// and odd-sized sectors below are made. Fields not set here keep the defaults of Sector.
Sector makeSector(int c, int h, int r, int n, Bytes data) {
    Sector sector;
    sector.id = d88::SectorId{static_cast<unsigned char>(c), static_cast<unsigned char>(h),
                              static_cast<unsigned char>(r), static_cast<unsigned char>(n)};
    sector.data = std::move(data);
    return sector;
}

Bytes filled(int size, unsigned char value) { return Bytes(static_cast<std::size_t>(size), value); }

// Derives the ID from the track index, so track 3 gives C 1, H 1. The size code stays 1 whatever
// size is passed, and the content comes from the pattern for disk 0, which lets a test predict the
// bytes from track and R alone.
Sector sectorOf(int track, int r, int size = kSectorSize) {
    return makeSector(track >> 1, track & 1, r, 1, d88test::sectorData(0, track, r, size));
}


// A disk with just the tracks given, as (track index, sectors in stored order).
Disk diskWith(std::map<int, Track> tracks) {
    Disk disk;
    disk.tracks = std::move(tracks);
    return disk;
}

// Sectors 1 to 16 of every track, as the standard disks hold them.
constexpr d88::SectorRange kSixteen = {1, 16};
// Sectors 1 to 4, for disks of four sectors a track.
constexpr d88::SectorRange kFour = {1, 4};

// Reads with size code 1 and the C and H that follow from the track: track 55 asks for C 27, H 1.
// The buffer is one byte longer than the run and starts as 0xEE, so a caller can check out[total]
// to see that nothing was written past the end.
Bytes readRun(d88::RunReader& reader, int track, int r, int total, int* got) {
    Bytes out(static_cast<std::size_t>(total) + 1, 0xEE);
    *got = reader.readRun({track, track >> 1, track & 1, r, 1, total, kSixteen}, out.data());
    return out;
}

TEST(ReaderScan, TwoDisksBackToBackAreFoundAndReadRelativeToTheirBase) {
    const Disk first = d88test::standardDisk(4, 16, 1, 0, 0);
    // The last argument becomes the disk number in the sector pattern. Without a different number
    // here the two disks would hold equal bytes, and a read that forgot the second disk's base
    // would still compare equal.
    const Disk second = d88test::standardDisk(4, 16, 1, 0, 1);
    const Bytes firstBytes = d88test::buildImage(first);
    ImageFile file(d88test::buildImage({first, second}));

    D88Image image;
    d88::RunReader reader(image);
    ASSERT_TRUE(image.open(file.path()));
    EXPECT_EQ(image.diskCount(), 2);
    EXPECT_EQ(image.diskOffset(0), 0);
    EXPECT_EQ(image.diskOffset(1), static_cast<std::int32_t>(firstBytes.size()));

    ASSERT_TRUE(image.selectDisk(1));
    unsigned char sector[kSectorSize];
    ASSERT_EQ(reader.readSector(3, 1, 1, 5, 1, sector, kSectorSize), kSectorSize);
    EXPECT_EQ(Bytes(sector, sector + kSectorSize), d88test::sectorData(1, 3, 5, kSectorSize));

    // The failed selection also drops disk 1: the same read that returned 256 bytes above now
    // returns 0.
    EXPECT_FALSE(image.selectDisk(2)) << "selecting diskCount() must fail";
    EXPECT_EQ(reader.readSector(3, 1, 1, 5, 1, sector, kSectorSize), 0);
    EXPECT_EQ(image.mediaType(), -1);
}

// Where the next disk starts: where the one before ends by its size field, unless that size is
// below the header, which cannot hold even its own header: then nothing after it is a disk.
// Added to the offset, a size of 0 found disk 0 64 times over, 0x10 three disks, 0x2AF a
// second disk at a header shifted by a byte.
TEST(ReaderScan, ADiskWhoseSizeIsBelowTheHeaderIsTheLast) {
    const Disk next = d88test::standardDisk(2, 4, 1, 0, 1);
    struct Case {
        const char* what;
        Disk first;
        std::optional<std::int32_t> size;  // of the first disk; its own size when not given
        int disks;
    };
    // The sizes stand on both sides of the limit: 0x2AF is 687, one less than the header's 688
    // bytes, and 0x2B0 is exactly the header. A disk without tracks is used for the latter, so
    // that the bytes built are as long as the size field says and the next disk really starts
    // there.
    const Case cases[] = {
        {"size 0", d88test::standardDisk(2, 4, 1, 0, 0), 0, 1},
        {"size 0x10", d88test::standardDisk(2, 4, 1, 0, 0), 0x10, 1},
        {"size 0x2AF, a byte short of the header", d88test::standardDisk(2, 4, 1, 0, 0), 0x2AF,
         1},
        {"size 0x2B0, a disk of its header alone", Disk{}, d88::kDiskHeaderSize, 2},
        {"its own size", d88test::standardDisk(2, 4, 1, 0, 0), std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk first = c.first;
        first.diskSize = c.size;
        const Bytes firstBytes = d88test::buildImage(first);
        // The second disk is placed right behind the bytes of the first, whatever the first one's
        // size field claims. In the cases that expect one disk a sound header is therefore there
        // to be found, and a count of 1 shows that the scan did not go looking for it.
        ImageFile file(d88test::concat(firstBytes, d88test::buildImage(next)));
        D88Image image;
        ASSERT_TRUE(image.open(file.path()));
        ASSERT_EQ(image.diskCount(), c.disks);
        EXPECT_EQ(image.diskOffset(0), 0);
        // The scan reports the size field as stored, even one below the header: the case of size 0
        // expects 0, not a corrected value.
        EXPECT_EQ(image.scannedDiskSize(0), c.size.value_or(std::int32_t(firstBytes.size())));
        if (c.disks == 2) {
            EXPECT_EQ(image.diskOffset(1), std::int32_t(firstBytes.size()));
            ASSERT_TRUE(image.selectDisk(1));
            EXPECT_EQ(image.diskSize(), std::int32_t(d88test::buildImage(next).size()));
        }
        EXPECT_FALSE(image.selectDisk(c.disks));
    }
}

TEST(ReaderScan, TheLastDiskThatCanBeFoundStartsAt2GiBMinus1) {
    // Disk 0 is INT32_MAX bytes long, so disk 1 starts at 0x7FFFFFFF; a disk after it would
    // start beyond any 32-bit offset, and is not looked for. The file is sparse where it can be.
    Disk big = d88test::standardDisk(1, 1, 0, 0, 0);
    // This changes the size field alone; the bytes built stay few. The gap up to INT32_MAX is made
    // by resizing the file, without holding 2 GiB in memory.
    big.diskSize = INT32_MAX;
    const Bytes header = d88test::buildImage(d88test::standardDisk(0, 0, 0, 0, 1));
    // Disk 1's size field has to equal the header size, because the loop below puts another header
    // exactly that far behind it. If a disk without tracks were built any longer, that header
    // would not be where a scan would look.
    ASSERT_EQ(header.size(), std::size_t(d88::kDiskHeaderSize));
    ImageFile file(d88test::buildImage(big));
    std::filesystem::resize_file(std::filesystem::u8path(file.path()),
                                 std::uintmax_t(INT32_MAX) + 2 * header.size());
    {
        // Opening with both in and out keeps the file's contents, where out alone would truncate
        // it. The enclosing block closes the stream, and so flushes it, before the reader opens
        // the same file.
        std::fstream out(std::filesystem::u8path(file.path()),
                         std::ios::in | std::ios::out | std::ios::binary);
        // Writes headers at 0x7FFFFFFF and at 0x7FFFFFFF + 0x2B0 = 0x800002AF. The second is a
        // well-formed disk that lies beyond INT32_MAX, so a count of 2 comes from the limit on
        // offsets and not from the file having nothing more to offer.
        for (const std::int64_t at : {std::int64_t(INT32_MAX),
                                      std::int64_t(INT32_MAX) + d88::kDiskHeaderSize}) {
            out.seekp(std::streamoff(at));
            out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        }
        ASSERT_TRUE(out.good());
    }
    D88Image image;
    ASSERT_TRUE(image.open(file.path()));
    EXPECT_EQ(image.diskCount(), 2);
    EXPECT_EQ(image.diskOffset(1), INT32_MAX);
}

TEST(ReaderScan, ReadsEachDiskHeaderAloneNotAWindowAtEach) {
    // Disks larger than a window: a scan that took one at each header read most of the file.
    constexpr int kDisks = 16;
    std::vector<Disk> disks;
    for (int k = 0; k < kDisks; ++k) disks.push_back(d88test::standardDisk(32, 16, 1, 0, k));
    const std::int64_t diskBytes = std::int64_t(d88test::buildImage(disks[0]).size());
    // The byte limit checked below means something only while a disk is larger than a window. With
    // smaller disks one window would cover several headers, and a scan that reads windows could
    // stay under the limit too.
    ASSERT_GT(diskBytes, d88::ImageStream::kWindowSize);
    ImageFile file(d88test::buildImage(disks));

    D88Image image;
    d88::RunReader reader(image);
    ASSERT_TRUE(image.open(file.path()));
    ASSERT_EQ(image.diskCount(), kDisks);
    EXPECT_EQ(image.diskOffset(kDisks - 1), std::int32_t((kDisks - 1) * diskBytes));
    // The first window, which the open reads to tell an unreadable file, then the headers.
    EXPECT_LE(image.bytesRead(), d88::ImageStream::kWindowSize + kDisks * d88::kDiskHeaderSize);

    // The last sector of the last disk, where track 31 is C 15, H 1. Reading it shows that the
    // scan, though it read little, left offsets that are right up to the end of the file.
    ASSERT_TRUE(image.selectDisk(kDisks - 1));
    unsigned char sector[kSectorSize];
    ASSERT_EQ(reader.readSector(31, 15, 1, 16, 1, sector, kSectorSize), kSectorSize);
    EXPECT_EQ(Bytes(sector, sector + kSectorSize),
              d88test::sectorData(kDisks - 1, 31, 16, kSectorSize));
}

TEST(ReaderOpen, FailsOnMissingPathsAndFoldersAndReplacesAnEarlierStream) {
    testsupport::ScratchDir dir;
    D88Image image;
    d88::RunReader reader(image);
    EXPECT_FALSE(image.open(dir.file("missing.d88").c_str()));
    EXPECT_FALSE(image.open(dir.path().c_str())) << "a folder can never be read";
    EXPECT_EQ(image.diskCount(), 0);

    ImageFile one(d88test::buildImage(d88test::standardDisk(2, 16, 1, 0, 0)));
    ImageFile two(d88test::buildImage({d88test::standardDisk(2, 16, 1, 0, 1),
                                       d88test::standardDisk(2, 16, 1, 0, 2)}));
    ASSERT_TRUE(image.open(one.path()));
    // There is no close between the two opens: the second has to replace the first by itself. The
    // file behind `one` holds a single disk numbered 0, so the count of 2 and the pattern of disk
    // 1 below can come only from the second file.
    ASSERT_TRUE(image.open(two.path()));
    EXPECT_EQ(image.diskCount(), 2);
    ASSERT_TRUE(image.selectDisk(0));
    unsigned char sector[kSectorSize];
    ASSERT_EQ(reader.readSector(1, 0, 1, 1, 1, sector, kSectorSize), kSectorSize);
    EXPECT_EQ(Bytes(sector, sector + kSectorSize), d88test::sectorData(1, 1, 1, kSectorSize));

    // Closing counts as success although nothing is open afterwards, so a true result does not
    // mean that there is a disk to select. The disks found and the selection are gone, as the
    // three checks that follow show.
    EXPECT_TRUE(image.open(nullptr)) << "a null path closes";
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0));
    EXPECT_EQ(reader.readSector(1, 0, 1, 1, 1, sector, kSectorSize), 0);
}

TEST(FileIdentityRule, OneFileOnTwoVolumesIsTheSameFileAndAnyDifferenceIsAnother) {
    // The cases show the order of the fields: volume, file number, size, modification time, change
    // time.
    const d88::FileIdentity image{1, 7, 4096, 1000, 2000};
    struct Case {
        const char* what;
        d88::FileIdentity other;
        bool same;
    };
    // On one volume the whole file number decides, and size and times may differ, as they do once
    // a file is written to. Across volumes the number, the size and both times have to agree, but
    // the number is compared without its top bits: bit 63 is ignored there, bit 47 is not. On one
    // volume bit 63 does count, as the last case shows.
    const Case cases[] = {
        {"one volume, one file, changed since", {1, 7, 8192, 1001, 2001}, true},
        {"another volume showing the file", {2, 7, 4096, 1000, 2000}, true},
        {"another volume, another size", {2, 7, 4095, 1000, 2000}, false},
        {"another volume, modified at another time", {2, 7, 4096, 1001, 2000}, false},
        {"another volume, changed at another time", {2, 7, 4096, 1000, 1999}, false},
        {"one volume, another file", {1, 8, 4096, 1000, 2000}, false},
        {"another volume, the file's number with a layer's in its top bits",
         {2, 7 | (std::uint64_t(1) << 63), 4096, 1000, 2000}, true},
        {"another volume, a number that differs below the top bits",
         {2, 7 | (std::uint64_t(1) << 47), 4096, 1000, 2000}, false},
        {"another volume, another file", {2, 8, 4096, 1000, 2000}, false},
        {"one volume, the number with a top bit set", {1, 7 | (std::uint64_t(1) << 63), 4096, 1000, 2000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(d88::isSameFile(image, c.other), c.same);
        // The rule has to be symmetric, so each case is also asked the other way round.
        EXPECT_EQ(d88::isSameFile(c.other, image), c.same);
    }
}

TEST(FileIdentityRule, TheOpenImageIsKnownByItsNamesAndNotByACopy) {
    const Bytes bytes = d88test::buildImage(d88test::standardDisk(2, 16, 1, 0, 0));
    ImageFile file(bytes);
    D88Image image;
    d88::FileIdentity opened;
    EXPECT_EQ(image.fileIdentity(opened), EBADF) << "nothing is open";
    ASSERT_TRUE(image.open(file.path()));
    ASSERT_EQ(image.fileIdentity(opened), 0);

    testsupport::ScratchDir dir;
    const std::string link = dir.file("hard link");
    // A hard link is a second directory entry for the same file, so both names give one file
    // number, while the copy written below has the same bytes under a number of its own.
    std::filesystem::create_hard_link(std::filesystem::u8path(file.path()),
                                      std::filesystem::u8path(link));
    ASSERT_TRUE(d88test::writeFile(dir.file("copy"), bytes));
    d88::FileIdentity entry;
    // The first name is made a std::string because a braced list in a range-for needs elements of
    // one type, and `link` is already a string.
    for (const std::string& name : {std::string(file.path()), link}) {
        ASSERT_EQ(d88::entryIdentity(name.c_str(), entry), 0) << name;
        EXPECT_TRUE(d88::isSameFile(entry, opened)) << name;
        EXPECT_EQ(entry.size, std::int64_t(bytes.size())) << name;
    }
    ASSERT_EQ(d88::entryIdentity(dir.file("copy").c_str(), entry), 0);
    // Content and size equal those of the open file, so the answer cannot rest on either.
    EXPECT_FALSE(d88::isSameFile(entry, opened));
    EXPECT_EQ(d88::entryIdentity(dir.file("missing").c_str(), entry), ENOENT);
}

TEST(ReaderSelect, AHeaderThatComesUpShortFailsTheSelection) {
    // Two disks large enough that the first header is no longer in memory after the scan.
    const Disk disk = d88test::standardDisk(20, 16, 1, 0, 0);
    // Opens with disk 1 selected. That gives the failed selection further down an earlier state to
    // clear, and it leaves disk 0's header to be fetched from the file again.
    OpenedImage opened(d88test::buildImage({disk, disk}), 1);
    D88Image& image = opened.image;
    d88::RunReader& reader = opened.reader;
    ASSERT_EQ(image.diskCount(), 2);

    // The file is cut while the reader has it open. 100 bytes are fewer than the 688 of a header,
    // so disk 0's header starts inside the file and ends outside it. The scan's count of two disks
    // is older than the cut, so the index passed to selectDisk is still in range.
    std::filesystem::resize_file(opened.file.path(), 100);
    EXPECT_FALSE(image.selectDisk(0));
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(image.diskSize(), 0) << "nothing of the earlier selection stays";
    EXPECT_EQ(image.diskFacts().offset, 0);
    unsigned char out[256];
    EXPECT_EQ(reader.readSector(0, 0, 0, 1, 1, out, 256), 0);
}

TEST(ReaderSector, FindsSectorsByIdInStoredOrderAndClipsToTheBuffer) {
    // Stored as R 2, 1, 1, 3, 4, so that stored order and numeric order differ. The two sectors
    // with R 1 have different fill bytes, which tells which of them was delivered. The last one
    // has size code 1, which stands for 256 bytes, but holds 100.
    Track track;
    track.sectors.push_back(makeSector(0, 0, 2, 1, filled(256, 0x22)));
    track.sectors.push_back(makeSector(0, 0, 1, 1, filled(256, 0x11)));
    track.sectors.push_back(makeSector(0, 0, 1, 1, filled(256, 0x99)));  // duplicate ID
    track.sectors.push_back(makeSector(0, 0, 3, 2, filled(512, 0x33)));
    track.sectors.push_back(makeSector(0, 0, 4, 1, filled(100, 0x44)));  // odd data size
    OpenedImage selected(d88test::buildImage(diskWith({{0, track}})), 0);
    d88::RunReader& reader = selected.reader;

    struct Case {
        const char* what;
        int c, h, r, n, maxLen;
        int expected;
        unsigned char value;
    };
    const Case cases[] = {
        {"first stored of a duplicate ID wins", 0, 0, 1, 1, 256, 256, 0x11},
        {"stored after a non-matching sector", 0, 0, 2, 1, 256, 256, 0x22},
        {"data larger than maxLen yields exactly maxLen", 0, 0, 3, 2, 300, 300, 0x33},
        {"data smaller than maxLen yields the data size", 0, 0, 4, 1, 256, 100, 0x44},
        {"size code must match too", 0, 0, 3, 1, 256, 0, 0},
        {"head must match", 0, 1, 1, 1, 256, 0, 0},
        {"sector not in the track", 0, 0, 9, 1, 256, 0, 0},
        {"maxLen 0 copies nothing", 0, 0, 1, 1, 0, 0, 0},
        {"negative maxLen copies nothing", 0, 0, 1, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 600 bytes are more than the largest result, 300, so out[expected] exists in each case.
        // Where 0 is expected that check looks at the first byte, which shows that a failed or
        // empty read leaves the buffer untouched.
        Bytes out(600, 0xEE);
        EXPECT_EQ(reader.readSector(0, c.c, c.h, c.r, c.n, out.data(), c.maxLen), c.expected);
        for (int i = 0; i < c.expected; ++i) ASSERT_EQ(out[i], c.value) << "at byte " << i;
        EXPECT_EQ(out[c.expected], 0xEE) << "nothing is written past the bytes returned";
    }
}

TEST(ReaderSector, MissingTracksAndBadEntriesYieldNothing) {
    const Bytes sectorBytes = filled(256, 0x5A);
    Track track;
    track.sectors.push_back(makeSector(0, 0, 1, 1, sectorBytes));
    // All four tracks hold the same readable sector. If one of the overridden entries were
    // accepted by mistake and led to a track, the lookup with C 0, H 0, R 1 could succeed, so a 0
    // below speaks about the table entry and not about the ID.
    Disk disk = diskWith({{0, track}, {2, track}, {4, track}, {6, track}});
    // Measured before the overrides are set, because two of them are defined by the disk's size:
    // one equal to it and one a byte beyond.
    const int size = static_cast<int>(d88test::buildImage(disk).size());
    disk.trackEntryOverrides[2] = -16;        // negative: before the disk image
    disk.trackEntryOverrides[4] = size + 1;   // beyond the disk's end
    disk.trackEntryOverrides[6] = size;       // equal to the disk size: unused
    OpenedImage selected(d88test::buildImage(disk), 0);
    d88::RunReader& reader = selected.reader;

    unsigned char out[256];
    EXPECT_EQ(reader.readSector(0, 0, 0, 1, 1, out, 256), 256) << "the sound track still reads";
    // Beside the three overridden entries this tries track 1, which the disk does not hold, and
    // indexes outside the table on both sides: -1, 164 and 1000.
    for (int badTrack : {-1, 1, 2, 4, 6, 164, 1000}) {
        SCOPED_TRACE(badTrack);
        EXPECT_EQ(reader.readSector(badTrack, 0, 0, 1, 1, out, 256), 0);
    }
}

TEST(ReaderSector, LaterSearchesOfATrackFindWhatAFreshReaderFinds) {
    // Records that no search for size code 1 can end at: the reader may remember where such
    // a search first meets one that can, and begin the next search of the track there.
    const auto fillers = [](int count, std::optional<int> sectorCount = std::nullopt) {
        std::vector<Sector> sectors;
        for (int i = 0; i < count; ++i) {
            sectors.push_back(makeSector(0xF0, 0, i + 1, 0, filled(100, 0xF0)));
            sectors.back().sectorCount = sectorCount;
        }
        return sectors;
    };
    const auto withFillers = [&](int count, Track track) {
        const std::vector<Sector> before = fillers(count);
        track.sectors.insert(track.sectors.begin(), before.begin(), before.end());
        return track;
    };
    struct Lookup {
        int disk, track, c, h, r, n;
    };
    struct Case {
        const char* what;
        Bytes image;
        std::vector<Lookup> lookups;
    };
    std::vector<Case> cases;

    // The records are three fillers, then R 2, 1, 4, 3. After R 3 is found at the end, R 1 lies
    // before it, so a remembered start may be no later than the first record of size code 1. The
    // search for the filler R 2 with N 0 has to begin at the very front again, and R 2 with N 1
    // afterwards must not be affected by it.
    cases.push_back({"fillers, then the sectors",
                     d88test::buildImage(
                         diskWith({{0, withFillers(3, trackOf(0, {2, 1, 4, 3}, 1, kSectorSize))}})),
                     {{0, 0, 0, 0, 3, 1}, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 9, 1},
                      {0, 0, 0, 0, 4, 1}, {0, 0, 0xF0, 0, 2, 0}, {0, 0, 0, 0, 2, 1}}});

    Track countZero = withFillers(3, trackOf(0, {1, 2}, 1, kSectorSize));
    // Index 3 is R 1, the first record after the fillers and so the likely place to resume at. Its
    // count of 0 ends the walk there. The second, equal lookup of R 2 must not get past it just
    // because it begins at that record.
    countZero.sectors[3].sectorCount = 0;
    cases.push_back({"fillers, then a record of count 0",
                     d88test::buildImage(diskWith({{0, countZero}})),
                     {{0, 0, 0, 0, 2, 1}, {0, 0, 0, 0, 2, 1}, {0, 0, 0xF0, 0, 3, 0}}});

    Track counted = trackOf(0, {1, 2, 3}, 1, kSectorSize);
    // With a count of 5 on all six records, the walk covers the three fillers and R 1 and 2, and R
    // 3 at index 5 is out of reach. A search that resumed at index 3 but counted from 0 again
    // would get to index 5 and find R 3, which a fresh reader does not.
    for (Sector& sector : counted.sectors) sector.sectorCount = 5;
    const std::vector<Sector> countedFillers = fillers(3, 5);
    counted.sectors.insert(counted.sectors.begin(), countedFillers.begin(), countedFillers.end());
    cases.push_back({"counts of 5: the walk ends before the third sector",
                     d88test::buildImage(diskWith({{0, counted}})),
                     {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 3, 1}, {0, 0, 0, 0, 2, 1},
                      {0, 0, 0, 0, 3, 1}}});

    // No record here has size code 1, so a search for one never meets a place to remember.
    // Repeating it, with a successful filler lookup in between, checks that this state neither
    // invents a match nor hides the fillers.
    Track onlyFillers;
    onlyFillers.sectors = fillers(4);
    cases.push_back({"fillers alone", d88test::buildImage(diskWith({{0, onlyFillers}})),
                     {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}, {0, 0, 0xF0, 0, 4, 0},
                      {0, 0, 0, 0, 1, 1}}});

    // Stored under track 0: two fillers, track 1's R 1 and 2, then track 0's R 2 and 1. Entry 1 is
    // pointed at the same place, right after the header, so both tracks walk the same records and
    // anything remembered by place has to hold for both.
    Track shared = withFillers(2, trackOf(1, {1, 2}, 1, kSectorSize));
    for (int r : {2, 1}) shared.sectors.push_back(sectorOf(0, r));
    Disk sharing = diskWith({{0, shared}});
    sharing.trackEntryOverrides[1] = d88::kDiskHeaderSize;
    cases.push_back({"two tracks share one", d88test::buildImage(sharing),
                     {{0, 1, 0, 1, 2, 1}, {0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 1, 1}}});

    // Both disks' track 0 starts right after the header; their sectors differ.
    Disk plain = diskWith({{0, trackOf(0, {1, 2}, 1, kSectorSize)}});
    for (Sector& sector : plain.tracks[0].sectors) sector.data = filled(256, 0x11);
    const Disk padded = diskWith({{0, withFillers(2, trackOf(0, {1, 2}, 1, kSectorSize))}});
    // In the padded disk the first record of size code 1 is the third; the plain disk has two
    // records in all. A start remembered for the first disk and applied to the same entry of the
    // second would skip both of its sectors. The last lookup goes back to disk 0 to check the
    // return as well.
    cases.push_back({"another disk at the same entry", d88test::buildImage({padded, plain}),
                     {{0, 0, 0, 0, 2, 1}, {1, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 2, 1},
                      {0, 0, 0, 0, 1, 1}}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFile file(c.image);
        D88Image image;
        d88::RunReader reader(image);
        ASSERT_TRUE(image.open(file.path()));
        int selected = -1;
        for (const Lookup& l : c.lookups) {
            SCOPED_TRACE("disk " + std::to_string(l.disk) + " track " + std::to_string(l.track) +
                         " R " + std::to_string(l.r) + " N " + std::to_string(l.n));
            // Selects only when the disk changes. Selecting again before each lookup could discard
            // what the reader remembers, and then the later searches, which this test is about,
            // would no longer be exercised.
            if (l.disk != selected) {
                ASSERT_TRUE(image.selectDisk(l.disk));
            }
            selected = l.disk;
            // The reference is a new reader for each lookup, so it has no earlier search to
            // remember. Both buffers are compared whole, which also covers the bytes that a failed
            // or short read must leave at 0xEE.
            const auto fresh = std::make_unique<OpenedImage>(c.image, l.disk);
            Bytes expected(256, 0xEE);
            Bytes out(256, 0xEE);
            const int want =
                fresh->reader.readSector(l.track, l.c, l.h, l.r, l.n, expected.data(), 256);
            EXPECT_EQ(reader.readSector(l.track, l.c, l.h, l.r, l.n, out.data(), 256), want);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(ReaderRun, ReadsConsecutiveSectorsAcrossHeadsAndCylinders) {
    OpenedImage selected(d88test::buildImage(d88test::standardDisk(60, 16, 1, 0xC0FFEE, 0)), 0);
    d88::RunReader& reader = selected.reader;

    struct Case {
        const char* what;
        int track, r, total;
    };
    // 8192 bytes are 32 sectors, two full tracks of 16. From track 55, which is C 27, H 1, the run
    // goes on at track 56, C 28, H 0. The 1000 bytes are three whole sectors and 232 bytes of a
    // fourth, so the last chunk has to be clipped.
    const Case cases[] = {
        {"two tracks from head 0", 4, 1, 8192},
        {"head 1 into head 0 of the next cylinder", 55, 1, 8192},
        {"a total that is not a multiple of the sector size", 40, 1, 1000},
        {"one byte", 40, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = 0;
        const Bytes out = readRun(reader, c.track, c.r, c.total, &got);
        EXPECT_EQ(got, c.total);
        const Bytes expected = d88test::expectedRun(0, c.track, 16, kSectorSize, c.total);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.total), expected);
        EXPECT_EQ(out[c.total], 0xEE);
    }

    // From the last sector of head 1, the second chunk is sector 1 of head 0, next cylinder.
    int got = 0;
    const Bytes out = readRun(reader, 7, 16, 512, &got);
    ASSERT_EQ(got, 512);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 256), d88test::sectorData(0, 7, 16, 256));
    EXPECT_EQ(Bytes(out.begin() + 256, out.begin() + 512), d88test::sectorData(0, 8, 1, 256));
}

TEST(ReaderRun, StopsAtTheFirstShortfall) {
    Disk disk = d88test::standardDisk(8, 16, 1, 7, 0);
    disk.tracks.erase(5);                                     // absent track
    disk.tracks[2].sectors[3].data.resize(100);               // one short sector on track 2
    OpenedImage selected(d88test::buildImage(disk), 0);
    d88::RunReader& reader = selected.reader;

    struct Case {
        const char* what;
        int track, r, n, total;
        int expected;
    };
    // The tracks are stored shuffled, so the fourth stored sector is not R 4, and its number is
    // read from its ID. If it were R 7, the run from R 1 would deliver the six before it, 6 * 256
    // = 1536 bytes.
    const int shortR = disk.tracks[2].sectors[3].id.r;
    const Case cases[] = {
        {"stops where the absent track begins", 4, 1, 1, 8192, 4096},
        {"stops before the sector with less data than a chunk", 2, 1, 1, 4096, (shortR - 1) * 256},
        {"size code that matches no sector", 4, 1, 2, 256, 0},
        {"walks past track 163", 163, 1, 1, 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(8193, 0xEE);
        EXPECT_EQ(reader.readRun({c.track, c.track >> 1, c.track & 1, c.r, c.n, c.total, kSixteen},
                                 out.data()),
                  c.expected);
    }
}

// What a run read must deliver: each sector looked up alone, in run order, the run ending at
// the first that is missing or holds less than its chunk.
int runByLookups(d88::RunReader& reader, const d88::SectorRange& range, int track, int c, int h,
                 int r, int n, unsigned char* dest, int total) {
    const int size = 128 << n;
    int done = 0;
    while (done < total) {
        // Clips the last chunk to what is left: with total 3428 and size 256 there are 13 full
        // chunks and one of 100. The sector is then asked for those 100 bytes alone, so one
        // holding less than its full size is still enough at the end of a run.
        const int chunk = size < total - done ? size : total - done;
        // A sector that is too short has already been copied to dest when this returns. Its bytes
        // stay in the buffer but are not counted in the result, and the run reader is held to the
        // same behaviour, since the test compares whole buffers.
        if (reader.readSector(track, c, h, r, n, dest + done, chunk) < chunk) return done;
        done += chunk;
        // Advances track, C, H and R together through the references. After R 16 of track 7 in the
        // range 1 to 16 comes R 1 of track 8, which is C 4, H 0.
        d88::nextInRun(range, track, c, h, r);
    }
    return done;
}

// Gives every sector of `disk` a first data byte of its own and the same value as its status
// byte, so that a status can be told to come from the record whose data was delivered.
Disk markedSectors(Disk disk) {
    int mark = 1;
    for (auto& [index, track] : disk.tracks) {
        for (Sector& sector : track.sectors) {
            sector.status = static_cast<unsigned char>(mark);
            if (!sector.data.empty()) sector.data[0] = static_cast<unsigned char>(mark);
            // Runs from 1 to 200 and then starts over, since 200 % 200 + 1 is 1; 0xEE is 238 and
            // so out of reach.
            mark = mark % 200 + 1;  // never 0xEE, the mark of bytes not written
        }
    }
    return disk;
}

TEST(ReaderRun, DeliversWhatLookupsOfEachSectorInTurnDeliver) {
    struct Case {
        std::string what;
        Disk disk;
        int track, r, total;
        int lastSector = 4;  // sectors firstSector to lastSector on every track
        int n = 1;
        int firstSector = 1;
    };
    std::vector<Case> cases;

    // The run takes R 1 to 4 from track 0 and R 1 and 2 from track 1. Both tracks hold repeats
    // that lie on the way, such as the second 2 directly behind the first, and delivering one of
    // those would show in its mark.
    Disk duplicates = diskWith({{0, trackOf(0, {1, 2, 2, 3, 1, 4}, 1, kSectorSize)},
                                {1, trackOf(1, {1, 1, 2}, 1, kSectorSize)}});
    cases.push_back({"duplicate IDs: the first stored one", duplicates, 0, 1, 6 * 256});

    Disk countZero = diskWith({{0, trackOf(0, {1, 2, 4, 3}, 1, kSectorSize)}});
    Sector empty = sectorOf(0, 9);
    empty.sectorCount = 0;
    // The stored order becomes 1, 2, the record of count 0, 4, 3. R 1 and 2 are reached; R 3 and 4
    // lie behind the ending record, so the run gives 512 of the 1024 bytes asked for.
    countZero.tracks[0].sectors.insert(countZero.tracks[0].sectors.begin() + 2, empty);
    cases.push_back({"a record of count 0 before the wanted ones ends the search", countZero, 0,
                     1, 4 * 256});

    Disk lastCount = diskWith({{0, trackOf(0, {3, 1, 2, 4}, 1, kSectorSize)}});
    lastCount.tracks[0].sectors[1].sectorCount = 3;  // counts 4, 3, 4, 4: three records
    cases.push_back({"the record whose count says it is the last ends the walk", lastCount, 0, 1,
                     4 * 256});

    // Starts inside track 1 at R 3. The 14 chunks are two sectors there, all of tracks 2 and 3,
    // three of track 4, and the first 100 bytes of track 4's R 4.
    cases.push_back({"shuffled sectors across heads and cylinders",
                     d88test::standardDisk(8, 4, 1, 0xBADC0DE, 0), 1, 3, 13 * 256 + 100});

    // The track stored at entry 2 holds twelve sectors: those of track 2 in order, those of track
    // 3 shuffled, then those of track 4. Entries 3 to 5 point to the same records, but none of
    // them carries track 5's ID, C 2, H 1, so the 16 sectors asked for end after 12, at 3072
    // bytes.
    Disk shared = diskWith({{2, trackOf(2, {1, 2, 3, 4}, 1, kSectorSize)}});
    for (int r : {4, 2, 3, 1}) shared.tracks[2].sectors.push_back(sectorOf(3, r));
    for (int r : {1, 2, 3, 4}) shared.tracks[2].sectors.push_back(sectorOf(4, r));
    Disk sharedAll = shared;
    for (int t : {3, 4, 5}) {
        shared.trackEntryOverrides[t] = d88::kDiskHeaderSize;
        sharedAll.trackEntryOverrides[t] = d88::kDiskHeaderSize;
    }
    cases.push_back({"tracks 2 to 5 share one track that holds 2, 3 and 4", shared, 2, 1,
                     16 * 256});
    // Index 9 is the second of track 4's four sectors, R 2, behind four each for tracks 2 and 3.
    // The run therefore ends after nine sectors, 2304 bytes, with the 10 bytes of the short one
    // left uncounted.
    sharedAll.tracks[2].sectors[9].data.resize(10);
    cases.push_back({"a shared track with a short sector in it", sharedAll, 2, 1, 16 * 256});

    Disk shortOne = d88test::standardDisk(4, 4, 1, 3, 0);
    shortOne.tracks[1].sectors[2].data.resize(255);
    cases.push_back({"a sector one byte short mid-run", shortOne, 0, 1, 16 * 256});

    Disk missing = d88test::standardDisk(4, 4, 1, 5, 0);
    missing.tracks[2].sectors.erase(missing.tracks[2].sectors.begin() + 1);
    cases.push_back({"a sector missing on the third track", missing, 1, 2, 16 * 256});

    Disk cutByDisk = d88test::standardDisk(2, 4, 1, 0, 0);
    cutByDisk.tracks[1].sectors[3].dataSize = 400;
    // The size is taken from a build made before diskSize and trailingBytes are set, so it is the
    // natural length, and the disk then ends 100 bytes before it. The 600 bytes added behind keep
    // the file going, so a read that minds the file's end but not the disk's would get more than
    // the disk holds.
    cutByDisk.diskSize = std::int32_t(d88test::buildImage(cutByDisk).size()) - 100;
    cutByDisk.trailingBytes = Bytes(600, 0xAB);
    cases.push_back({"the last sector's data cut by the disk's end", cutByDisk, 0, 1, 8 * 256});

    Disk sizes = diskWith({{0, trackOf(0, {1, 2, 3}, 1, kSectorSize)}});
    // R 2 now exists twice, with size code 2 in the middle and with size code 1 at the end. A
    // search by R alone would stop at the first, while the run needs the later one, filled with
    // 0x77.
    sizes.tracks[0].sectors[1].id.n = 2;
    sizes.tracks[0].sectors.push_back(makeSector(0, 0, 2, 1, filled(256, 0x77)));
    cases.push_back({"a sector of another size code is passed over", sizes, 0, 1, 3 * 256});

    cases.push_back({"more sectors than one walk is asked for: 100 of one sector a track",
                     d88test::standardDisk(120, 1, 1, 0, 0), 4, 1, 100 * 256, 1});
    // Stored from R 100 down to R 1, so each sector of the run lies before the one delivered just
    // ahead of it, and a reader that moves only forwards through the track would lose all but the
    // first.
    Disk hundred = diskWith({{0, {}}});
    for (int r = 100; r >= 1; --r) hundred.tracks[0].sectors.push_back(sectorOf(0, r));
    cases.push_back({"100 sectors of one track in reverse order", hundred, 0, 1, 100 * 256, 100});
    cases.push_back({"numbers past the last sector: the run ends past a byte's range",
                     diskWith({{6, trackOf(6, {253, 254, 255, 1}, 1, kSectorSize)}}), 6, 253,
                     8 * 256});
    // Tracks 162 and 163 give two sectors each. The run then leaves the table, with 1024 of the
    // 2048 bytes delivered.
    cases.push_back({"into track 164", d88test::standardDisk(164, 2, 1, 9, 0), 162, 1, 8 * 256,
                     2});
    cases.push_back({"size code 0", d88test::standardDisk(3, 4, 0, 11, 0), 0, 1, 10 * 128, 4, 0});
    // Here the range begins at 0, so after R 3 of track 0 the run has to go on at R 0 of track 1,
    // not at R 1.
    cases.push_back({"sectors numbered from 0",
                     diskWith({{0, trackOf(0, {2, 0, 3, 1}, 1, kSectorSize)},
                               {1, trackOf(1, {1, 0, 3, 2}, 1, kSectorSize)}}),
                     0, 0, 8 * 256, 3, 1, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedImage selected(d88test::buildImage(markedSectors(c.disk)), 0);
        d88::RunReader& reader = selected.reader;
        const d88::SectorRange range = {c.firstSector, c.lastSector};
        const int size = 128 << c.n;
        const std::size_t room = std::size_t(c.total) + 1;
        Bytes expected(room, 0xEE);
        Bytes out(room, 0xEE);
        const int c0 = c.track >> 1;
        const int h0 = c.track & 1;
        const int want =
            runByLookups(reader, range, c.track, c0, h0, c.r, c.n, expected.data(), c.total);
        const auto account = std::make_unique<d88::RunAccount>();
        const int got =
            reader.readRun({c.track, c0, h0, c.r, c.n, c.total, range}, out.data(), *account);
        EXPECT_EQ(got, want);
        EXPECT_EQ(out, expected) << "also the part of the sector the run stopped at";
        EXPECT_EQ(account->held, got);
        EXPECT_EQ(account->asked, c.total);
        // Every sector delivered has its status listed; so has the one the run stopped at when
        // it was found, short.
        int next = 0;
        for (; next * size < got; ++next) {
            ASSERT_LT(next, account->sectorsListed());
            // markedSectors made the status equal to the sector's first data byte, so this ties
            // each listed status to the very record whose bytes were delivered. A status taken
            // from a duplicate or a neighbouring record would differ. The loop also takes in a
            // clipped last chunk: 3428 bytes give 14 entries.
            EXPECT_EQ(account->sectors[next].status, out[std::size_t(next * size)]) << next;
        }
        // One more entry than the delivered bytes account for means that the run stopped at a
        // sector it had found. Its first byte was copied to out[got] although it is not counted,
        // so the status can be checked against it in the same way.
        if (got < c.total && account->sectorsListed() > next) {
            EXPECT_EQ(account->sectors[next].status, out[std::size_t(got)]);
            EXPECT_NE(account->stop, d88::RunStop::kSectorMissing) << "found, but short";
            ++next;
        }
        EXPECT_EQ(account->sectorsListed(), next);
        EXPECT_EQ(account->stop == d88::RunStop::kComplete, got == c.total);
    }
}

// Where sector r of `track` is stored in `disk`.
int storedAt(const Disk& disk, int track, int r) {
    const std::vector<Sector>& sectors = disk.tracks.at(track).sectors;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        if (sectors[i].id.r == r) return int(i);
    }
    return -1;
}

TEST(ReaderRun, AccountsForEverySectorItReadsAndWhereAndWhyItStopped) {
    // Runs of 8 sectors from sector 1 of track 0, over tracks 0 and 1 of 4 sectors each,
    // stored shuffled so that a record's position is not its number.
    const Disk sound = d88test::standardDisk(3, 4, 1, 0x5EED, 0);
    constexpr int kRecordSpan = d88::kSectorRecordSize + kSectorSize;
    constexpr int kTrackSpan = 4 * kRecordSpan;
    struct Case {
        std::string what;
        Disk disk;
        int truncateTo = -1;       // file bytes kept, -1 for all
        int sectorsListed;         // of the run's order: track 0 r 1 to 4, track 1 r 1 to 4
        d88::RunStop stop;
        d88::RunPlace stoppedAt;
        bool select = true;
    };
    std::vector<Case> cases;
    Disk marked = sound;
    // Status marks do not stop a run: both marked sectors are delivered and listed, and the run is
    // complete. A complete run has no stopping place, which is shown by -1 in all four fields.
    marked.tracks[1].sectors[2].status = d88::kStatusDataCrcError;
    marked.tracks[0].sectors[0].status = d88::kStatusNoAddressMark | 0x03;
    cases.push_back({"every sector, marked ones too", marked, -1, 8, d88::RunStop::kComplete,
                     {-1, -1, -1, -1}});
    Disk missing = sound;
    missing.tracks[1].sectors.erase(missing.tracks[1].sectors.begin() + storedAt(sound, 1, 3));
    cases.push_back({"a sector missing", missing, -1, 6, d88::RunStop::kSectorMissing,
                     {1, 0, 1, 3}});
    Disk absent = sound;
    absent.tracks.erase(1);
    cases.push_back({"an absent track", absent, -1, 4, d88::RunStop::kSectorMissing, {1, 0, 1, 1}});
    Disk shortOne = sound;
    // Six sectors are listed here, track 1's short R 2 among them, but five are delivered. With a
    // missing sector the list ends before the stopping place; with a short one it includes it.
    shortOne.tracks[1].sectors[std::size_t(storedAt(sound, 1, 2))].data.resize(255);
    cases.push_back({"a sector a byte short, listed", shortOne, -1, 6, d88::RunStop::kSectorShort,
                     {1, 0, 1, 2}});
    // Stored in order from here on: track 1 after track 0, each in sector order.
    Disk straight = d88test::standardDisk(3, 4, 1, 0, 0);
    Disk countZero = straight;
    countZero.tracks[1].sectors[1].sectorCount = 0;
    cases.push_back({"a record of count 0 ends the track", countZero, -1, 5,
                     d88::RunStop::kSectorMissing, {1, 0, 1, 2}});
    // The file is cut 8 bytes into the third record of track 1, so that record cannot be read
    // whole and R 3 is not listed. The next case cuts 100 bytes in, past the record and inside its
    // data, and R 3 counts as found: seven are listed instead of six, with the same stopping
    // place.
    cases.push_back({"the file ends inside track 1's records", straight,
                     d88::kDiskHeaderSize + kTrackSpan + 2 * kRecordSpan + 8, 6,
                     d88::RunStop::kFileEnd, {1, 0, 1, 3}});
    cases.push_back({"the file ends inside a sector's data, listed", straight,
                     d88::kDiskHeaderSize + kTrackSpan + 2 * kRecordSpan + 100, 7,
                     d88::RunStop::kFileEnd, {1, 0, 1, 3}});
    // The disk ends where that sector's data ends: the file, not the disk, cuts it short.
    Disk endsAtItsData = d88test::standardDisk(2, 4, 1, 0, 0);
    endsAtItsData.diskSize = d88::kDiskHeaderSize + kTrackSpan + 3 * kRecordSpan;
    cases.push_back({"the file ends inside the data of the disk's last sector, listed",
                     endsAtItsData, d88::kDiskHeaderSize + kTrackSpan + 2 * kRecordSpan + 100, 7,
                     d88::RunStop::kFileEnd, {1, 0, 1, 3}});
    Disk diskEnds = d88test::standardDisk(2, 4, 1, 0, 0);
    // The disk ends 8 bytes into the second record of track 1, while the built sectors and the
    // 4096 extra bytes carry the file on well beyond that. This separates kDiskEnd from kFileEnd:
    // the bytes can be read, but they no longer belong to the disk.
    diskEnds.diskSize = d88::kDiskHeaderSize + kTrackSpan + kRecordSpan + 8;
    diskEnds.trailingBytes = Bytes(4096, 0x11);
    cases.push_back({"the disk ends inside track 1's records", diskEnds, -1, 5,
                     d88::RunStop::kDiskEnd, {1, 0, 1, 2}});
    Disk dataPastDisk = d88test::standardDisk(2, 4, 1, 0, 0);
    dataPastDisk.diskSize = d88::kDiskHeaderSize + kTrackSpan + kRecordSpan + 100;
    dataPastDisk.trailingBytes = Bytes(4096, 0x11);
    cases.push_back({"the disk ends inside a sector's data, listed", dataPastDisk, -1, 6,
                     d88::RunStop::kDiskEnd, {1, 0, 1, 2}});
    // Without a selection nothing is listed, and the stopping place is the start of the run
    // itself: track 0, C 0, H 0, R 1.
    cases.push_back({"no disk selected", sound, -1, 0, d88::RunStop::kNoDisk, {0, 0, 0, 1},
                     false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = d88test::buildImage(c.disk);
        if (c.truncateTo >= 0) bytes.resize(std::size_t(c.truncateTo));
        OpenedImage opened(bytes, c.select ? 0 : -1);
        Bytes out(8 * kSectorSize);
        const auto account = std::make_unique<d88::RunAccount>();
        const int got =
            opened.reader.readRun({0, 0, 0, 1, 1, 8 * kSectorSize, kFour}, out.data(), *account);
        EXPECT_EQ(account->asked, 8 * kSectorSize);
        EXPECT_EQ(account->held, got);
        // Works out whether the last listed sector is the one the run stopped at. For the short
        // sector 6 are listed: (6 - 1) / 4 is track 1 and (6 - 1) % 4 + 1 is R 2, which is the
        // stopping place, so 5 were delivered. For the missing R 3 also 6 are listed, but the last
        // is R 2, so all 6 were delivered.
        const bool foundShort = c.stop != d88::RunStop::kComplete &&
                                c.stoppedAt.track >= 0 && c.sectorsListed > 0 &&
                                (c.sectorsListed - 1) / 4 == c.stoppedAt.track &&
                                (c.sectorsListed - 1) % 4 + 1 == c.stoppedAt.r;
        EXPECT_EQ(got, (c.sectorsListed - (foundShort ? 1 : 0)) * kSectorSize);
        EXPECT_EQ(account->stop, c.stop);
        EXPECT_EQ(account->stoppedAt.track, c.stoppedAt.track);
        EXPECT_EQ(account->stoppedAt.c, c.stoppedAt.c);
        EXPECT_EQ(account->stoppedAt.h, c.stoppedAt.h);
        EXPECT_EQ(account->stoppedAt.r, c.stoppedAt.r);
        EXPECT_EQ(account->readError, 0);
        ASSERT_EQ(account->sectorsRead, c.sectorsListed);
        ASSERT_EQ(account->sectorsListed(), c.sectorsListed);
        for (int i = 0; i < c.sectorsListed; ++i) {
            SCOPED_TRACE("sector " + std::to_string(i));
            const d88::RunSector& sector = account->sectors[i];
            // Turns the index in the run into a place on the disk: entry 6 is track 1, R 3. The
            // stored position is looked up in the case's own disk, which matters where a sector
            // was erased and those behind it moved up.
            const int track = i / 4;
            const int r = i % 4 + 1;
            const int position = storedAt(c.disk, track, r);
            EXPECT_EQ(sector.track, track);
            EXPECT_EQ(sector.position, position);
            EXPECT_EQ(sector.id.c, 0);
            EXPECT_EQ(sector.id.h, track);
            EXPECT_EQ(sector.id.r, r);
            EXPECT_EQ(sector.id.n, 1);
            EXPECT_EQ(sector.status, c.disk.tracks.at(track).sectors[std::size_t(position)].status);
        }
    }
}

// IDs at the ends of a byte's range: a run goes on through C, H or R of 0 and of 0xFF, as a
// copy-protected track numbers them, and each of its sectors is the one of its own ID, on to
// the next track after the range's last.
TEST(ReaderRun, RunsThroughIdsOfZeroAndOfFF) {
    struct Case {
        const char* what;
        int c, h;
        std::vector<int> numbers;  // R of each track's sectors, in run order
        d88::SectorRange range;
    };
    // The IDs do not match the physical track, which is 0 and then 1 in each case. The run
    // therefore has to search by the C and H it is given and carry those forward, and may not
    // derive them from the track number.
    const Case cases[] = {
        {"R 0 to 3", 0, 0, {0, 1, 2, 3}, {0, 3}},
        {"R 0xFE and 0xFF", 0, 0, {0xFE, 0xFF}, {0xFE, 0xFF}},
        {"H 0xFF", 0, 0xFF, {1, 2, 3, 4}, {1, 4}},
        {"H 0xFF, then C 0xFF, R 0xFF", 0xFE, 0xFF, {0xFD, 0xFE, 0xFF}, {0xFD, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Track 0 with the case's IDs, track 1 with those that follow them in a run.
        std::map<int, Track> tracks;
        int cylinder = c.c;
        int head = c.h;
        for (int t = 0; t < 2; ++t) {
            std::vector<d88test::IdNumbers> ids;
            for (const int r : c.numbers) ids.push_back({cylinder, head, r, 1});
            // Stored backwards, so that no sector is found by its place.
            std::reverse(ids.begin(), ids.end());
            Track& track = tracks[t] = d88test::trackOf(ids, kSectorSize);
            for (Sector& sector : track.sectors) {
                // The fill byte is R plus the track index, so equal R on the two tracks can be
                // told apart. For R 0xFF on track 1 the sum is 0x100 and the cast leaves 0, which
                // is why the check below masks with 0xFF.
                sector.data = filled(kSectorSize, static_cast<unsigned char>(sector.id.r + t));
            }
            int next = t;
            int r = c.numbers.back();
            // Uses the reader's own stepping rule to find the C and H for the second track,
            // starting from the last sector of this one. `next` and `r` are throwaway copies; the
            // changed `cylinder` and `head` carry over into the next round of the loop.
            d88::nextInRun(c.range, next, cylinder, head, r);
        }
        OpenedImage opened(d88test::buildImage(diskWith(tracks)), 0);
        const int count = int(c.numbers.size());
        const int total = 2 * count * kSectorSize;
        Bytes out(std::size_t(total), 0xEE);
        d88::RunAccount account;
        ASSERT_EQ(opened.reader.readRun({0, c.c, c.h, c.numbers.front(), 1, total, c.range},
                                        out.data(), account),
                  total);
        for (int i = 0; i < 2 * count; ++i) {
            const int r = c.numbers[std::size_t(i % count)];
            EXPECT_EQ(out[std::size_t(i * kSectorSize)], (r + i / count) & 0xFF) << i;
            EXPECT_EQ(account.sectors[i].id.r, r) << i;
            EXPECT_EQ(account.sectors[i].track, i / count) << i;
        }
    }
}

// Tracks outside the selected disk's table are absent, whatever lies beyond the table in the
// reader's storage: -1, 164, and 160 to 163 of the older table of 160 entries.
TEST(ReaderRun, TracksOutsideTheTableHoldNothing) {
    Disk older = d88test::standardDisk(4, 4, 1, 0, 0);
    older.shortTrackTable = true;
    struct Case {
        const char* what;
        Disk disk;
        int track;
    };
    // The first two disks hold all 164 tracks, so nothing is absent for lack of data next to the
    // table's ends. The older disk ends its table at 160 entries, which puts 160 and 163 outside
    // it although the longer table has them.
    const Case cases[] = {
        {"track -1", d88test::standardDisk(164, 4, 1, 0, 0), -1},
        {"track 164", d88test::standardDisk(164, 4, 1, 0, 0), 164},
        {"track 160 of the older table", older, 160},
        {"track 163 of the older table", older, 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedImage opened(d88test::buildImage(c.disk), 0);
        EXPECT_EQ(opened.image.trackEntryKind(c.track), d88::TrackEntry::kAbsent);
        unsigned char sector[kSectorSize];
        EXPECT_EQ(opened.reader.readSector(c.track, 0, 0, 1, 1, sector, kSectorSize), 0);
        d88::RunAccount account;
        EXPECT_EQ(opened.reader.readRun({c.track, 0, 0, 1, 1, kSectorSize, kFour}, sector,
                                        account),
                  0);
        // kNoDisk is also the stop for a track that the table does not cover, although a disk is
        // selected here. It does not by itself mean that the selection failed.
        EXPECT_EQ(account.stop, d88::RunStop::kNoDisk);
        unsigned char ids[64];
        EXPECT_EQ(opened.image.listSectorIds(c.track, ids, sizeof ids), 0);
        d88::SectorDetails records[4];
        d88::TrackWalk walk;
        EXPECT_EQ(opened.image.walkTrackRecords(c.track, records, 4, walk), 0);
        EXPECT_EQ(walk.end, d88::WalkEnd::kNoTrack);
    }
}

TEST(ReaderRun, AccountsForARunPastTheTableAndForSizeCodesWithoutSectors) {
    OpenedImage opened(d88test::buildImage(d88test::standardDisk(164, 4, 1, 0, 0)), 0);
    Bytes out(8 * kSectorSize);
    d88::RunAccount account;
    // Track 163 is C 81, H 1, and gives its four sectors, 1024 bytes. The next step leads to track
    // 164, C 82, H 0, outside the table, and that place is reported although nothing could be read
    // there.
    EXPECT_EQ(
        opened.reader.readRun({163, 81, 1, 1, 1, 8 * kSectorSize, kFour}, out.data(), account),
        4 * kSectorSize);
    EXPECT_EQ(account.stop, d88::RunStop::kNoDisk);
    EXPECT_EQ(account.stoppedAt.track, 164);
    EXPECT_EQ(account.stoppedAt.c, 82);
    EXPECT_EQ(account.stoppedAt.h, 0);
    EXPECT_EQ(account.sectorsListed(), 4);
    EXPECT_EQ(account.sectors[3].track, 163);

    // A size code without a chunk size; then a run that asks nothing, which is whole.
    EXPECT_EQ(opened.reader.readRun({0, 0, 0, 1, 24, 256, kFour}, out.data(), account), 0);
    EXPECT_EQ(account.stop, d88::RunStop::kSectorMissing);
    EXPECT_EQ(account.sectorsListed(), 0);
    EXPECT_EQ(opened.reader.readRun({0, 0, 0, 1, 1, 0, kFour}, out.data(), account), 0);
    EXPECT_EQ(account.stop, d88::RunStop::kComplete);
    EXPECT_EQ(account.asked, 0);
    EXPECT_STREQ(d88::runStopName(d88::RunStop::kSectorShort), "sector-short");
    EXPECT_STREQ(d88::runStopName(d88::RunStop::kNoDisk), "no-disk");
}

// An object made in storage full of garbage, as on the stack or the heap: state read before
// it is written then shows at once, where storage that happens to be zero would hide it.
template <typename T>
class InDirtyStorage {
public:
    template <typename... Args>
    explicit InDirtyStorage(Args&&... args) {
        // Has to come before the construction: afterwards it would overwrite the object's members.
        // Members that T's constructor leaves alone are then likely to show 0xA5 bytes.
        std::memset(storage_, 0xA5, sizeof storage_);
        object_ = new (storage_) T(std::forward<Args>(args)...);
    }
    // The storage is a plain byte array, so nothing else would run T's destructor. Without this
    // call the resources held by the object, such as an open file, would leak.
    ~InDirtyStorage() { object_->~T(); }
    // A copy would duplicate the raw bytes and the pointer, which would still point into the
    // source's storage, so one object would be destroyed twice.
    InDirtyStorage(const InDirtyStorage&) = delete;
    InDirtyStorage& operator=(const InDirtyStorage&) = delete;
    T& operator*() { return *object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    T* object_;
};

TEST(ReaderRun, PlannedRunsDeliverAndAccountExactlyAsEachAlone) {
    // Runs over shared, shuffled, short, missing and cut tracks, read planned and alone.
    Disk disk = d88test::standardDisk(12, 4, 1, 0xFACE, 0);
    disk.tracks[3].sectors[1].data.resize(100);
    disk.tracks[6].sectors.erase(disk.tracks[6].sectors.begin());
    disk.tracks[8].sectors[2].status = d88::kStatusDataCrcError;
    disk.trackEntryOverrides[9] = 0;
    Bytes bytes = d88test::buildImage(disk);
    // Tracks 4 and 5 both point at track 2's records.
    const std::int32_t entry2 = d88::readLe32(bytes.data() + d88::kTrackTableOffset + 8);
    disk.trackEntryOverrides[4] = entry2;
    disk.trackEntryOverrides[5] = entry2;
    bytes = d88test::buildImage(disk);
    // 300 bytes are more than the 256 of a sector's data, so the last sector of track 11 loses all
    // of its data. The run that starts at track 10, R 2, reaches into that track.
    bytes.resize(bytes.size() - 300);  // the last track cut by the file's end
    // The requests overlap, start in mid-track and stop for different reasons. Among them are one
    // that ends 10 bytes into a sector, one of a size code no sector has, one that asks for
    // nothing, and two with other sector ranges. The last of these starts at R 1, below its range
    // of 2 to 4.
    const d88::RunRequest list[] = {
        {0, 0, 0, 1, 1, 12 * 256, kFour}, {3, 1, 1, 1, 1, 8 * 256, kFour},
        {2, 1, 0, 3, 1, 5 * 256, kFour},  {4, 2, 0, 1, 1, 8 * 256, kFour},
        {6, 3, 0, 1, 1, 4 * 256, kFour},  {8, 4, 0, 1, 1, 16 * 256, kFour},
        {10, 5, 0, 2, 1, 8 * 256, kFour}, {1, 0, 1, 2, 1, 3 * 256 + 10, kFour},
        {0, 0, 0, 1, 0, 512, kFour},      {0, 0, 0, 1, 1, 0, kFour},
        {3, 1, 1, 1, 1, 8 * 256, {1, 2}}, {2, 1, 0, 1, 1, 12 * 256, {2, 4}},
    };
    // In another order than the table's, and one twice.
    std::vector<d88::RunRequest> runs;
    // Run 5 stands at both ends of the list, so the same sectors are wanted twice by separate
    // requests, and each needs its own delivery and account.
    for (int i : {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 5}) runs.push_back(list[i]);
    // On the heap: a reader's window and plan are large for a stack. The planned one in
    // storage full of garbage, as a library user's reader may be: a plan that counted on from
    // what the storage held before would read out of bounds.
    const auto plannedImage = std::make_unique<InDirtyStorage<OpenedImage>>(bytes, 0);
    const auto aloneImage = std::make_unique<OpenedImage>(bytes, 0);
    OpenedImage& planned = **plannedImage;
    OpenedImage& alone = *aloneImage;
    const auto expectAsAlone = [&alone](const std::vector<d88::RunRequest>& read,
                                       const std::vector<Bytes>& delivered,
                                       const std::vector<d88::RunAccount>& accounts) {
        const auto ofOne = std::make_unique<d88::RunAccount>();
        for (std::size_t i = 0; i < read.size(); ++i) {
            const d88::RunRequest& run = read[i];
            SCOPED_TRACE("run " + std::to_string(i));
            // Filled with 0xEE like the planned buffer, so the comparison also covers the part of
            // a stopped run that was never written.
            Bytes b(std::size_t(run.total), 0xEE);
            EXPECT_EQ(accounts[i].held, alone.reader.readRun(run, b.data(), *ofOne));
            EXPECT_EQ(delivered[i], b);
            const d88::RunAccount& ofPlan = accounts[i];
            EXPECT_EQ(ofPlan.asked, ofOne->asked);
            EXPECT_EQ(ofPlan.held, ofOne->held);
            EXPECT_EQ(ofPlan.stop, ofOne->stop);
            EXPECT_EQ(ofPlan.stoppedAt.track, ofOne->stoppedAt.track);
            EXPECT_EQ(ofPlan.stoppedAt.r, ofOne->stoppedAt.r);
            // The loop below indexes both accounts by the planned one's length, so the two counts
            // have to be equal first. A failed ASSERT leaves this lambda and not the whole test,
            // and the runs after it in the list are then not compared.
            ASSERT_EQ(ofPlan.sectorsRead, ofOne->sectorsRead);
            for (int k = 0; k < ofPlan.sectorsListed(); ++k) {
                EXPECT_EQ(ofPlan.sectors[k].track, ofOne->sectors[k].track) << k;
                EXPECT_EQ(ofPlan.sectors[k].position, ofOne->sectors[k].position) << k;
                EXPECT_EQ(ofPlan.sectors[k].id.r, ofOne->sectors[k].id.r) << k;
                EXPECT_EQ(ofPlan.sectors[k].status, ofOne->sectors[k].status) << k;
            }
        }
    };
    // Read together, each delivers what it would alone; so do more runs than one pass holds.
    std::vector<d88::RunRequest> many;
    // Repeats the 13 requests until there is one more than kMaxPlannedRuns, the smallest number
    // that cannot be handled in a single pass.
    for (int k = 0; many.size() <= std::size_t(d88::kMaxPlannedRuns); ++k) {
        many.push_back(runs[std::size_t(k) % runs.size()]);
    }
    // Both lists go through the same planned reader, so the second starts with whatever the first
    // left behind in it, while the reference reads go through a reader that never plans.
    for (const std::vector<d88::RunRequest>* read : {&runs, &many}) {
        SCOPED_TRACE(read->size());
        std::vector<d88::RunAccount> accounts(read->size());
        std::vector<Bytes> delivered(read->size());
        // One buffer serves all the runs in turn, so it has to hold the longest of them, the 16
        // sectors of run 5.
        Bytes buffer(16 * 256, 0xEE);
        // The callback gets the run's index in the list, and the buffer holds that run's bytes at
        // that moment. They have to be copied out there, because the next run is delivered into
        // the same memory. Storing them by index keeps the check independent of the order in which
        // runs are delivered.
        planned.reader.readRuns(read->data(), int(read->size()), buffer.data(), accounts.data(),
                                [&](int i) {
                                    const int total = (*read)[std::size_t(i)].total;
                                    delivered[std::size_t(i)].assign(buffer.begin(),
                                                                     buffer.begin() + total);
                                    // Bytes a later run does not write must not look like its.
                                    std::fill(buffer.begin(), buffer.end(), 0xEE);
                                });
        expectAsAlone(*read, delivered, accounts);
    }
}

}  // namespace
