// d88split end to end: each disk of a file of several written as a file of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/Dumps.h"
#include "tests/support/Run.h"

namespace {

using d88test::Disk;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::ScratchDir;

// Gives built image bytes the same type as file contents, so the two can be compared directly.
std::string asText(const d88test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Split, EachDiskOfAFileOfThreeBecomesAFileThatD88infoShowsAsThatDisk) {
    Disk second = d88test::damagedDisk();
    second.name = "SECOND";
    const std::vector<Disk> disks = {d88test::standardDisk(4, 16, 1, 3, 0), second,
                                     d88test::standardDisk(6, 8, 2, 5, 2)};
    // The image goes into a subdirectory while the program runs in the scratch directory itself,
    // so the listing below shows that disks are written to the working directory, not beside their
    // source.
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("in")));
    ASSERT_TRUE(d88test::writeFile(dir.file("in/three.disks.d88"), d88test::buildImage(disks)));
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"in/three.disks.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "wrote three.disks.0.d88\nwrote three.disks.1.d88\nwrote three.disks.2.d88\n");
    // The complete listing is compared, so a stray or leftover file fails the test as much as a
    // missing one.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "three.disks.0.d88",
                                                       "three.disks.1.d88", "three.disks.2.d88"}));
    const char* names[] = {"DISK0", "SECOND", "DISK2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "three.disks." + std::to_string(k) + ".d88";
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary images.
        EXPECT_TRUE(readFile(dir.file(name)) == asText(d88test::buildImage(disks[k])));
        const RunResult shown = runIn(D88INFO_PROGRAM, dir, {name});
        // Offset 0 and the size of this disk built alone show that it now stands by itself; inside
        // the source, disks 1 and 2 began at later offsets. Only the first line of the output is
        // compared.
        const std::string size = std::to_string(d88test::buildImage(disks[k]).size());
        EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')),
                  "disk 0 offset 0 size " + size + " media 0x10 name \"" + names[k] + "\"");
    }
}

TEST(Split, ADamagedDiskKeepsEverySectorTheReaderFinds) {
    Disk disk = d88test::standardDisk(4, 16, 1, 0);
    disk.tracks[1] = d88test::unformattedTrack(0x1800);
    // Index 3 is the fourth record, so three records remain ahead of the one that ends the track.
    disk.tracks[2].sectors[3].sectorCount = 0;  // ends the track early
    // The record claims 256 bytes but only 100 are stored, leaving 156 that do not exist.
    disk.tracks[3].sectors.back().data.resize(100);
    disk.tracks[3].sectors.back().dataSize = 256;  // its data runs past the disk's end
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("d.d88"), d88test::buildImage(disk)));
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"d.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The sectors are compared, not the file bytes, because the copy's fields may differ from the
    // damaged source's.
    EXPECT_TRUE(testsupport::sectorsOf(dir.file("d.0.d88")) ==
                testsupport::sectorsOf(dir.file("d.d88")));
    // Written again, the copy is its own copy: its fields now agree.
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("again")));
    testsupport::RunOptions options;
    options.workDir = dir.file("again");
    EXPECT_EQ(testsupport::runProgram(D88SPLIT_PROGRAM, {"../d.0.d88"}, options).exitStatus, 0);
    // The directory part of the argument is dropped and only the last extension goes: ../d.0.d88
    // becomes d.0, then d.0.0.d88.
    EXPECT_EQ(readFile(dir.file("again/d.0.0.d88")), readFile(dir.file("d.0.d88")));
}

TEST(Split, NamesAndRefusals) {
    ScratchDir dir;
    const d88test::Bytes one = d88test::buildImage(d88test::standardDisk(2, 4, 1, 0));
    for (const char* name : {"game", ".hidden", "a.b.c"}) {
        ASSERT_TRUE(d88test::writeFile(dir.file(name), one));
    }
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitStatus;
        std::string out;
        std::string err;
    };
    // Refusals leave standard output empty and give one line on standard error.
    const Case cases[] = {
        {"no extension", {"game"}, 0, "wrote game.0.d88\n", ""},
        {"a hidden file's only dot", {".hidden"}, 0, "wrote .hidden.0.d88\n", ""},
        {"the last extension only", {"a.b.c"}, 0, "wrote a.b.0.d88\n", ""},
        {"no image", {}, 1, "", "usage: d88split IMAGE\n"},
        {"two images", {"game", "game"}, 1, "", "usage: d88split IMAGE\n"},
        {"an unknown option", {"-x"}, 1, "", "usage: d88split IMAGE\n"},
        {"an image that is not there", {"none.d88"}, 1, "",
         "d88split: none.d88: No such file or directory\n"},
        {"a file without a disk", {"empty.d88"}, 1, "", "d88split: empty.d88: no disk image found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = runIn(D88SPLIT_PROGRAM, dir, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }

    // The image itself under the name a disk would be written to is never replaced.
    std::error_code error;
    // The error_code overload reports failure without throwing, so a file system without hard
    // links skips the rest of the test.
    std::filesystem::create_hard_link(dir.file("game"), dir.file("linked.0.d88"), error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    // Here the output is linked.0.0.d88, a different file from the input, so the split succeeds
    // although the input's name already looks like an output.
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"linked.0.d88"});
    EXPECT_EQ(result.exitStatus, 0);
    std::filesystem::remove(dir.file("linked.0.0.d88"));
    std::filesystem::rename(dir.file("linked.0.d88"), dir.file("linked.d88"));
    // Now linked.d88 and linked.0.d88 are two names for one file. Splitting the first would write
    // to the second, so comparing names alone would not reveal the clash.
    std::filesystem::create_hard_link(dir.file("game"), dir.file("linked.0.d88"), error);
    ASSERT_FALSE(error);
    const RunResult refused = runIn(D88SPLIT_PROGRAM, dir, {"linked.d88"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "d88split: linked.0.d88: is an image being read; not replaced\n");
}

TEST(DumpPrograms, HelpAndVersionStandAlone) {
    ScratchDir dir;
    for (const char* program : {D88DIFF_PROGRAM, D88MERGE_PROGRAM, D88SPLIT_PROGRAM}) {
        // The stem drops the directory and any executable suffix, leaving the name the program
        // prints.
        const std::string name = std::filesystem::path(program).stem().string();
        SCOPED_TRACE(name);
        const RunResult version = runIn(program, dir, {"--version"});
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.out, name + " " VARNOP_VERSION "\n");
        const RunResult help = runIn(program, dir, {"--help"});
        EXPECT_EQ(help.exitStatus, 0);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        // Beside other arguments, --help is an unknown option.
        EXPECT_NE(runIn(program, dir, {"--help", "x.d88"}).exitStatus, 0);
    }
}

}  // namespace
