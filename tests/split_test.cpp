// d88split end to end: each disk of a file of several written as a file of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "split/Split.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Dumps.h"
#include "tests/support/Run.h"

namespace {

using d88test::Disk;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::ScratchDir;

// Builds disk images in memory, writes them to a scratch folder, runs d88split there as a program
// of its own, and compares its exit status, both output streams and the files it leaves with what
// was built. Because a written file is read back as a string, asText turns image bytes into one of
// the same length, zero bytes included, so that the two compare whole. The naming function is also
// called directly, without a program run, to reach its buffer limits, and the last test runs
// d88diff and d88merge beside d88split.
std::string asText(const d88test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The image lies in a subfolder while the program runs in its parent, so the expected entries show
// that the disks land in the working folder and not beside the image. The dot inside "three.disks"
// shows that only the last extension gives way to the disk number.
TEST(Split, EachDiskOfAFileOfThreeBecomesAFileThatD88infoShowsAsThatDisk) {
    Disk second = d88test::damagedDisk();
    second.name = "SECOND";
    const std::vector<Disk> disks = {d88test::standardDisk(4, 16, 1, 3, 0), second,
                                     d88test::standardDisk(6, 8, 2, 5, 2)};
    ScratchDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("in")));
    ASSERT_TRUE(d88test::writeFile(dir.file("in/three.disks.d88"), d88test::buildImage(disks)));
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"in/three.disks.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "wrote three.disks.0.d88\nwrote three.disks.1.d88\nwrote three.disks.2.d88\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "three.disks.0.d88",
                                                       "three.disks.1.d88", "three.disks.2.d88"}));
    // The middle name is set by hand above and the outer two come from the builder, so a disk
    // written under another's number fails on its name as well as on its bytes.
    const char* names[] = {"DISK0", "SECOND", "DISK2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "three.disks." + std::to_string(k) + ".d88";
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole binary images.
        EXPECT_TRUE(readFile(dir.file(name)) == asText(d88test::buildImage(disks[k])));
        const RunResult shown = runIn(D88INFO_PROGRAM, dir, {name});
        const std::string size = std::to_string(d88test::buildImage(disks[k]).size());
        // Only d88info's first line is compared. Every written file must show disk 0 at offset 0,
        // whatever its number k, since it now stands alone.
        EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')),
                  "disk 0 offset 0 size " + size + " media 0x10 name \"" + names[k] + "\"");
    }
}

TEST(Split, EachDiskIsCopiedByteForByteAsTheFileHoldsIt) {
    // What the dumping tool wrote stays: the header's bytes past a 16-byte name, records of
    // count 0, tracks out of order with bytes between them, data cut by the disk's end.
    Disk damaged = d88test::standardDisk(4, 16, 1, 0);
    damaged.name = "A NAME LONGER THAN SIXTEEN";
    damaged.tracks[1] = d88test::unformattedTrack(0x1800);
    damaged.tracks[2].sectors[3].sectorCount = 0;
    damaged.tracks[3].sectors.back().data.resize(100);
    // The record announces 256 bytes while only 100 are held, so a copy that went by the announced
    // length would ask for 156 bytes that the record does not have.
    damaged.tracks[3].sectors.back().dataSize = 256;
    d88test::Bytes first = d88test::buildImage(damaged);
    // Patched into the finished image rather than set on the Disk. Each byte gets a value of its
    // own, starting with 0xB0 at 0x10, so bytes dropped, cleared or shifted here show up in the
    // comparison.
    for (int at = 0x10; at < d88::kWriteProtectOffset; ++at) first[std::size_t(at)] = 0xA0 + at;
    std::swap(first[0x24], first[0x28]);  // tracks 1 and 2 stored in the other order
    // 164 entries, each leading to a chain of its own, interleaved with the others: walked
    // and written again track by track, the disk grows a chain a track.
    d88test::InterleavedForm form;
    form.records = 30;
    form.sectorCount = 30;
    form.dataSize = 100;
    const d88test::Bytes second = d88test::interleavedImage(form);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("d.d88"), d88test::concat(first, second)));
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"d.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Odd contents within a disk are no reason for a message: the error stream stays empty, unlike
    // for bytes outside the disks.
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(readFile(dir.file("d.0.d88")) == asText(first));
    EXPECT_TRUE(readFile(dir.file("d.1.d88")) == asText(second));
}

TEST(Split, WritesOnlyDisksAndSaysWhatOfTheFileItLeavesOut) {
    const d88test::Bytes one = d88test::buildImage(d88test::standardDisk(2, 4, 1, 0));
    const d88test::Bytes two = d88test::buildImage(d88test::standardDisk(2, 4, 1, 0, 1));
    const std::string oneSize = std::to_string(one.size());
    d88test::Bytes random(2000);
    std::uint32_t seed = 12345;
    // A fixed seed gives the same bytes on every run; unsigned arithmetic wraps, so the overflow
    // is well defined. Bits 16 to 23 are taken because the low bits of such a generator repeat
    // quickly. The first step gives seed 3554416254 and so the byte 0xDC.
    for (unsigned char& byte : random) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    Disk noSize = d88test::standardDisk(2, 4, 1, 0, 1);
    noSize.diskSize = 0;
    d88test::Bytes many;
    // One disk more than the 64 that are written, so the limit is passed by the smallest step.
    for (int k = 0; k < 65; ++k) many = d88test::concat(many, one);
    struct Case {
        const char* what;
        d88test::Bytes image;
        // 2 where disks were written but bytes or disks of the file were left out, 1 where a
        // header is not a disk's, even if an earlier disk has been written by then.
        int exitStatus;
        std::vector<std::string> written;  // the disks' bytes, in disk order
        std::string err;
    };
    const Case cases[] = {
        {"random bytes", random, 1, {}, "d88split: x.d88: not a D88 image: its first header is no disk's\n"},
        {"a second disk one byte late",
         d88test::concat(d88test::concat(one, d88test::Bytes(1, 0)), two),
         2,
         {asText(one), asText(two)},
         "d88split: x.d88: disk 1: 1 stray byte before it at file offset " + oneSize +
             "; not written\n"},
        {"bytes after the last disk", d88test::concat(one, d88test::Bytes(5, 0xE5)), 2,
         {asText(one)},
         "d88split: x.d88: 5 bytes after the last disk at file offset " + oneSize +
             "; not written\n"},
        {"a disk whose size is below the header's",
         d88test::concat(one, d88test::buildImage(noSize)), 1, {asText(one)},
         "d88split: x.d88: disk 1: its size (0 bytes) is below the header's; not a disk\n"},
        {"65 disks", many, 2, std::vector<std::string>(64, asText(one)),
         "d88split: x.d88: more than 64 disks: only the first 64 written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("x.d88"), c.image));
        const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"x.d88"});
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> names = {"x.d88"};
        std::string lines;
        for (std::size_t k = 0; k < c.written.size(); ++k) {
            const std::string name = "x." + std::to_string(k) + ".d88";
            names.push_back(name);
            lines += "wrote " + name + "\n";
            EXPECT_TRUE(readFile(dir.file(name)) == c.written[k]) << name;
        }
        // The loop adds names in number order, but as text "x.10.d88" comes before "x.2.d88", so
        // the 64-disk case needs the sort to match the folder's listing.
        std::sort(names.begin(), names.end());
        // Comparing the whole listing also catches files that should not exist, such as an
        // x.64.d88 for the 65th disk.
        EXPECT_EQ(dir.entries(), names);
        EXPECT_EQ(result.out, lines);
    }
}

TEST(Split, NamesTheFilesThatAnEarlierSplitLeft) {
    // A second split of a file with fewer disks writes over the first disks only: the files
    // beyond them hold the earlier file's disks, and are left alone, but said.
    const d88test::Bytes one = d88test::buildImage(d88test::standardDisk(2, 4, 1, 0));
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("x.d88"), d88test::concat(d88test::concat(one, one), one)));
    ASSERT_EQ(runIn(D88SPLIT_PROGRAM, dir, {"x.d88"}).exitStatus, 0);
    ASSERT_TRUE(d88test::writeFile(dir.file("x.d88"), one));
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"x.d88"});
    // Leftover files are reported on the error stream but do not change the exit status.
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "wrote x.0.d88\n");
    EXPECT_EQ(result.err,
              "d88split: x.1.d88: left from an earlier split; not a disk of this file\n"
              "d88split: x.2.d88: left from an earlier split; not a disk of this file\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"x.0.d88", "x.1.d88", "x.2.d88", "x.d88"}));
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
    // The cases share one folder, so files written by earlier ones are still there; that is why
    // only status and output are compared, not the folder's entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = runIn(D88SPLIT_PROGRAM, dir, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }

    // The image itself under the name a disk would be written to is never replaced.
    std::error_code error;
    // The error_code form does not throw, so a file system without hard links skips the rest; the
    // table above has been checked by then.
    std::filesystem::create_hard_link(dir.file("game"), dir.file("linked.0.d88"), error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    const RunResult result = runIn(D88SPLIT_PROGRAM, dir, {"linked.0.d88"});
    // An image whose own name looks like a split disk's is no obstacle: its disk goes to
    // linked.0.0.d88, a different file.
    EXPECT_EQ(result.exitStatus, 0);
    std::filesystem::remove(dir.file("linked.0.0.d88"));
    std::filesystem::rename(dir.file("linked.0.d88"), dir.file("linked.d88"));
    // Now linked.d88 and linked.0.d88 are two names of one file. Disk 0 of the first would be
    // written to the second, and so over the image being read; the paths differ, so comparing
    // names alone would not notice.
    std::filesystem::create_hard_link(dir.file("game"), dir.file("linked.0.d88"), error);
    ASSERT_FALSE(error);
    const RunResult refused = runIn(D88SPLIT_PROGRAM, dir, {"linked.d88"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "d88split: linked.0.d88: is an image being read; not replaced\n");
}

TEST(Split, ADiskFileNameIsGivenOnlyWhereItFitsWhole) {
    // A name one byte longer than the room, its terminating zero counted, is refused rather
    // than cut short into another file's name.
    struct Case {
        const char* imagePath;
        int k;
        int room;
        const char* name;  // nullptr: refused
    };
    // "game.3.d88" has 10 characters and needs room 11 with its zero; a two-digit disk number
    // moves the limit to 12. Room 1 holds the zero alone.
    const Case cases[] = {
        {"in/game.d88", 3, 11, "game.3.d88"},
        {"in/game.d88", 3, 10, nullptr},
        {"in/game.d88", 12, 12, "game.12.d88"},
        {"in/game.d88", 12, 11, nullptr},
        {"in/game.d88", 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " in " + std::to_string(c.room));
        // Larger than any room in the table: the function is told c.room, not the array's true
        // size.
        char out[32];
        const bool given = split::diskFileName(c.imagePath, c.k, out, c.room);
        EXPECT_EQ(given, c.name != nullptr);
        // EXPECT_EQ does not end the test, so both conditions are checked again: out is read only
        // after a name was given, and a null name is never compared.
        if (given && c.name != nullptr) {
            EXPECT_STREQ(out, c.name);
        }
    }
}

TEST(DumpPrograms, HelpAndVersionStandAlone) {
    ScratchDir dir;
    for (const char* program : {D88DIFF_PROGRAM, D88MERGE_PROGRAM, D88SPLIT_PROGRAM}) {
        // The stem drops an extension such as .exe, which the programs do not print in their own
        // name.
        const std::string name = std::filesystem::path(program).stem().string();
        SCOPED_TRACE(name);
        const RunResult version = runIn(program, dir, {"--version"});
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.out, name + " " VARNOP_VERSION "\n");
        const RunResult help = runIn(program, dir, {"--help"});
        EXPECT_EQ(help.exitStatus, 0);
        // rfind from position 0 can match only at the start, so this tests a prefix; the space
        // after the name rules out a longer one.
        EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        // Beside other arguments, --help is an unknown option.
        EXPECT_NE(runIn(program, dir, {"--help", "x.d88"}).exitStatus, 0);
    }
}

}  // namespace
