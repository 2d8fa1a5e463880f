// d88info end to end: the built program run on images built for the purpose, its output and
// messages compared byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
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
using d88test::Sector;
using d88test::Track;
using testsupport::runProgram;
using testsupport::ScratchDir;

// Tracks of 128-byte sectors with the given IDs, in this stored order.
using Id = d88test::IdNumbers;
using d88test::trackOf;

// The system's reason for failing to open `path`: for a name that cannot exist, "No such file
// or directory" on POSIX, "Invalid argument" on Windows, whose names hold no control bytes.
std::string whyOpenFails(const std::string& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return std::strerror(errno);
}

testsupport::RunResult runOn(const ScratchDir& dir, const Bytes& image) {
    EXPECT_TRUE(d88test::writeFile(dir.file("image.d88"), image));
    return runProgram(D88INFO_PROGRAM, {dir.file("image.d88")});
}

TEST(D88info, ListsEveryDiskAndPresentTrackInStoredOrder) {
    // Each disk: 688 header bytes, then 4 sectors of 16 + 128 bytes per track.
    Disk first;
    first.name = "FIRST DISK";
    first.mediaType = 0x20;
    first.tracks[0] = trackOf({{0, 0, 3, 0}, {0, 0, 1, 0}, {0, 0, 4, 0}, {0, 0, 2, 0}});
    first.tracks[1] = trackOf({{0, 1, 2, 0}, {0, 1, 4, 0}, {0, 1, 1, 0}, {0, 1, 3, 0}});
    first.tracks[3] = trackOf({{1, 1, 4, 0}, {1, 1, 3, 0}, {1, 1, 2, 0}, {1, 1, 1, 0}});
    Disk second;
    second.name = "SECOND";
    second.mediaType = 0x00;
    second.tracks[0] = trackOf({{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}, {0, 0, 4, 0}});
    // IDs are shown as stored, even when they do not follow the track they sit on; each
    // problem follows the track's line.
    second.tracks[9] = trackOf({{40, 0, 255, 3}, {4, 1, 1, 0}, {4, 1, 1, 0}, {0, 0, 0, 0}});

    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage({first, second}));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "disk 0 offset 0 size 2416 media 0x20 name \"FIRST DISK\"\n"
              "track 0 cylinder 0 head 0 ids 4: 0,0,3,0 0,0,1,0 0,0,4,0 0,0,2,0\n"
              "track 1 cylinder 0 head 1 ids 4: 0,1,2,0 0,1,4,0 0,1,1,0 0,1,3,0\n"
              "track 3 cylinder 1 head 1 ids 4: 1,1,4,0 1,1,3,0 1,1,2,0 1,1,1,0\n"
              "disk 1 offset 2416 size 1840 media 0x00 name \"SECOND\"\n"
              "track 0 cylinder 0 head 0 ids 4: 0,0,1,0 0,0,2,0 0,0,3,0 0,0,4,0\n"
              "track 9 cylinder 4 head 1 ids 4: 40,0,255,3 4,1,1,0 4,1,1,0 0,0,0,0\n"
              "track 9 problem duplicate-id: sector 1: ID 4,1,1,0 is carried by 2 records\n"
              "track 9 problem id-mismatch: 2 of 4 records carry another cylinder or head than "
              "4,1; the first, sector 255, carries 40,0\n"
              "track 9 problem missing-sector: sectors 2 to 254 missing\n"
              "track 9 problem size-mismatch: sector 255: data size 128, but size code 3 means "
              "1024 bytes\n");
}

TEST(D88info, EscapesControlBytesInNamesAndPassesOthersThrough) {
    Disk disk;
    disk.name = std::string("A\x01\x1B[2J\x7F\x83\x5C\x80 \xFF\x00Z", 14);
    disk.tracks[0] = trackOf({{0, 0, 1, 0}});
    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "disk 0 offset 0 size 832 media 0x10 name \"A\\x01\\x1B[2J\\x7F\x83\x5C\x80 \xFF\"\n"
              "track 0 cylinder 0 head 0 ids 1: 0,0,1,0\n");
}

TEST(D88info, MarksATrackWhoseListingFillsTheBuffer) {
    // Track 0: 300 records that all say so, more than the 256 kept of a track. Track 1: 255,
    // which fit.
    Disk disk;
    disk.tracks[0] = trackOf(std::vector<Id>(300, Id{0, 0, 7, 0}));
    disk.tracks[1] = trackOf(std::vector<Id>(255, Id{0, 1, 9, 0}));

    std::string full = "track 0 cylinder 0 head 0 ids 256:";
    for (int i = 0; i < 256; ++i) full += " 0,0,7,0";
    full += " (listing full at 256 ids, 44 more records not listed)\n"
            "track 0 problem duplicate-id: sector 7: ID 0,0,7,0 is carried by 256 records\n";
    std::string fits = "track 1 cylinder 0 head 1 ids 255:";
    for (int i = 0; i < 255; ++i) fits += " 0,1,9,0";
    fits += "\ntrack 1 problem duplicate-id: sector 9: ID 0,1,9,0 is carried by 255 records\n";

    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage(disk));
    EXPECT_EQ(result.exitStatus, 2);
    const std::size_t firstLineEnd = result.out.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_EQ(result.out.substr(firstLineEnd + 1), full + fits);
}

TEST(D88info, ReportsUsageAndImagesItCannotShow) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    ASSERT_TRUE(d88test::writeFile(dir.file("short.d88"), Bytes(d88::kDiskHeaderSize - 1, 0)));
    const std::string missing = dir.file("missing.d88");
    const std::string missingJapanese = dir.file(u8"\u7121\u3044.d88");
    const std::string forged = dir.file("forged\nd88info: ok\x1B[2J.d88");
    const std::string usage = "usage: d88info [--json | --map] IMAGE\n";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no argument", {}, usage},
        {"two arguments", {dir.file("empty.d88"), dir.file("empty.d88")}, usage},
        {"--json alone", {"--json"}, usage},
        {"an unknown option", {"--xml", dir.file("empty.d88")}, usage},
        {"an option where the image goes", {"-j"}, usage},
        {"--json twice", {"--json", "--json", dir.file("empty.d88")}, usage},
        {"--help with an image", {"--help", dir.file("empty.d88")}, usage},
        {"missing file", {missing}, "d88info: " + missing + ": " + std::strerror(ENOENT) + "\n"},
        // Named as given, in any script: on Windows the name travels in UTF-16.
        {"missing file named in Japanese", {missingJapanese},
         "d88info: " + missingJapanese + ": " + std::strerror(ENOENT) + "\n"},
        {"folder", {dir.path()}, "d88info: " + dir.path() + ": " + std::strerror(EISDIR) + "\n"},
        // A path can hold any byte: one with a newline and an escape sequence stays one line
        // and cannot drive the terminal.
        {"path with control bytes", {forged},
         "d88info: " + dir.path() + "/forged\\x0Ad88info: ok\\x1B[2J.d88: " +
             whyOpenFails(forged) + "\n"},
        {"empty file", {dir.file("empty.d88")},
         "d88info: " + dir.file("empty.d88") + ": no disk image found\n"},
        {"header one byte short", {dir.file("short.d88")},
         "d88info: " + dir.file("short.d88") + ": no disk image found\n"},
        {"JSON of a file without a disk", {"--json", dir.file("short.d88")},
         "d88info: " + dir.file("short.d88") + ": no disk image found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::RunResult result = runProgram(D88INFO_PROGRAM, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(D88info, RefusesWhatCannotBeReadByPosition) {
    ScratchDir dir;
    const std::string image(d88test::buildImage(Disk{}).size(), '\0');
    const std::string fifo = dir.file("fifo.d88");
    const char* noFifo = testsupport::makeFifo(fifo);
    std::string standardInput;
    const char* noStandardInput = testsupport::standardInputPath(standardInput);

    struct Case {
        const char* what;
        std::string path;
        testsupport::RunOptions options;
        const char* notPossible;
    };
    testsupport::RunOptions fromPipe;
    fromPipe.stdinBytes = image;
    const Case cases[] = {
        {"a pipe", standardInput, fromPipe, noStandardInput},
        {"a FIFO", fifo, {}, noFifo},
        {"a character device", testsupport::characterDevicePath(), {}, nullptr},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (notHere.note(c.what, c.notPossible)) continue;
        const testsupport::RunResult result = runProgram(D88INFO_PROGRAM, {c.path}, c.options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "d88info: " + c.path + ": not a regular file\n");
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(D88info, ReadsAnImageThroughASymbolicLink) {
    Disk disk;
    disk.tracks[0] = trackOf({{0, 0, 1, 0}});
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), d88test::buildImage(disk)));
    if (const char* reason = testsupport::makeSymbolicLink("image.d88", dir.file("link.d88"))) {
        GTEST_SKIP() << reason;
    }
    const testsupport::RunResult result = runProgram(D88INFO_PROGRAM, {dir.file("link.d88")});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "disk 0 offset 0 size 832 media 0x10 name \"\"\n"
              "track 0 cylinder 0 head 0 ids 1: 0,0,1,0\n");
}

TEST(D88info, AReportThatDoesNotReachStandardOutputIsAFailure) {
    Disk disk;
    disk.tracks[0] = trackOf({{0, 0, 1, 0}});
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), d88test::buildImage(disk)));
    struct Case {
        testsupport::Stdout stdoutTo;
        int error;
        long fileSizeLimit;
    };
    const Case cases[] = {
        {testsupport::Stdout::deviceFull, ENOSPC, -1},
        {testsupport::Stdout::closed, EBADF, -1},
        // Standard output to a file over the limit (the report is some 90 bytes, the message
        // fits): SIGXFSZ would end the program unheard.
        {testsupport::Stdout::captured, EFBIG, 60},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        testsupport::RunOptions options;
        options.stdoutTo = c.stdoutTo;
        options.fileSizeLimit = c.fileSizeLimit;
        if (notHere.note(std::strerror(c.error), testsupport::unsupportedReason(options))) continue;
        const testsupport::RunResult result =
            runProgram(D88INFO_PROGRAM, {dir.file("image.d88")}, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, std::string("d88info: write error: ") + std::strerror(c.error) + "\n");
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(D88info, HelpVersionAndPathsThatLookLikeOptions) {
    ScratchDir dir;
    std::vector<std::string> helpOptions = {"--help"};
    if (testsupport::platformHelpOption() != nullptr) {
        helpOptions.push_back(testsupport::platformHelpOption());
    }
    for (const std::string& option : helpOptions) {
        SCOPED_TRACE(option);
        const testsupport::RunResult help = runProgram(D88INFO_PROGRAM, {option});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.out, "usage: d88info [--json | --map] IMAGE\n");
        EXPECT_EQ(help.err, "");
    }
    // The one version of the build, the same as varnop's.
    const testsupport::RunResult version = runProgram(D88INFO_PROGRAM, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "d88info " VARNOP_VERSION "\n");
    EXPECT_EQ(version.err, "");

    Disk disk;
    disk.tracks[0] = trackOf({{0, 0, 1, 0}});
    ASSERT_TRUE(d88test::writeFile(dir.file("-x.d88"), d88test::buildImage(disk)));
    testsupport::RunOptions inDir;
    inDir.workDir = dir.path();
    const testsupport::RunResult text = runProgram(D88INFO_PROGRAM, {"--", "-x.d88"}, inDir);
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_NE(text.out.find(" ids 1: 0,0,1,0\n"), std::string::npos);
    const testsupport::RunResult json =
        runProgram(D88INFO_PROGRAM, {"--json", "--", "-x.d88"}, inDir);
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"file\":\"-x.d88\"", 0), 0u) << json.out;
}

// The images real tools write, and what d88info says of them, line for line.
TEST(D88info, ProblemLinesFollowTheLineTheyBelongTo) {
    struct Case {
        const char* what;
        Bytes image;
        std::string out;
    };
    std::vector<Case> cases;

    Disk damaged = d88test::standardDisk(2, 2, 1, 0, 0);
    damaged.trackEntryOverrides[5] = 0x100;
    damaged.tracks[1].sectors[1].status = d88::kStatusDataCrcError;
    damaged.trailingBytes = Bytes(10, 0);
    cases.push_back({"file, disk, track and sector problems", d88test::buildImage(damaged),
                     "file problem trailing-bytes: 10 bytes after the last disk, from offset 1776\n"
                     "disk 0 offset 0 size 1776 media 0x10 name \"DISK0\"\n"
                     "disk 0 problem entry-in-header: track 5 entry 256 points inside the header\n"
                     "track 0 cylinder 0 head 0 ids 2: 0,0,1,1 0,0,2,1\n"
                     "track 1 cylinder 0 head 1 ids 2: 0,1,1,1 0,1,2,1\n"
                     "track 1 problem data-crc-error: sector 2: status 0xB0, data CRC error\n"});

    // An emulator's empty disk: tracks 80 to 83 point at 4352 zero bytes each.
    Disk empty;
    empty.name = "EMPTY";
    for (int t = 80; t < 84; ++t) empty.tracks[t] = d88test::unformattedTrack(4352);
    std::string emptyOut = "disk 0 offset 0 size 18096 media 0x10 name \"EMPTY\"\n";
    for (int t = 80; t < 84; ++t) {
        const std::string track = "track " + std::to_string(t);
        emptyOut += track + " cylinder " + std::to_string(t / 2) + " head " +
                    std::to_string(t % 2) + " ids 1: 0,0,0,0\n" + track +
                    " problem count-zero: the record at position 0 (sector 0) has a sector "
                    "count of 0\n";
    }
    cases.push_back({"an empty disk", d88test::buildImage(empty), emptyOut});

    // The last track keeps 1 of its 16 sectors; a second disk follows.
    Disk shortLast = d88test::standardDisk(1, 2, 1, 0, 0);
    shortLast.tracks[0].sectors.resize(1);
    shortLast.tracks[0].sectors[0].sectorCount = 16;
    Disk next = d88test::standardDisk(1, 1, 1, 0, 1);
    cases.push_back({"a last track that runs short", d88test::buildImage({shortLast, next}),
                     "disk 0 offset 0 size 960 media 0x10 name \"DISK0\"\n"
                     "track 0 cylinder 0 head 0 ids 1: 0,0,1,1\n"
                     "track 0 problem count-mismatch: 1 record before the disk's end, the sector "
                     "count says 16\n"
                     "disk 1 offset 960 size 960 media 0x10 name \"DISK1\"\n"
                     "track 0 cylinder 0 head 0 ids 1: 0,0,1,1\n"});

    Disk older = d88test::standardDisk(1, 2, 1, 0, 0);
    older.shortTrackTable = true;
    cases.push_back({"the older 160-entry table", d88test::buildImage(older),
                     "disk 0 offset 0 size 1216 media 0x10 name \"DISK0\"\n"
                     "track 0 cylinder 0 head 0 ids 2: 0,0,1,1 0,0,2,1\n"});

    Disk zeroSize = d88test::standardDisk(1, 2, 1, 0, 0);
    zeroSize.diskSize = 0;
    cases.push_back({"a disk size of 0", d88test::buildImage(zeroSize),
                     "disk 0 offset 0 size 0 media 0x10 name \"DISK0\"\n"
                     "disk 0 problem size-below-header: disk size 0 is below the header's 688 "
                     "bytes; the disks the scan finds after it are not shown\n"});

    Bytes cut = d88test::buildImage(d88test::standardDisk(1, 2, 1, 0, 0));
    cut.resize(cut.size() - 100);
    cases.push_back({"a file cut inside a track", cut,
                     "disk 0 offset 0 size 1232 media 0x10 name \"DISK0\"\n"
                     "disk 0 problem past-file-end: the disk ends 100 bytes past the end of the "
                     "file (1132 bytes)\n"
                     "track 0 cylinder 0 head 0 ids 2: 0,0,1,1 0,0,2,1\n"
                     "track 0 problem cut-short: the file ends inside the track, at offset "
                     "1132\n"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const testsupport::RunResult result = runOn(dir, c.image);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, c.out.find(" problem ") == std::string::npos ? 0 : 2);
    }
}

TEST(D88info, AReadErrorIsReportedAndNothingIsDrawnFromIt) {
    // Two disks of 10 tracks of 16 sectors of 1024 bytes: each larger than what one read of
    // the reader takes, so a read inside disk 1's tracks comes only while disk 1 is shown.
    // A problem shown before the error does not make the status 2.
    Disk first = d88test::standardDisk(10, 16, 3, 0x51u, 0);
    first.tracks[0].sectors[0].status = d88::kStatusDataCrcError;
    const Disk second = d88test::standardDisk(10, 16, 3, 0x52u, 1);
    const Bytes image = d88test::buildImage({first, second});
    const std::int64_t secondDisk = std::int64_t(image.size()) / 2;
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), image));
    const auto clean = runProgram(D88INFO_PROGRAM, {dir.file("image.d88")});
    ASSERT_EQ(clean.exitStatus, 2);
    const std::string firstDiskLines = clean.out.substr(0, clean.out.find("disk 1 offset"));

    struct Case {
        const char* what;
        testsupport::ReadFault fault;
        std::string textShown;  // what the text report shows before the error
    };
    const Case cases[] = {
        // The scan's first read; disk 0's header again, in selectDisk; the tracks of disk 1.
        {"the scan", {0, 1}, ""},
        {"a header", {0, 2}, ""},
        {"a track", {secondDisk + 160000, 1}, firstDiskLines},
    };
    const std::string message =
        "d88info: " + dir.file("image.d88") + ": read error: " + std::strerror(EIO) + "\n";
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (json ? ", JSON" : ", text"));
            testsupport::RunOptions options;
            if (notHere.note(c.what, addReadFault(options, c.fault, dir.file("fired")))) break;
            std::vector<std::string> args = {dir.file("image.d88")};
            if (json) args.insert(args.begin(), "--json");
            const testsupport::RunResult result = runProgram(D88INFO_PROGRAM, args, options);
            EXPECT_TRUE(std::filesystem::exists(dir.file("fired")));
            std::filesystem::remove(dir.file("fired"));
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.err, message);
            // Lines already shown stay; a JSON document is shown whole or not at all.
            EXPECT_EQ(result.out, json ? "" : c.textShown);
        }
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

}  // namespace
