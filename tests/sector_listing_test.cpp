// The inspection side of the reader: listing a track's sector IDs in stored order, and the
// disk count, media type and name of the selected disk, on sound and damaged images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/D88Image.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"

namespace {

using d88::D88Image;
using d88test::Bytes;
using d88test::Disk;
using d88test::Sector;
using d88test::Track;
using testsupport::ImageFile;
using testsupport::OpenedImage;

constexpr int kEntrySize = 4;
constexpr unsigned char kUntouched = 0xEE;

// The IDs of `sectors` in stored order, four bytes each, as listSectorIds writes them.
Bytes idsOf(const std::vector<Sector>& sectors, std::size_t count) {
    Bytes ids;
    for (std::size_t i = 0; i < count && i < sectors.size(); ++i) {
        const d88::SectorId& id = sectors[i].id;
        ids.insert(ids.end(), {id.c, id.h, id.r, id.n});
    }
    return ids;
}

// Lists `track` into a buffer of `len` bytes (plus guard bytes) and checks that nothing was
// written beyond what the result says; returns the bytes listed.
Bytes listIds(D88Image& image, int track, int len) {
    const int room = len > 0 ? len : 0;
    Bytes out(static_cast<std::size_t>(room) + 8, kUntouched);
    const int written = image.listSectorIds(track, out.data(), len);
    EXPECT_EQ(written % kEntrySize, 0);
    EXPECT_LE(written, room);
    if (written < 0 || written > room) return {};
    for (std::size_t i = static_cast<std::size_t>(written); i < out.size(); ++i) {
        EXPECT_EQ(out[i], kUntouched) << "byte " << i << " written beyond the listing";
    }
    return Bytes(out.begin(), out.begin() + written);
}

// Sectors of size code 0 with small data, so that tracks of many records stay small.
constexpr int kSmallData = 24;

TEST(InspectList, ListsIdsInStoredOrderAsFarAsTheBufferAndTheTrackGo) {
    // Track 0: 16 sectors stored scrambled. Track 1: 20 records that all carry a sector count
    // of 0. Track 5: 5 sectors, the last track in the file, cut inside its third record.
    // Track 7 points beyond the disk's end, track 9 before its start.
    Disk disk = d88test::standardDisk(1, 16, 1, 0xC0FFEEu);
    Track zeroCount = d88test::trackOf(
        1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0, kSmallData);
    for (Sector& sector : zeroCount.sectors) sector.sectorCount = 0;
    disk.tracks[1] = zeroCount;
    disk.tracks[5] = d88test::trackOf(5, {5, 4, 3, 2, 1}, 0, kSmallData);
    disk.trackEntryOverrides[7] = 0x7FFFFFFF;
    disk.trackEntryOverrides[9] = -16;
    Bytes bytes = d88test::buildImage(disk);
    const std::size_t recordAndData = d88::kSectorRecordSize + kSmallData;
    const std::size_t trackFiveStart = bytes.size() - 5 * recordAndData;
    bytes.resize(trackFiveStart + 2 * recordAndData + 10);
    const std::vector<Sector>& scrambled = disk.tracks[0].sectors;
    ASSERT_NE(scrambled[0].id.r, 1) << "the fixture must store sectors out of order";

    OpenedImage opened(bytes, 0);
    D88Image& image = opened.image;

    struct Case {
        const char* what;
        int track;
        int len;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"whole track, exact buffer", 0, 64, idsOf(scrambled, 16)},
        {"whole track, larger buffer", 0, 200, idsOf(scrambled, 16)},
        {"buffer too small for the track", 0, 20, idsOf(scrambled, 5)},
        {"len not a multiple of 4", 0, 22, idsOf(scrambled, 5)},
        {"len of one entry", 0, 4, idsOf(scrambled, 1)},
        {"len below one entry", 0, 3, {}},
        {"len 0", 0, 0, {}},
        {"negative len", 0, -4, {}},
        {"sector count 0 fills the whole buffer", 1, 40, idsOf(zeroCount.sectors, 10)},
        {"truncated track: the cut record is not listed", 5, 64,
         idsOf(disk.tracks[5].sectors, 2)},
        {"absent track", 2, 64, {}},
        {"entry beyond the disk", 7, 64, {}},
        {"entry before the disk", 9, 64, {}},
        {"track -1", -1, 64, {}},
        {"track 164", d88::kTrackCount, 64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listIds(image, c.track, c.len), c.expected);
    }
}

TEST(InspectDisk, NameMediaTypeAndCountFollowTheSelection) {
    struct NameCase {
        const char* what;
        std::string stored;
        std::string expected;
    };
    const std::vector<NameCase> names = {
        {"16 bytes and no zero", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {"a zero ends the name early", std::string("AB\0CDEFGH", 9), "AB"},
        {"empty", "", ""},
        {"bytes above 0x7F are kept", "\x83\x5C\x83\x74\x1B", "\x83\x5C\x83\x74\x1B"},
    };
    std::vector<Disk> disks;
    for (std::size_t k = 0; k < names.size(); ++k) {
        Disk disk = d88test::standardDisk(2, 4, 1, 0, static_cast<int>(k));
        disk.name = names[k].stored;
        disk.mediaType = static_cast<unsigned char>(0x20 * k + 0x0F);
        disks.push_back(disk);
    }
    disks[3].mediaType = 0xFF;
    ImageFile file(d88test::buildImage(disks));

    D88Image image;
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    ASSERT_TRUE(image.open(file.path()));
    EXPECT_EQ(image.diskCount(), 4);
    EXPECT_EQ(image.mediaType(), -1) << "nothing is selected yet";
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k].what);
        ASSERT_TRUE(image.selectDisk(static_cast<int>(k)));
        EXPECT_EQ(std::string(image.diskName()), names[k].expected);
        EXPECT_EQ(image.mediaType(), disks[k].mediaType);
        EXPECT_EQ(listIds(image, 1, 64), idsOf(disks[k].tracks[1].sectors, 4))
            << "the listing reads the selected disk";
    }

    const char* storage = image.diskName();
    EXPECT_FALSE(image.selectDisk(4));
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(image.diskName(), storage) << "the name is the object's own storage";
    EXPECT_EQ(listIds(image, 1, 64), Bytes{});

    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_TRUE(image.close());
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(listIds(image, 1, 64), Bytes{});
}

TEST(InspectDisk, ANewScanStartsWithNothingSelected) {
    OpenedImage one(d88test::buildImage(d88test::standardDisk(4, 16, 1, 0, 0)), 0);
    const ImageFile two(d88test::buildImage(d88test::standardDisk(4, 16, 1, 0, 1)));
    D88Image& image = one.image;
    ASSERT_TRUE(image.open(two.path()));

    // The first file's track table must not be used to read the second file.
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(listIds(image, 1, 64), Bytes{});
    unsigned char sector[256];
    EXPECT_EQ(one.reader.readSector(1, 0, 1, 1, 1, sector, 256), 0);
}

}  // namespace
