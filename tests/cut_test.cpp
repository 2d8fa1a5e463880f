// One row cut in process through the driver's own cutFile, for what the cut table never asks:
// a row whose first bytes are read and dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
