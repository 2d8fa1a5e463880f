// One row cut in process through the driver's own cutFile, for what the cut table never asks:
// a row whose first bytes are read and dropped; and the cut's account of a file that holds
// one byte value only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "cut/CutAccount.h"
#include "driver/Varnop.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;

// Works in `folder` for its lifetime: cutFile writes into the current folder.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(std::filesystem::u8path(folder));
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

TEST(CutFile, OnlySectorsWhoseBytesAreInTheFileWarn) {
    d88test::Disk disk = d88test::standardDisk(6, 16, 1, 0);
    for (d88test::Sector& sector : disk.tracks[4].sectors) {
        if (sector.id.r == 1) sector.status = d88::kStatusDataCrcError;
        if (sector.id.r == 2) sector.status = d88::kStatusIdCrcError;
    }
    testsupport::OpenedImage opened(d88test::buildImage(disk), 0);
    const std::string sector1 = "varnop: OUT: track 4 sector 1 is marked in the image as a data "
                                "CRC error\n";
    const std::string sector2 = "varnop: OUT: track 4 sector 2 is marked in the image as an ID "
                                "CRC error\n";
    struct Case {
        int skip;
        int length;
        std::string warnings;
    };
    const Case cases[] = {
        {0, 512, sector1 + sector2},
        {255, 257, sector1 + sector2},  // the last byte of sector 1 is the file's first
        {256, 256, sector2},
        {512, 256, ""},
    };
    const Bytes run = d88test::expectedRun(0, 4, 16, 256, 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE("skip " + std::to_string(c.skip));
        testsupport::ScratchDir folder;
        bool written = false;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            InFolder in(folder.path());
            written = driver::cutFile(opened.reader, "OUT", 4, 0, c.skip, c.length);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "cutting ... OUT\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warnings);
        EXPECT_TRUE(written);
        EXPECT_EQ(testsupport::readFile(folder.file("OUT")),
                  std::string(run.begin() + c.skip, run.begin() + c.skip + c.length));
    }

    // A marked sector that holds less than a whole one ends the run: none of its bytes is in
    // the file, and it does not warn.
    for (d88test::Sector& sector : disk.tracks[4].sectors) {
        if (sector.id.r == 3) {
            sector.status = d88::kStatusNoDataMark;
            sector.data.resize(100);
        }
    }
    testsupport::OpenedImage shortRun(d88test::buildImage(disk), 0);
    testsupport::ScratchDir folder;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        InFolder in(folder.path());
        EXPECT_TRUE(driver::cutFile(shortRun.reader, "OUT", 4, 0, 0, 1024));
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              sector1 + sector2 + "varnop: OUT: only 512 of 1024 bytes found in the image\n");
}

// The filler byte of each row: one value throughout the bytes the image held, whichever value,
// and nothing once a single byte differs or nothing is held.
TEST(CutAccount, AFileOfOneByteValueIsFiller) {
    d88test::Disk disk = d88test::standardDisk(60, 16, 1, 0);
    const auto fill = [&disk](int track, unsigned char value) {
        for (d88test::Sector& sector : disk.tracks[std::size_t(track)].sectors) {
            sector.data.assign(sector.data.size(), value);
        }
    };
    const auto sectorOf = [&disk](int track, int r) -> d88test::Sector& {
        for (d88test::Sector& sector : disk.tracks[std::size_t(track)].sectors) {
            if (sector.id.r == r) return sector;
        }
        return disk.tracks[std::size_t(track)].sectors[0];
    };
    fill(4, 0xE5);  // DRIVER, both of its tracks
    fill(5, 0xE5);
    fill(35, 0x00);  // MUS00
    disk.tracks[36].sectors.clear();  // MUS01: nothing held
    fill(38, 0xE5);  // MUS02, but for its last byte
    sectorOf(38, 16).data.back() = 0xE4;
    fill(39, 0xFF);  // MUS03, but for its first byte
    sectorOf(39, 1).data.front() = 0x00;
    fill(40, 0x41);  // PCM00: any value
    // PCM01: sector 9 missing, the eight before it 0xE5; the buffer past them still holds
    // PCM00's 0x41 bytes, which are not the file's.
    fill(41, 0xE5);
    auto& track41 = disk.tracks[41].sectors;
    track41.erase(std::find_if(track41.begin(), track41.end(),
                               [](const d88test::Sector& s) { return s.id.r == 9; }));
    testsupport::OpenedImage opened(d88test::buildImage(disk), 0);
    static unsigned char buffer[cut::kCutBufferSize];
    static cut::CutAccounts accounts;
    cut::accountCut(opened.reader, buffer, accounts);
    const struct {
        int row;
        int filler;
    } cases[] = {
        {0, 0xE5}, {1, 0x00}, {2, cut::kNoFiller}, {3, cut::kNoFiller},
        {4, cut::kNoFiller}, {5, cut::kNoFiller},  // MUS04: the builder's own data
        {6, 0x41}, {7, 0xE5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cut::cutTable[c.row].name);
        EXPECT_EQ(accounts.filler[c.row], c.filler);
    }
    EXPECT_EQ(cut::heldBytes(cut::cutTable[7], accounts.rows[7]), 8 * 256);

    // The bytes a row skips are not the file's.
    const cut::CutEntry skipping = {"OUT", 4, 0, 1, 511};
    d88::RunAccount account;
    account.asked = account.held = 512;
    unsigned char run[512];
    std::fill(std::begin(run), std::end(run), 0xE5);
    run[0] = 0x00;
    EXPECT_EQ(cut::fillerByte(skipping, account, run), 0xE5);
    account.stop = d88::RunStop::kReadError;
    EXPECT_EQ(cut::fillerByte(skipping, account, run), cut::kNoFiller);
}

}  // namespace
