// varnop end to end: the built program run in a fresh folder, its files and messages compared
// byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runProgram;
using testsupport::ScratchDir;

const std::string kUsage = "Usage: varnop [d88file]\n";
const std::string kOpenFailure =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";

struct Row {
    const char* name;
    int track;
    int length;
};
// The files in the order varnop cuts them.
const Row kRows[] = {
    {"DRIVER", 4, 8192}, {"MUS00", 35, 4096}, {"MUS01", 36, 8192}, {"MUS02", 38, 4096},
    {"MUS03", 39, 4096}, {"MUS04", 55, 8192}, {"PCM00", 40, 4096}, {"PCM01", 41, 4096},
    {"PCM02", 42, 4096}, {"PCM03", 43, 8192}, {"PCM04", 45, 4096}, {"PCM05", 46, 8192},
    {"PCM06", 48, 8192}, {"PCM07", 50, 8192}, {"PCM08", 52, 8192},
};

std::string allProgressLines() {
    std::string lines;
    for (const Row& row : kRows) lines += std::string("cutting ... ") + row.name + "\n";
    return lines;
}

std::vector<std::string> allNames() {
    std::vector<std::string> names;
    for (const Row& row : kRows) names.push_back(row.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string expectedFile(const Row& row) {
    return asString(d88test::expectedRun(0, row.track, 16, 256, row.length));
}

// A well-formed two-sided disk, every track's sectors stored in a scrambled order.
Bytes shuffledDisk() { return d88test::buildImage(d88test::standardDisk(160, 16, 1, 0xA5A5u)); }

class VarnopRun : public ::testing::Test {
protected:
    testsupport::RunResult run(const std::vector<std::string>& args, long fileSizeLimit = -1) {
        RunOptions options;
        options.workDir = work.path();
        options.fileSizeLimit = fileSizeLimit;
        return runProgram(VARNOP_PROGRAM, args, options);
    }
    std::string writeImage(const Bytes& bytes) {
        const std::string path = images.file("image.d88");
        EXPECT_TRUE(d88test::writeFile(path, bytes));
        return path;
    }

    ScratchDir images;
    ScratchDir work;
};

TEST_F(VarnopRun, CommandLineAndOpenErrorsPrintTheirMessageAndCreateNothing) {
    const std::string image = writeImage(shuffledDisk());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const std::string& message;
    };
    const Case cases[] = {
        {"no argument", {}, kUsage},
        {"two arguments", {image, image}, kUsage},
        {"a path that does not exist", {images.file("missing.d88")}, kOpenFailure},
        {"a path that names a folder", {images.path()}, kOpenFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run(c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(work.entries().empty());
    }
}

TEST_F(VarnopRun, CutsTheFifteenFilesInSectorOrderAndReplacesOldOnes) {
    const std::string image = writeImage(shuffledDisk());
    // Old files of the same names, one longer than its replacement.
    ASSERT_TRUE(d88test::writeFile(work.file("MUS00"), Bytes(10000, 0x77)));
    ASSERT_TRUE(d88test::writeFile(work.file("PCM08"), Bytes(3, 0x77)));

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(work.entries(), allNames()) << "exactly the fifteen files, no temporary left";
    const mode_t mask = umask(0);
    umask(mask);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row));
        struct stat status {};
        ASSERT_EQ(stat(work.file(row.name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the permissions of a plain create";
    }
}

TEST_F(VarnopRun, AnImageWithoutADiskStillCutsFifteenFilesOfZerosAndSaysSo) {
    const std::string image = writeImage(Bytes(687, 0x41));
    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, allProgressLines());
    std::string warnings;
    for (const Row& row : kRows) {
        warnings += std::string("varnop: ") + row.name + ": only 0 of " +
                    std::to_string(row.length) + " bytes found in the image\n";
        EXPECT_EQ(readFile(work.file(row.name)), std::string(row.length, '\0')) << row.name;
    }
    EXPECT_EQ(result.err, warnings);
}

TEST_F(VarnopRun, BytesMissingFromARunAreZerosNotAnEarlierFilesData) {
    // MUS04 reads tracks 55 and 56; without track 56 its second half would otherwise show the
    // second half of MUS01, cut earlier into the same buffer.
    d88test::Disk disk = d88test::standardDisk(160, 16, 1, 0x1234u);
    disk.tracks.erase(56);
    const std::string image = writeImage(d88test::buildImage(disk));

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, "varnop: MUS04: only 4096 of 8192 bytes found in the image\n");
    const std::string mus04 = readFile(work.file("MUS04"));
    ASSERT_EQ(mus04.size(), 8192u);
    EXPECT_EQ(mus04.substr(0, 4096), asString(d88test::expectedRun(0, 55, 16, 256, 4096)));
    EXPECT_EQ(mus04.substr(4096), std::string(4096, '\0'));
}

TEST_F(VarnopRun, AnOutputNameTakenByAFolderFailsThatFileOnly) {
    const std::string image = writeImage(shuffledDisk());
    ASSERT_EQ(mkdir(work.file("MUS02").c_str(), 0755), 0);

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, std::string("varnop: MUS02: ") + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(work.entries(), allNames()) << "the folder stays and no temporary is left";
    for (const Row& row : kRows) {
        if (std::string(row.name) == "MUS02") continue;
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
    }
}

TEST_F(VarnopRun, AWriteThatFailsPartWayLeavesTheEarlierFileIntact) {
    const std::string image = writeImage(shuffledDisk());
    const std::string old = "an earlier DRIVER";
    ASSERT_TRUE(d88test::writeFile(work.file("DRIVER"), Bytes(old.begin(), old.end())));

    // Room for the 4096-byte files, not for the 8192-byte ones.
    const auto result = run({image}, 6000);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    std::string errors;
    for (const Row& row : kRows) {
        if (row.length == 8192) {
            errors += std::string("varnop: ") + row.name + ": " + std::strerror(EFBIG) + "\n";
        } else {
            EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
        }
    }
    EXPECT_EQ(result.err, errors);
    EXPECT_EQ(readFile(work.file("DRIVER")), old);
    std::vector<std::string> expectedEntries = {"DRIVER"};
    for (const Row& row : kRows) {
        if (row.length == 4096) expectedEntries.push_back(row.name);
    }
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(work.entries(), expectedEntries) << "no temporary file is left";
}

TEST_F(VarnopRun, WarnsOfSectorsMarkedAsErrorsAndCutsThemUnchanged) {
    d88test::Disk disk = d88test::standardDisk(160, 16, 1, 0xA5A5u);
    // Sets the status byte (and density) of sector r of `track`, wherever it is stored.
    auto mark = [&disk](int track, int r, unsigned char status, unsigned char density = 0) {
        for (d88test::Sector& sector : disk.tracks[track].sectors) {
            if (sector.id.r != r) continue;
            sector.status = status;
            sector.density = density;
        }
    };
    mark(4, 3, d88::kStatusDataCrcError);
    mark(5, 16, d88::kStatusIdCrcError | 0x01);
    mark(55, 1, d88::kStatusNoAddressMark);
    mark(56, 2, d88::kStatusNoDataMark);
    mark(40, 1, d88::kStatusDeletedData, d88::kSingleDensity);  // facts, no warning
    mark(41, 5, 0x30);                                         // not an error status
    mark(60, 1, d88::kStatusDataCrcError);                     // no file is cut from it
    const std::string image = writeImage(d88test::buildImage(disk));

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err,
              "varnop: DRIVER: track 4 sector 3 is marked in the image as a data CRC error\n"
              "varnop: DRIVER: track 5 sector 16 is marked in the image as an ID CRC error\n"
              "varnop: MUS04: track 55 sector 1 is marked in the image as no address mark\n"
              "varnop: MUS04: track 56 sector 2 is marked in the image as no data mark\n");
    for (const Row& row : kRows) {
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
    }
}

}  // namespace
