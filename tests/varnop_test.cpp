// varnop end to end: the built program run in a fresh folder, its files and messages compared
// byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/ReadFault.h"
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
        // --help and --version count only alone: beside anything else, a wrong count.
        {"--help and an image", {"--help", image}, kUsage},
        {"an image and --version", {image, "--version"}, kUsage},
        {"--version --help", {"--version", "--help"}, kUsage},
        {"another option, which is a path", {"-h"}, kOpenFailure},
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

TEST_F(VarnopRun, HelpAndVersionCountOnlyAsTheSoleArgument) {
    const std::string image = writeImage(shuffledDisk());
    std::vector<std::string> helpOptions = {"--help"};
    if (testsupport::platformHelpOption() != nullptr) {
        helpOptions.push_back(testsupport::platformHelpOption());
    }
    for (const std::string& option : helpOptions) {
        SCOPED_TRACE(option);
        const auto help = run({option});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(kUsage, 0), 0u) << help.out;
        EXPECT_GT(help.out.size(), kUsage.size() + 40) << "a few lines on what varnop does";
        // It names the help options this platform takes, and no other.
        if (testsupport::platformHelpOption() != nullptr) {
            EXPECT_NE(help.out.find("  varnop --help | /?  shows this\n"), std::string::npos)
                << help.out;
        } else {
            EXPECT_NE(help.out.find("  varnop --help       shows this\n"), std::string::npos)
                << help.out;
            EXPECT_EQ(help.out.find("/?"), std::string::npos) << help.out;
        }
        EXPECT_TRUE(work.entries().empty());
    }
    const auto version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "varnop " VARNOP_VERSION "\n");
    EXPECT_EQ(version.err, "");

    // An image of that name is still reached by a path that says it is one.
    std::filesystem::copy_file(std::filesystem::u8path(image),
                               std::filesystem::u8path(work.file("--help")));
    const auto cut = run({"./--help"});
    EXPECT_EQ(cut.exitStatus, 0);
    EXPECT_EQ(cut.out, allProgressLines());
    EXPECT_EQ(readFile(work.file("DRIVER")), expectedFile(kRows[0]));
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

TEST_F(VarnopRun, AnImagePathLongerThanWindowsLegacyLimitIsOpened) {
    // Past 260 characters, which Windows refuses unless the path is opened in its long form.
    const std::string ascii = writeImage(shuffledDisk());
    std::filesystem::path folder = std::filesystem::u8path(images.path());
    for (int i = 0; i < 4; ++i) folder /= std::string(80, char('a' + i));
    std::filesystem::create_directories(folder);
    const std::filesystem::path image = folder / "image.d88";
    std::filesystem::rename(std::filesystem::u8path(ascii), image);
    ASSERT_GT(image.u8string().size(), 330u);

    const auto result = run({image.u8string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(work.entries(), allNames());
    EXPECT_EQ(readFile(work.file("DRIVER")), expectedFile(kRows[0]));
}

TEST_F(VarnopRun, AnImagePathInJapaneseIsOpenedByThatName) {
    // Characters outside most code pages: on Windows the name must travel as UTF-16. The
    // helper passes arguments in UTF-8, and std::filesystem takes the name as such.
    const std::string ascii = writeImage(shuffledDisk());
    const std::string japanese = images.file(u8"\u30c7\u30a3\u30b9\u30af\u753b\u50cf.d88");
    std::filesystem::rename(std::filesystem::u8path(ascii), std::filesystem::u8path(japanese));

    const auto result = run({japanese});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(work.entries(), allNames());
    EXPECT_EQ(readFile(work.file("DRIVER")), expectedFile(kRows[0]));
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
    ASSERT_TRUE(std::filesystem::create_directory(work.file("MUS02")));

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, "varnop: MUS02: is a folder; not replaced\n");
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
    RunOptions limited;
    limited.fileSizeLimit = 6000;
    if (const char* reason = testsupport::unsupportedReason(limited)) GTEST_SKIP() << reason;
    const auto result = run({image}, limited.fileSizeLimit);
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

TEST_F(VarnopRun, TakenTemporaryNamesArePassedOverAndLeftAlone) {
    // A temporary left by a killed run, and a symbolic link where a temporary would go: neither
    // may block its file, and neither is opened, followed or removed.
    const std::string image = writeImage(shuffledDisk());
    const std::string stale = "half of an old DRIVER";
    ASSERT_TRUE(d88test::writeFile(work.file(".DRIVER.0.tmp"), Bytes(stale.begin(), stale.end())));
    const std::string target = images.file("elsewhere");
    ASSERT_TRUE(d88test::writeFile(target, Bytes(5, 0x55)));
    testsupport::CasesNotHere notHere;
    const bool linked = !notHere.note(
        "a symbolic link", testsupport::makeSymbolicLink(target, work.file(".MUS00.0.tmp")));

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    for (const Row& row : kRows) EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row));
    std::vector<std::string> expectedEntries = allNames();
    expectedEntries.insert(expectedEntries.begin(), ".DRIVER.0.tmp");
    if (linked) expectedEntries.insert(expectedEntries.begin() + 1, ".MUS00.0.tmp");
    EXPECT_EQ(work.entries(), expectedEntries);
    EXPECT_EQ(readFile(work.file(".DRIVER.0.tmp")), stale);
    EXPECT_EQ(readFile(target), std::string(5, 0x55));
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST_F(VarnopRun, TwoRunsAtOnceInOneFolderBothWriteWholeFiles) {
    const std::string image = writeImage(shuffledDisk());
    RunOptions options;
    options.workDir = work.path();
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        testsupport::StartedProgram first(VARNOP_PROGRAM, {image}, options);
        testsupport::StartedProgram second(VARNOP_PROGRAM, {image}, options);
        for (const auto& result : {first.finish(), second.finish()}) {
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.err, "");
        }
        ASSERT_EQ(work.entries(), allNames()) << "no temporary is left";
        for (const Row& row : kRows) ASSERT_EQ(readFile(work.file(row.name)), expectedFile(row));
    }
}

TEST_F(VarnopRun, AnImageThatCannotBeReadByPositionIsRefusedAndChangesNothing) {
    // Read as a stream, such an image would look empty and turn every file into zeros.
    const Bytes disk = shuffledDisk();
    const std::string fifo = images.file("fifo.d88");
    const char* noFifo = testsupport::makeFifo(fifo);
    std::string standardInput;
    const char* noStandardInput = testsupport::standardInputPath(standardInput);
    const std::string earlier = "an earlier DRIVER";
    ASSERT_TRUE(d88test::writeFile(work.file("DRIVER"), Bytes(earlier.begin(), earlier.end())));

    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> stdinBytes;
        const char* notPossible;
    };
    const Case cases[] = {
        {"a pipe", standardInput, asString(disk), noStandardInput},
        {"a FIFO", fifo, std::nullopt, noFifo},
        {"a character device", testsupport::characterDevicePath(), std::nullopt, nullptr},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (notHere.note(c.what, c.notPossible)) continue;
        RunOptions options;
        options.workDir = work.path();
        options.stdinBytes = c.stdinBytes;
        const auto result = runProgram(VARNOP_PROGRAM, {c.path}, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kOpenFailure);
        EXPECT_EQ(work.entries(), std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(readFile(work.file("DRIVER")), earlier);
    }

    // A symbolic link to an image is the image.
    const std::string image = writeImage(disk);
    if (!notHere.note("a symbolic link",
                      testsupport::makeSymbolicLink(image, images.file("link.d88")))) {
        const auto result = run({images.file("link.d88")});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(readFile(work.file("DRIVER")), expectedFile(kRows[0]));
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST_F(VarnopRun, StandardOutputFaultsChangeNeitherTheFilesNorTheStatus) {
    // Track 56 is missing, so MUS04 also warns on standard error.
    d88test::Disk disk = d88test::standardDisk(160, 16, 1, 0x77u);
    disk.tracks.erase(56);
    const std::string image = writeImage(d88test::buildImage(disk));
    struct Case {
        const char* what;
        testsupport::Stdout stdoutTo;
        bool stdinClosed;
    };
    const Case cases[] = {
        {"a pipe nobody reads", testsupport::Stdout::brokenPipe, false},
        {"a full device", testsupport::Stdout::deviceFull, false},
        {"closed", testsupport::Stdout::closed, false},
        // Then the image takes the lowest number and the first output file the next: the
        // progress lines must not end up in a file.
        {"closed, and standard input too", testsupport::Stdout::closed, true},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir folder;
        RunOptions options;
        options.workDir = folder.path();
        options.stdoutTo = c.stdoutTo;
        options.stdinClosed = c.stdinClosed;
        if (notHere.note(c.what, testsupport::unsupportedReason(options))) continue;
        const auto result = runProgram(VARNOP_PROGRAM, {image}, options);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "varnop: MUS04: only 4096 of 8192 bytes found in the image\n");
        EXPECT_EQ(folder.entries(), allNames());
        for (const Row& row : kRows) {
            const std::string expected =
                std::string(row.name) == "MUS04"
                    ? asString(d88test::expectedRun(0, 55, 16, 256, 4096)) + std::string(4096, '\0')
                    : expectedFile(row);
            EXPECT_EQ(readFile(folder.file(row.name)), expected) << row.name;
        }
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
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
    mark(5, 1, d88::kStatusNoDataMark);  // DRIVER's 17th sector, where MUS00's run ends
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
              "varnop: DRIVER: track 5 sector 1 is marked in the image as no data mark\n"
              "varnop: DRIVER: track 5 sector 16 is marked in the image as an ID CRC error\n"
              "varnop: MUS04: track 55 sector 1 is marked in the image as no address mark\n"
              "varnop: MUS04: track 56 sector 2 is marked in the image as no data mark\n");
    for (const Row& row : kRows) {
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
    }
}


// Where the data of track `track` of shuffledDisk() starts: after the header and the tracks
// before it, each 16 records of 16 + 256 bytes.
std::int64_t trackStart(int track) { return 688 + std::int64_t(track) * 16 * (16 + 256); }

TEST_F(VarnopRun, AReadErrorIsNotTheEndOfTheImage) {
    // Read as the end of the file, a failing read turned good files into zeros. The image's
    // size taken for 0 read it as empty; its identity not known, no output name was told from
    // it, and the image could be replaced by its own cut.
    const std::string image = writeImage(shuffledDisk());
    const std::string earlier = "an earlier DRIVER";
    struct Case {
        const char* what;
        testsupport::ReadFault fault;
        bool opens;
        int fstatOfImage = 0;  // this fstat of the image fails instead of a read
    };
    const Case cases[] = {
        // The scan's first read; then disk 0's header again, in selectDisk.
        {"the scan", {0, 1}, false},
        {"the header", {0, 2}, true},
        // The fstats at open: is it a regular file, which file is it, how large is it.
        {"the image's identity", {}, true, 2},
        {"the image's size", {}, false, 3},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir folder;
        ASSERT_TRUE(
            d88test::writeFile(folder.file("DRIVER"), Bytes(earlier.begin(), earlier.end())));
        RunOptions options;
        options.workDir = folder.path();
        const std::string fired = images.file("fired");
        if (notHere.note(c.what, c.fstatOfImage != 0
                                     ? addFstatFault(options, "image.d88", c.fstatOfImage, fired)
                                     : addReadFault(options, c.fault, fired))) {
            continue;
        }
        const auto result = runProgram(VARNOP_PROGRAM, {image}, options);
        EXPECT_TRUE(std::filesystem::exists(images.file("fired")));
        std::filesystem::remove(images.file("fired"));
        EXPECT_EQ(result.exitStatus, 1);
        if (c.opens) {
            std::string messages;
            for (const Row& row : kRows) {
                messages += std::string("varnop: ") + row.name +
                            ": cannot read the image: " + std::strerror(EIO) + "\n";
            }
            EXPECT_EQ(result.out, allProgressLines());
            EXPECT_EQ(result.err, messages);
        } else {
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, kOpenFailure);
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(readFile(folder.file("DRIVER")), earlier);
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST_F(VarnopRun, AReadErrorInARunLeavesThatFileAndCutsTheOthers) {
    const std::string image = writeImage(shuffledDisk());
    for (const Row& row : kRows) {
        const std::string old = std::string("old ") + row.name;
        ASSERT_TRUE(d88test::writeFile(work.file(row.name), Bytes(old.begin(), old.end())));
    }
    RunOptions options;
    options.workDir = work.path();
    // Inside MUS03's track, which no read of the scan or of DRIVER reaches: the row whose read
    // meets the error is the first one whose run takes the file that far.
    if (const char* reason =
            addReadFault(options, {trackStart(39) + 2000, 1}, images.file("fired"))) {
        GTEST_SKIP() << reason;
    }
    const auto result = runProgram(VARNOP_PROGRAM, {image}, options);
    EXPECT_TRUE(std::filesystem::exists(images.file("fired")));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    int failed = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string message = std::string("varnop: ") + row.name +
                                    ": cannot read the image: " + std::strerror(EIO) + "\n";
        if (result.err == message) {
            ++failed;
            EXPECT_EQ(readFile(work.file(row.name)), std::string("old ") + row.name);
        } else {
            EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row));
        }
    }
    EXPECT_EQ(failed, 1) << result.err;
    EXPECT_EQ(work.entries(), allNames());
}

TEST_F(VarnopRun, AFileWhoseCloseFailsIsNotReplaced) {
    // A close is where a network share or a quota refuses data that writing took: taken for
    // success, the file would be renamed over the old one with its end missing.
    const std::string image = writeImage(shuffledDisk());
    const std::string old = "an earlier MUS02";
    ASSERT_TRUE(d88test::writeFile(work.file("MUS02"), Bytes(old.begin(), old.end())));
    RunOptions options;
    options.workDir = work.path();
    if (const char* reason = addCloseFault(options, "MUS02", images.file("fired"))) {
        GTEST_SKIP() << reason;
    }
    const auto result = runProgram(VARNOP_PROGRAM, {image}, options);
    EXPECT_TRUE(std::filesystem::exists(images.file("fired")));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, std::string("varnop: MUS02: ") + std::strerror(EIO) + "\n");
    EXPECT_EQ(readFile(work.file("MUS02")), old);
    for (const Row& row : kRows) {
        if (std::string(row.name) != "MUS02") {
            EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
        }
    }
    EXPECT_EQ(work.entries(), allNames());
}

TEST_F(VarnopRun, ProgressLinesReachTheLogBeforeEachFileIsWritten) {
    // Killed part way, with standard output going to a file: the log still tells how far
    // the run came.
    const std::string image = writeImage(shuffledDisk());
    RunOptions options;
    options.workDir = work.path();
    if (const char* reason = addReadFault(options, {trackStart(56) + 100, 1, true},
                                          images.file("fired"))) {
        GTEST_SKIP() << reason;
    }
    const auto result = runProgram(VARNOP_PROGRAM, {image}, options);
    EXPECT_EQ(result.exitStatus, -1) << "killed";
    std::string lines;
    std::vector<std::string> written;
    for (const Row& row : kRows) {
        if (!std::filesystem::exists(work.file(row.name))) break;
        lines += std::string("cutting ... ") + row.name + "\n";
        written.push_back(row.name);
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row));
    }
    EXPECT_FALSE(written.empty());
    EXPECT_LT(written.size(), std::size(kRows));
    EXPECT_EQ(result.out, lines);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(work.entries(), written);
}

TEST_F(VarnopRun, AnOutputNameThatIsTheImageIsNotReplaced) {
    // Renamed over, the image would be lost to a 4096-byte cut of itself.
    const Bytes disk = shuffledDisk();
    const std::string image = writeImage(disk);
    struct Case {
        const char* what;
        bool hardLink;  // MUS03 is a hard link to the image elsewhere, else a copy run as MUS03
    };
    const Case cases[] = {{"the image named MUS03", false}, {"a hard link to the image", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir folder;
        std::string path = folder.file("MUS03");
        if (c.hardLink) {
            std::filesystem::create_hard_link(std::filesystem::u8path(image),
                                              std::filesystem::u8path(path));
            path = image;
        } else {
            ASSERT_TRUE(d88test::writeFile(path, disk));
        }
        RunOptions options;
        options.workDir = folder.path();
        const auto result = runProgram(VARNOP_PROGRAM, {path}, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, allProgressLines());
        EXPECT_EQ(result.err, "varnop: MUS03: is the image being read; not replaced\n");
        EXPECT_EQ(readFile(folder.file("MUS03")), asString(disk));
        for (const Row& row : kRows) {
            if (std::string(row.name) != "MUS03") {
                EXPECT_EQ(readFile(folder.file(row.name)), expectedFile(row)) << row.name;
            }
        }
        EXPECT_EQ(folder.entries(), allNames());
    }

    // A symbolic link named MUS03 is a file of its own: it is replaced, the image stays.
    if (const char* reason = testsupport::makeSymbolicLink(image, work.file("MUS03"))) {
        GTEST_SKIP() << reason;
    }
    const auto result = run({work.file("MUS03")});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::u8path(work.file("MUS03"))));
    EXPECT_EQ(readFile(work.file("MUS03")), expectedFile(kRows[4]));
    EXPECT_EQ(readFile(image), asString(disk));
}

TEST_F(VarnopRun, TheImageSeenThroughAnotherMountIsNotReplaced) {
    // An overlay shows a file of its upper layer in the merged folder on a device of its own,
    // with the layer's inode number: told by device and inode alone, the image read through
    // one folder and cut into the other was replaced by its own cut.
    const Bytes disk = shuffledDisk();
    ScratchDir layers;
    for (const char* folder : {"lower", "upper", "work", "merged"}) {
        std::filesystem::create_directory(std::filesystem::u8path(layers.file(folder)));
    }
    ASSERT_TRUE(d88test::writeFile(layers.file("upper/MUS03"), disk));
    testsupport::OverlayMount overlay(layers.file("lower"), layers.file("upper"),
                                      layers.file("work"), layers.file("merged"));
    if (overlay.notPossible() != nullptr) GTEST_SKIP() << overlay.notPossible();
    struct Case {
        const char* readThrough;
        const char* cutInto;
    };
    for (const Case& c : {Case{"upper", "merged"}, Case{"merged", "upper"}}) {
        SCOPED_TRACE(std::string("read through ") + c.readThrough + ", cut into " + c.cutInto);
        RunOptions options;
        options.workDir = layers.file(c.cutInto);
        const auto result =
            runProgram(VARNOP_PROGRAM, {std::string("../") + c.readThrough + "/MUS03"}, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "varnop: MUS03: is the image being read; not replaced\n");
        EXPECT_TRUE(readFile(layers.file("upper/MUS03")) == asString(disk)) << "the image changed";
        EXPECT_EQ(readFile(layers.file(std::string(c.cutInto) + "/MUS00")),
                  expectedFile(kRows[1]));
    }
}

TEST_F(VarnopRun, AnOutputNameThatCannotBeLookedAtIsNotReplaced) {
    // What cannot be looked at may be the image: taken for "not the image", the image run as
    // MUS03 in the folder it cuts into was replaced by its own cut.
    const Bytes disk = shuffledDisk();
    ASSERT_TRUE(d88test::writeFile(work.file("MUS03"), disk));
    RunOptions options;
    options.workDir = work.path();
    if (const char* reason = addLstatFault(options, "MUS03", images.file("fired"))) {
        GTEST_SKIP() << reason;
    }
    const auto result = runProgram(VARNOP_PROGRAM, {"MUS03"}, options);
    EXPECT_TRUE(std::filesystem::exists(images.file("fired")));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, std::string("varnop: MUS03: ") + std::strerror(EIO) + "\n");
    EXPECT_TRUE(readFile(work.file("MUS03")) == asString(disk)) << "the image changed";
    for (const Row& row : kRows) {
        if (std::string(row.name) != "MUS03") {
            EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
        }
    }
    EXPECT_EQ(work.entries(), allNames());
}

TEST_F(VarnopRun, AHundredTakenTemporaryNamesLeaveThatFileAndSaySo) {
    const std::string image = writeImage(shuffledDisk());
    const std::string earlier = "an earlier DRIVER";
    ASSERT_TRUE(d88test::writeFile(work.file("DRIVER"), Bytes(earlier.begin(), earlier.end())));
    std::vector<std::string> expectedEntries = allNames();
    for (int i = 0; i < 100; ++i) {
        const std::string name = ".DRIVER." + std::to_string(i) + ".tmp";
        ASSERT_TRUE(d88test::writeFile(work.file(name), Bytes(1, 0x33)));
        expectedEntries.push_back(name);
    }
    std::sort(expectedEntries.begin(), expectedEntries.end());

    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err,
              "varnop: DRIVER: no free temporary name (.DRIVER.0.tmp to .DRIVER.99.tmp are "
              "taken)\n");
    EXPECT_EQ(readFile(work.file("DRIVER")), earlier);
    EXPECT_EQ(readFile(work.file(".DRIVER.99.tmp")), std::string(1, 0x33));
    EXPECT_EQ(readFile(work.file("MUS00")), expectedFile(kRows[1]));
    EXPECT_EQ(work.entries(), expectedEntries);
}

// Takes the write permission away from `path`: on Windows the read-only attribute.
void makeReadOnly(const std::string& path) {
    std::filesystem::permissions(std::filesystem::u8path(path),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

TEST_F(VarnopRun, AFileTheUserMayNotWriteIsNotReplaced) {
    // A plain create would refuse it; a rename would not ask.
    const Bytes disk = shuffledDisk();
    const std::string image = writeImage(disk);
    std::string program = VARNOP_PROGRAM;
    std::vector<std::string> args = {work.file("MUS03")};
    if (const char* reason = testsupport::runAsOrdinaryUser(program, args, work.path())) {
        GTEST_SKIP() << reason;
    }
    ASSERT_TRUE(d88test::writeFile(work.file("MUS00"), Bytes(3, 0x77)));
    makeReadOnly(work.file("MUS00"));
    // A symbolic link is replaced as a link, whatever its target's mode; and a read-only
    // image under an output name is first of all the image.
    const std::string target = images.file("read-only target");
    ASSERT_TRUE(d88test::writeFile(target, Bytes(5, 0x55)));
    makeReadOnly(target);
    testsupport::CasesNotHere notHere;
    const bool linked = !notHere.note(
        "a symbolic link", testsupport::makeSymbolicLink(target, work.file("MUS01")));
    ASSERT_TRUE(d88test::writeFile(work.file("MUS03"), disk));
    makeReadOnly(work.file("MUS03"));

    RunOptions options;
    options.workDir = work.path();
    const auto result = runProgram(program, args, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, allProgressLines());
    EXPECT_EQ(result.err, std::string("varnop: MUS00: ") + std::strerror(EACCES) +
                              "\nvarnop: MUS03: is the image being read; not replaced\n");
    EXPECT_EQ(readFile(work.file("MUS00")), std::string(3, 0x77));
    EXPECT_EQ(readFile(work.file("MUS03")), asString(disk));
    EXPECT_EQ(readFile(target), std::string(5, 0x55));
    for (const Row& row : kRows) {
        const std::string name = row.name;
        if (name == "MUS00" || name == "MUS03" || (name == "MUS01" && !linked)) continue;
        EXPECT_EQ(readFile(work.file(row.name)), expectedFile(row)) << row.name;
    }
    EXPECT_EQ(work.entries(), allNames());
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST_F(VarnopRun, RootReplacesAFileThatIsNotWritableAsAPlainCreateWould) {
    if (!testsupport::runningAsRoot()) GTEST_SKIP() << "not running as root";
    const std::string image = writeImage(shuffledDisk());
    ASSERT_TRUE(d88test::writeFile(work.file("MUS00"), Bytes(3, 0x77)));
    makeReadOnly(work.file("MUS00"));
    const auto result = run({image});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(work.file("MUS00")), expectedFile(kRows[1]));
}

}  // namespace
