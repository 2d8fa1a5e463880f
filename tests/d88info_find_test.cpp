// d88info --find and --find-hex end to end: one line per hit over every disk, the exit status
// that says whether anything was found, and the patterns refused as usage errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/ReadFault.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::Disk;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::ScratchDir;

const std::string kUsage =
    "usage: d88info [--json | --map | --find TEXT | --find-hex HEX] [--] IMAGE\n";

void writeText(Bytes& data, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) data[at + i] = static_cast<unsigned char>(text[i]);
}

// Disk 0: track 0 stores sector 2 before sector 1, whose last bytes "HEL" run on into "LO";
// track 3 holds "HELLO" and a UTF-8 "あ". Disk 1: "HELLO" at the start of its only sector.
// Sectors of 128 bytes of '.'.
Bytes twoDisks() {
    Disk first;
    first.tracks[0] = d88test::trackOf({{0, 0, 2, 0}, {0, 0, 1, 0}});
    first.tracks[3] = d88test::trackOf({{1, 1, 1, 0}});
    Disk second;
    second.tracks[0] = d88test::trackOf({{0, 0, 1, 0}});
    for (Disk* disk : {&first, &second}) {
        for (auto& [index, track] : disk->tracks) {
            for (d88test::Sector& sector : track.sectors) sector.data.assign(128, '.');
        }
    }
    writeText(first.tracks[0].sectors[0].data, 0, "LO");
    writeText(first.tracks[0].sectors[1].data, 125, "HEL");
    writeText(first.tracks[3].sectors[0].data, 5, "HELLO");
    writeText(first.tracks[3].sectors[0].data, 50, "\xE3\x81\x82");
    writeText(second.tracks[0].sectors[0].data, 0, "HELLO");
    return d88test::buildImage({first, second});
}

RunResult runOn(const ScratchDir& dir, std::vector<std::string> args) {
    EXPECT_TRUE(d88test::writeFile(dir.file("image.d88"), twoDisks()));
    args.push_back(dir.file("image.d88"));
    return runProgram(D88INFO_PROGRAM, args);
}

TEST(D88infoFind, ListsEveryHitOfEveryDisk) {
    // Disk 0 is 688 + 3 * 144 = 1120 bytes; its track 3 starts at 976.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::string hello =
        "disk 0 track 0 id 0,0,1,0 record 1 offset 973 data-offset 125 sectors 2\n"
        "disk 0 track 3 id 1,1,1,0 record 0 offset 997 data-offset 5 sectors 1\n"
        "disk 1 track 0 id 0,0,1,0 record 0 offset 1824 data-offset 0 sectors 1\n";
    // The arguments arrive as UTF-8, on Windows too, and are searched for as those bytes.
    const std::string a = "disk 0 track 3 id 1,1,1,0 record 0 offset 1042 data-offset 50 sectors 1\n";
    const Case cases[] = {
        {{"--find", "HELLO"}, hello},
        {{"--find-hex", "48454c4c4f"}, hello},
        {{"--find-hex", "48 45 4C 4C 4F", "--"}, hello},
        {{"--find", "\xE3\x81\x82"}, a},
        {{"--find-hex", "E38182"}, a},
        // A pattern may start with '-'; none of "--" is in the image.
        {{"--find", "--"}, ""},
        {{"--find", "HELLO!"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ScratchDir dir;
        const RunResult result = runOn(dir, c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, c.out.empty() ? 3 : 0);
    }
}

TEST(D88infoFind, RefusesPatternsItCannotSearchFor) {
    struct Case {
        std::vector<std::string> args;  // the image's path follows
        std::string reason;             // the line before the usage
    };
    const Case cases[] = {
        {{"--find", ""}, "d88info: --find: nothing to search for\n"},
        {{"--find-hex", ""}, "d88info: --find-hex: nothing to search for\n"},
        {{"--find-hex", " "}, "d88info: --find-hex: nothing to search for\n"},
        {{"--find-hex", "82A"}, "d88info: --find-hex: not bytes in pairs of hexadecimal digits: 82A\n"},
        {{"--find-hex", "\x1B[2J"},
         "d88info: --find-hex: not bytes in pairs of hexadecimal digits: \\x1B[2J\n"},
        {{"--find", std::string(1025, 'x')}, "d88info: --find: longer than 1024 bytes\n"},
        {{"--find"}, ""},
        {{"--json", "--find", "HELLO"}, ""},
        {{"--find", "HELLO", "--map"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 10));
        ScratchDir dir;
        const RunResult result = runOn(dir, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.reason + kUsage);
    }
    // No image at all.
    const RunResult bare = runProgram(D88INFO_PROGRAM, {"--find", "HELLO"});
    EXPECT_EQ(bare.exitStatus, 1);
    EXPECT_EQ(bare.err, kUsage);
}

TEST(D88infoFind, AnImageThatCannotBeSearchedIsAnError) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("short.d88"), Bytes(100, 0)));
    const RunResult result = runProgram(D88INFO_PROGRAM, {"--find", "x", dir.file("short.d88")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "d88info: " + dir.file("short.d88") + ": no disk image found\n");
}

TEST(D88infoFind, AReadErrorEndsTheSearchAfterTheHitsBeforeIt) {
    // Two disks larger than one read of the reader, each with "MARK" once; the read fails
    // inside disk 1's tracks.
    Disk first = d88test::standardDisk(10, 16, 3, 0x51u, 0);
    Disk second = d88test::standardDisk(10, 16, 3, 0x52u, 1);
    writeText(first.tracks[2].sectors[0].data, 7, "MARK");
    writeText(second.tracks[8].sectors[3].data, 9, "MARK");
    const Bytes image = d88test::buildImage({first, second});
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), image));
    const std::vector<std::string> args = {"--find", "MARK", dir.file("image.d88")};
    const RunResult clean = runProgram(D88INFO_PROGRAM, args);
    ASSERT_EQ(clean.exitStatus, 0);
    const std::size_t secondLine = clean.out.find("disk 1 ");
    ASSERT_NE(secondLine, std::string::npos);
    ASSERT_EQ(clean.out.find("disk 0 "), 0u);

    testsupport::RunOptions options;
    const testsupport::ReadFault fault = {std::int64_t(image.size()) / 2 + 160000, 1};
    if (const char* reason = addReadFault(options, fault, dir.file("fired"))) GTEST_SKIP() << reason;
    const RunResult failed = runProgram(D88INFO_PROGRAM, args, options);
    EXPECT_TRUE(std::filesystem::exists(dir.file("fired")));
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.out, clean.out.substr(0, secondLine));
    EXPECT_EQ(failed.err, "d88info: " + dir.file("image.d88") + ": read error: " +
                              std::strerror(EIO) + "\n");
}

}  // namespace
