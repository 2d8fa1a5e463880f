// d88info end to end: the built program run on images built for the purpose, its output and
// messages compared byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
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

TEST(D88info, ShowsIdFieldsOfEveryLength) {
    // One, two and three digits in every field, and fields that change from one ID to the next.
    Disk disk;
    disk.tracks[0] = trackOf({{0, 0, 1, 0}, {9, 1, 10, 2}, {99, 10, 100, 3}, {255, 255, 255, 255},
                              {100, 200, 5, 1}, {100, 200, 6, 1}, {0, 0, 7, 0}});
    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage(disk));
    const std::size_t at = result.out.find("track 0 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(result.out.substr(at, result.out.find('\n', at) - at),
              "track 0 cylinder 0 head 0 ids 7: 0,0,1,0 9,1,10,2 99,10,100,3 255,255,255,255 "
              "100,200,5,1 100,200,6,1 0,0,7,0");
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

TEST(D88info, MarksTheTracksBeyondWhatADiskKeeps) {
    // 32 tracks of 255 records keep 8,160 of the disk's 8,192: track 32 keeps 32 of its 40,
    // track 33 none of its 5.
    Disk disk;
    for (int t = 0; t < 34; ++t) {
        std::vector<Id> ids;
        const int records = t < 32 ? 255 : t == 32 ? 40 : 5;
        for (int r = 0; r < records; ++r) ids.push_back(Id{t >> 1, t & 1, r, 0});
        disk.tracks[t] = trackOf(ids);
    }
    std::string kept = "track 32 cylinder 16 head 0 ids 32:";
    for (int r = 0; r < 32; ++r) kept += " 16,0," + std::to_string(r) + ",0";
    kept += " (listing full at 32 ids, 8 more records not listed)\n";
    const std::string none =
        "track 33 cylinder 16 head 1 ids 0: (listing full at 0 ids, 5 more records not listed)\n";

    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    const std::size_t at = result.out.find("track 32 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(result.out.substr(at), kept + none);
    EXPECT_EQ(result.out.find("listing full"), result.out.find("listing full at 32"))
        << "tracks 0 to 31 are listed whole";
}

TEST(D88info, ReportsUsageAndImagesItCannotShow) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    ASSERT_TRUE(d88test::writeFile(dir.file("short.d88"), Bytes(d88::kDiskHeaderSize - 1, 0)));
    const std::string missing = dir.file("missing.d88");
    const std::string missingJapanese = dir.file(u8"\u7121\u3044.d88");
    const std::string forged = dir.file("forged\nd88info: ok\x1B[2J.d88");
    const std::string usage =
        "usage: d88info [--json | --map | --find TEXT | --find-hex HEX] [--] IMAGE\n";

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

TEST(D88info, GoesOnWhenAHeaderCanNoLongerBeRead) {
    // Disk 0's report, a problem line for each of its 8,160 sectors, is far larger than a
    // pipe holds, so d88info waits in a write while it shows disk 0; meanwhile the file is
    // cut short inside disk 1's header. 256 KB of zeros at disk 0's end keep that header out
    // of what the reader last read of the file.
    Disk first;
    for (int t = 0; t < 32; ++t) {
        std::vector<Id> ids;
        for (int r = 0; r < 255; ++r) ids.push_back(Id{t >> 1, t & 1, r, 0});
        first.tracks[t] = trackOf(ids);
        for (Sector& s : first.tracks[t].sectors) s.status = d88::kStatusDataCrcError;
    }
    first.trailingBytes = Bytes(256 * 1024, 0);
    const std::int32_t firstSize =
        static_cast<std::int32_t>(d88test::buildImage(first).size());
    first.diskSize = firstSize;
    Disk second;
    second.tracks[0] = trackOf({{0, 0, 1, 0}});
    ScratchDir dir;
    const std::string path = dir.file("image.d88");
    for (const char* option : {"", "--json"}) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(d88test::writeFile(path, d88test::buildImage({first, second, second})));
        testsupport::RunOptions options;
        options.stdoutTo = testsupport::Stdout::pipe;
        if (const char* reason = testsupport::unsupportedReason(options)) GTEST_SKIP() << reason;
        std::vector<std::string> args = {path};
        if (*option != '\0') args.insert(args.begin(), option);
        testsupport::StartedProgram program(D88INFO_PROGRAM, args, options);
        program.readOut(1);
        std::filesystem::resize_file(std::filesystem::u8path(path), std::uintmax_t(firstSize) + 100);
        const testsupport::RunResult result = program.finish();
        EXPECT_EQ(result.exitStatus, 1);
        // Disk 2 lies wholly past the new end: its header cannot be read either. What was
        // shown of disk 0 is there whole, and the report is ended.
        EXPECT_EQ(result.err, "d88info: " + path + ": disk 1: header no longer readable\n" +
                                  "d88info: " + path + ": disk 2: header no longer readable\n");
        EXPECT_NE(result.out.find(*option != '\0' ? "\"index\":0" : "disk 0 offset 0"),
                  std::string::npos);
        EXPECT_EQ(result.out.find(*option != '\0' ? "\"index\":1" : "disk 1 "), std::string::npos);
        EXPECT_EQ(result.out.back(), '\n');
    }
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

// Every program's standard output is its product: a close that fails, with the error the
// system gives, fails the run as a write that fails does.
TEST(D88info, EveryProgramSaysWhenStandardOutputFailsToClose) {
    Disk disk;
    disk.tracks[0] = trackOf({{0, 0, 1, 0}});
    ScratchDir dir;
    const std::string image = dir.file("image.d88");
    const std::string other = dir.file("other.d88");
    ASSERT_TRUE(d88test::writeFile(image, d88test::buildImage(disk)));
    ASSERT_TRUE(d88test::writeFile(other, d88test::buildImage(disk)));
    struct Case {
        const char* program;
        const char* name;
        std::vector<std::string> args;
        int failed;  // the exit status of a run whose output did not arrive
    };
    const Case cases[] = {
        {D88INFO_PROGRAM, "d88info", {image}, 1},
        {D88INFO_PROGRAM, "d88info", {"--json", image}, 1},
        {D88DIFF_PROGRAM, "d88diff", {image, other}, 2},
        {D88MERGE_PROGRAM, "d88merge", {"-o", dir.file("merged.d88"), image, other}, 1},
        {D88SPLIT_PROGRAM, "d88split", {image}, 1},
    };
    for (const int error : {EIO, ENOSPC}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::strerror(error));
            testsupport::RunOptions options;
            options.workDir = dir.path();
            const std::string fired = dir.file("fired");
            std::remove(fired.c_str());
            if (const char* why = testsupport::addStdoutCloseFault(options, error, fired)) {
                GTEST_SKIP() << why;
            }
            const testsupport::RunResult result = runProgram(c.program, c.args, options);
            EXPECT_TRUE(std::filesystem::exists(fired));
            EXPECT_EQ(result.exitStatus, c.failed);
            EXPECT_EQ(result.err,
                      std::string(c.name) + ": write error: " + std::strerror(error) + "\n");
        }
    }
}

TEST(D88info, HelpVersionAndPathsThatLookLikeOptions) {
    ScratchDir dir;
    std::vector<std::string> helpOptions = {"--help"};
    if (testsupport::platformHelpOption() != nullptr) {
        helpOptions.push_back(testsupport::platformHelpOption());
    }
    // Both forms of the command line, with the help options this platform takes.
    const std::string otherForm = testsupport::platformHelpOption() != nullptr
                                      ? "       d88info --help | /? | --version\n"
                                      : "       d88info --help | --version\n";
    for (const std::string& option : helpOptions) {
        SCOPED_TRACE(option);
        const testsupport::RunResult help = runProgram(D88INFO_PROGRAM, {option});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.out,
                  "usage: d88info [--json | --map | --find TEXT | --find-hex HEX] [--] IMAGE\n" +
                      otherForm +
                      "  --find TEXT     list every place in the sectors' data that holds the "
                      "bytes of TEXT\n"
                      "  --find-hex HEX  the same for bytes in hexadecimal digits, as in 82A0\n"
                      "  with either, the exit status is 0 when something was found, 3 when "
                      "nothing was\n");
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
// The words of a sector problem are kept while the next record's are the same: each line
// must still say its own values, whatever changes from one record to the next.
TEST(D88info, RepeatedSectorProblemsEachSayTheirOwnValues) {
    struct Record {
        int r;
        unsigned char status;
        int dataSize;
    };
    const Record firstTrack[] = {
        {1, 0xB0, 256}, {1, 0xB0, 256}, {1, 0xB1, 256}, {1, 0xA0, 256}, {1, 0xB0, 256},
        {2, 0xB0, 256}, {3, 0x00, 300}, {3, 0x00, 301}, {4, 0x00, 301},
    };
    Disk disk;
    disk.name = "REPEATS";
    for (const Record& record : firstTrack) {
        Sector sector;
        sector.id = {0, 0, std::uint8_t(record.r), 1};
        sector.data = Bytes(std::size_t(record.dataSize), 0xE5);
        sector.status = record.status;
        disk.tracks[0].sectors.push_back(sector);
    }
    Sector next = disk.tracks[0].sectors.back();
    next.id.h = 1;
    disk.tracks[1].sectors.push_back(next);

    ScratchDir dir;
    const testsupport::RunResult result = runOn(dir, d88test::buildImage(disk));
    std::string sectorLines;
    std::size_t start = 0;
    while (start < result.out.size()) {
        const std::size_t end = result.out.find('\n', start) + 1;
        const std::string line = result.out.substr(start, end - start);
        if (line.find("error:") != std::string::npos ||
            line.find("size-mismatch:") != std::string::npos) {
            sectorLines += line;
        }
        start = end;
    }
    EXPECT_EQ(sectorLines,
              "track 0 problem data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "track 0 problem data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "track 0 problem data-crc-error: sector 1: status 0xB1, data CRC error\n"
              "track 0 problem id-crc-error: sector 1: status 0xA0, ID CRC error\n"
              "track 0 problem data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "track 0 problem data-crc-error: sector 2: status 0xB0, data CRC error\n"
              "track 0 problem size-mismatch: sector 3: data size 300, but size code 1 means "
              "256 bytes\n"
              "track 0 problem size-mismatch: sector 3: data size 301, but size code 1 means "
              "256 bytes\n"
              "track 0 problem size-mismatch: sector 4: data size 301, but size code 1 means "
              "256 bytes\n"
              "track 1 problem size-mismatch: sector 4: data size 301, but size code 1 means "
              "256 bytes\n");
}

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
                     "file problem trailing-bytes: 10 bytes after the last disk, from file offset 1776\n"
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
                     "bytes: no track can be read, and the disks the scan finds after it are "
                     "not shown\n"});

    Bytes cut = d88test::buildImage(d88test::standardDisk(1, 2, 1, 0, 0));
    cut.resize(cut.size() - 100);
    cases.push_back({"a file cut inside a track", cut,
                     "disk 0 offset 0 size 1232 media 0x10 name \"DISK0\"\n"
                     "disk 0 problem past-file-end: the disk ends 100 bytes past the end of the "
                     "file (1132 bytes)\n"
                     "track 0 cylinder 0 head 0 ids 2: 0,0,1,1 0,0,2,1\n"
                     "track 0 problem cut-short: the file ends inside the track, at file offset "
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
        int fstatOfImage = 0;   // this fstat of the image fails instead of a read
    };
    const Case cases[] = {
        // The scan's first read; disk 0's header again, in selectDisk; the tracks of disk 1.
        {"the scan", {0, 1}, ""},
        {"a header", {0, 2}, ""},
        {"a track", {secondDisk + 160000, 1}, firstDiskLines},
        // The third fstat at open tells the file's size; taken for 0, every disk lay past
        // the file's end.
        {"the file's size", {}, "", 3},
    };
    const std::string message =
        "d88info: " + dir.file("image.d88") + ": read error: " + std::strerror(EIO) + "\n";
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (json ? ", JSON" : ", text"));
            testsupport::RunOptions options;
            const std::string fired = dir.file("fired");
            if (notHere.note(c.what, c.fstatOfImage != 0
                                         ? addFstatFault(options, "image.d88", c.fstatOfImage, fired)
                                         : addReadFault(options, c.fault, fired))) {
                break;
            }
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

namespace {

// The problem lines of a run's output, in order.
std::vector<std::string> problemLinesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        if (line.find(" problem ") != std::string::npos) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

Bytes joined(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// One disk of one track of two 256-byte sectors: 688 + 2 * (16 + 256) = 1232 bytes.
Disk twoSectors() { return d88test::standardDisk(1, 2, 1, 0, 0); }

}  // namespace

// How a track's walk ends is drawn from every record walked; what needs a record's own fields
// from the 256 listed. Track 0 holds N records (0,0,i + 1,0) of 128 bytes, each saying N (or
// 400): the records beyond the listing repeat sector numbers 1 to N - 256 and may say any data
// size, which shows nothing.
TEST(D88info, ChecksOfTheWalkSeeEveryRecordAndChecksOfIdsTheListedOnes) {
    auto manyRecords = [](int records, int count) {
        Disk disk;
        std::vector<Id> ids;
        for (int i = 0; i < records; ++i) ids.push_back(Id{0, 0, (i + 1) & 0xFF, 0});
        disk.tracks[0] = trackOf(ids);
        for (Sector& s : disk.tracks[0].sectors) s.sectorCount = count;
        return disk;
    };
    // 688 + 420 * 144 = 61168: the last record's data starts at 61040 and says 300 bytes.
    Disk pastDisk = manyRecords(420, 420);
    pastDisk.tracks[0].sectors.back().dataSize = 300;
    pastDisk.trailingBytes = Bytes(200, 0);
    Disk pastFile = pastDisk;
    pastFile.trailingBytes.clear();
    pastFile.diskSize = 70000;
    // A count-0 record ends the track: when it is not listed, it counts among those not
    // listed, and shows nothing.
    Disk countZero = manyRecords(258, 300);
    countZero.tracks[0].sectors.back().sectorCount = 0;

    struct Case {
        const char* what;
        Bytes image;
        std::string notListed;              // how the track line ends
        std::vector<std::string> problems;  // the problem lines, in order
    };
    const Case cases[] = {
        {"300 records that say 400, the disk ending where the last one does",
         d88test::buildImage(manyRecords(300, 400)), "44 more records not listed)",
         {"track 0 problem count-mismatch: 300 records before the disk's end, the sector count "
          "says 400"}},
        {"420 records, the last one's data past the disk's end", d88test::buildImage(pastDisk),
         "164 more records not listed)",
         {"file problem trailing-bytes: 200 bytes after the last disk, from file offset 61168",
          "track 0 problem past-disk-end: the data of the record at position 419, not listed, "
          "runs 172 bytes past the disk's end at disk offset 61168"}},
        {"420 records, the last one's data past the file's end", d88test::buildImage(pastFile),
         "164 more records not listed)",
         {"disk 0 problem past-file-end: the disk ends 8832 bytes past the end of the file "
          "(61168 bytes)",
          "track 0 problem cut-short: the file ends inside the track, at file offset 61168"}},
        {"257 records that say 300, then one of count 0", d88test::buildImage(countZero),
         "2 more records not listed)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const testsupport::RunResult result = runOn(dir, c.image);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, c.problems.empty() ? 0 : 2);
        const std::size_t lineEnd = result.out.find('\n', result.out.find("track 0 "));
        ASSERT_NE(lineEnd, std::string::npos);
        const std::string suffix = " (listing full at 256 ids, " + c.notListed;
        ASSERT_GE(lineEnd, suffix.size());
        EXPECT_EQ(result.out.substr(lineEnd - suffix.size(), suffix.size()), suffix);
        EXPECT_EQ(problemLinesOf(result.out), c.problems);
    }
}

// Some tools mark unused track-table entries with the disk's size rather than 0: such a track
// is absent, in the text, the JSON document and the map alike.
TEST(D88info, EntriesEqualToTheDiskSizeAreAbsentTracks) {
    Disk disk = d88test::standardDisk(80, 1, 0, 0, 0);
    const std::int32_t size = std::int32_t(d88test::buildImage(disk).size());
    for (int t = 80; t < d88::kTrackCount; ++t) disk.trackEntryOverrides[t] = size;
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), d88test::buildImage(disk)));
    const testsupport::RunResult text = runProgram(D88INFO_PROGRAM, {dir.file("image.d88")});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(problemLinesOf(text.out), std::vector<std::string>{});
    EXPECT_NE(text.out.find("\ntrack 79 cylinder 39 head 1 ids 1: 39,1,1,0\n"), std::string::npos);
    EXPECT_EQ(text.out.find("track 80 "), std::string::npos);
    const testsupport::RunResult map =
        runProgram(D88INFO_PROGRAM, {"--map", dir.file("image.d88")});
    EXPECT_EQ(map.exitStatus, 0);
    for (const char* absent : {"80", "163"}) {
        EXPECT_NE(map.out.find(std::string("<g class=\"track absent\" data-track=\"") + absent +
                               "\">"),
                  std::string::npos)
            << absent;
    }
}

// Every code in every form it has, with the numbers of its detail: a value in the wrong place
// or off by one shows here.
TEST(D88info, EveryProblemSaysHowMuchAndWhere) {
    struct Case {
        const char* what;
        Bytes image;
        std::vector<std::string> problems;  // the problem lines, in order
    };
    std::vector<Case> cases;

    std::vector<Disk> many;
    for (int k = 0; k < 65; ++k) many.push_back(d88test::standardDisk(1, 1, 0, 0, k));
    cases.push_back({"a whole header after the 64th disk", d88test::buildImage(many),
                     {"file problem more-disks: a whole disk header follows the 64th disk at "
                      "file offset 53248; only 64 disks are shown"}});

    // Disk 0 (832 bytes), a stray byte, then disk 1: read one byte early, disk 1 has a size
    // of 0x10 + 832 * 256 from its media byte and size field, and ends 212175 bytes past the
    // file's 1665.
    Disk first = d88test::standardDisk(1, 1, 0, 0, 0);
    first.trailingBytes = Bytes{0x00};
    cases.push_back(
        {"a disk shifted by a stray byte",
         joined(d88test::buildImage(first),
                d88test::buildImage(d88test::standardDisk(1, 1, 0, 0, 1))),
         {"file problem misaligned-disk: a sound disk header at file offset 833, 1 bytes after "
          "where disk 1 was expected",
          "disk 1 problem past-file-end: the disk ends 212175 bytes past the end of the file "
          "(1665 bytes)"}});
    Disk small = d88test::standardDisk(1, 1, 0, 0, 0);
    small.diskSize = 300;
    small.trackEntryOverrides[1] = 0x100;  // inside the header: says nothing more
    cases.push_back(
        {"a sound disk after one whose size is below the header",
         joined(d88test::buildImage(small),
                d88test::buildImage(d88test::standardDisk(1, 1, 0, 0, 1))),
         {"file problem misaligned-disk: a sound disk header at file offset 832, 832 bytes "
          "after where disk 0 was expected",
          "disk 0 problem size-below-header: disk size 300 is below the header's 688 bytes: no "
          "track can be read, and the disks the scan finds after it are not shown"}});

    // A size of 0x80000000 or more reads as negative: shown as stored, and as read.
    for (const std::uint32_t stored : {0x80000000u, 0xFFFFFFF0u}) {
        Disk negative = twoSectors();
        negative.diskSize = std::int32_t(stored - 0x80000000u) + INT32_MIN;
        cases.push_back(
            {stored == 0x80000000u ? "disk size 0x80000000" : "disk size 0xFFFFFFF0",
             d88test::buildImage(negative),
             {stored == 0x80000000u
                  ? "disk 0 problem size-below-header: disk size 0x80000000 (2147483648) is "
                    "read as negative, -2147483648, so it is below the header's 688 bytes: no "
                    "track can be read, and the disks the scan finds after it are not shown"
                  : "disk 0 problem size-below-header: disk size 0xFFFFFFF0 (4294967280) is "
                    "read as negative, -16, so it is below the header's 688 bytes: no track "
                    "can be read, and the disks the scan finds after it are not shown"}});
    }

    Disk entries = twoSectors();
    entries.trackEntryOverrides[7] = 5000;
    entries.trackEntryOverrides[9] = -16;
    cases.push_back({"entries past the disk's end", d88test::buildImage(entries),
                     {"disk 0 problem entry-past-disk-end: track 7 entry 5000 lies past the "
                      "disk's end at disk offset 1232",
                      "disk 0 problem entry-past-disk-end: track 9 entry 4294967280 lies past "
                      "the disk's end at disk offset 1232"}});

    // Track 0 says 3 sectors and runs on through track 1 to the disk's end: the last pair of
    // present tracks in the order they start. Tracks 2 and 3 both where the file ends, before
    // the disk's end, hold nothing and start at one offset.
    Disk overlaps = d88test::standardDisk(2, 2, 1, 0, 0);
    for (Sector& s : overlaps.tracks[0].sectors) s.sectorCount = 3;
    Disk atOneOffset = d88test::standardDisk(2, 2, 1, 0, 0);
    atOneOffset.diskSize = 688 + 4 * 272 + 300;
    atOneOffset.trackEntryOverrides[2] = 688 + 4 * 272;
    atOneOffset.trackEntryOverrides[3] = 688 + 4 * 272;
    cases.push_back({"the last two tracks overlap", d88test::buildImage(overlaps),
                     {"disk 0 problem tracks-overlap: track 0 runs 544 bytes into track 1",
                      "track 0 problem count-mismatch: sector 1 says a sector count of 2, the "
                      "first record says 3",
                      "track 0 problem id-mismatch: 2 of 4 records carry another cylinder or "
                      "head than 0,0; the first, sector 1, carries 0,1"}});
    cases.push_back(
        {"two tracks without records at one offset", d88test::buildImage(atOneOffset),
         {"disk 0 problem past-file-end: the disk ends 300 bytes past the end of the file "
          "(1776 bytes)",
          "disk 0 problem tracks-overlap: track 2 and track 3 start at the same offset",
          "track 2 problem cut-short: the file ends before the track's first record, at file "
          "offset 1776",
          "track 3 problem cut-short: the file ends before the track's first record, at file "
          "offset 1776"}});

    // A track's extent ends at the file's end: track 0's one record at 688 says 256 bytes of
    // data, of which the file holds 50 (it ends at 754); track 1 starts at 804, past it.
    for (const int count : {1, 2}) {
        Disk cutData;
        cutData.diskSize = 2000;
        cutData.tracks[0] = trackOf({{0, 0, 1, 1}}, 256);
        cutData.tracks[0].sectors[0].sectorCount = count;
        cutData.trackEntryOverrides[1] = 804;
        Bytes bytes = d88test::buildImage(cutData);
        bytes.resize(754);
        std::vector<std::string> lines = {
            "disk 0 problem past-file-end: the disk ends 1246 bytes past the end of the file "
            "(754 bytes)",
            "track 0 problem cut-short: the file ends inside the track, at file offset 754",
            "track 1 problem cut-short: the file ends before the track's first record, at file "
            "offset 754"};
        if (count == 2) {
            lines.insert(lines.begin() + 2,
                         "track 0 problem count-mismatch: 1 record before the end of the file, "
                         "the sector count says 2");
        }
        cases.push_back({count == 1 ? "data past the file's end, a track after it"
                                    : "a walk the file's end stopped, a track after it",
                         bytes, lines});
    }

    Disk disagree = twoSectors();
    disagree.tracks[0].sectors[1].sectorCount = 3;
    cases.push_back({"records disagree on the count", d88test::buildImage(disagree),
                     {"track 0 problem count-mismatch: sector 2 says a sector count of 3, the "
                      "first record says 2"}});

    // The second record starts at 960 and would end at 976.
    Bytes cutInRecord = d88test::buildImage(twoSectors());
    cutInRecord.resize(970);
    cases.push_back({"the file ends inside a record", cutInRecord,
                     {"disk 0 problem past-file-end: the disk ends 262 bytes past the end of the "
                      "file (970 bytes)",
                      "track 0 problem cut-short: the file ends inside the track, at file offset "
                      "970",
                      "track 0 problem count-mismatch: 1 record before the end of the file, the "
                      "sector count says 2"}});
    Bytes cutBefore = d88test::buildImage(d88test::standardDisk(2, 2, 1, 0, 0));
    cutBefore.resize(688 + 2 * 272);
    cases.push_back({"the file ends where a track starts", cutBefore,
                     {"disk 0 problem past-file-end: the disk ends 544 bytes past the end of the "
                      "file (1232 bytes)",
                      "track 1 problem cut-short: the file ends before the track's first "
                      "record, at file offset 1232"}});

    Disk recordCrosses = twoSectors();
    recordCrosses.diskSize = 968;
    cases.push_back({"the disk's end inside a record", d88test::buildImage(recordCrosses),
                     {"file problem trailing-bytes: 264 bytes after the last disk, from file "
                      "offset 968",
                      "track 0 problem past-disk-end: a record crosses the disk's end at disk "
                      "offset 968",
                      "track 0 problem count-mismatch: 1 record before the disk's end, the "
                      "sector count says 2"}});
    // The file ending before the disk, a track that crosses both ends gets both problems:
    // the second record (960 to 976) crosses the disk's end at 968 and the file's at 965;
    // sector 2's data (976 to 1276) the file's end at 1232 and the disk's at 1250.
    Disk recordCrossesBoth = twoSectors();
    recordCrossesBoth.diskSize = 968;
    Bytes recordCrossesBothBytes = d88test::buildImage(recordCrossesBoth);
    recordCrossesBothBytes.resize(965);
    cases.push_back({"a record across the file's end and the disk's", recordCrossesBothBytes,
                     {"disk 0 problem past-file-end: the disk ends 3 bytes past the end of the "
                      "file (965 bytes)",
                      "track 0 problem cut-short: the file ends inside the track, at file offset "
                      "965",
                      "track 0 problem past-disk-end: a record crosses the disk's end at disk "
                      "offset 968",
                      "track 0 problem count-mismatch: 1 record before the disk's end, the "
                      "sector count says 2"}});
    Disk dataCrossesBoth = twoSectors();
    dataCrossesBoth.tracks[0].sectors[1].dataSize = 300;
    dataCrossesBoth.diskSize = 1250;
    cases.push_back({"data across the file's end and the disk's",
                     d88test::buildImage(dataCrossesBoth),
                     {"disk 0 problem past-file-end: the disk ends 18 bytes past the end of the "
                      "file (1232 bytes)",
                      "track 0 problem cut-short: the file ends inside the track, at file offset "
                      "1232",
                      "track 0 problem past-disk-end: sector 2's data runs 26 bytes past the "
                      "disk's end at disk offset 1250",
                      "track 0 problem size-mismatch: sector 2: data size 300, but size code 1 "
                      "means 256 bytes"}});
    // Sector 2's data starts at 976 and says 300 bytes; the disk and the file end at 1232.
    Disk dataCrosses = twoSectors();
    dataCrosses.tracks[0].sectors[1].dataSize = 300;
    cases.push_back({"data past a disk that ends with the file", d88test::buildImage(dataCrosses),
                     {"track 0 problem past-disk-end: sector 2's data runs 44 bytes past the "
                      "disk's end at disk offset 1232",
                      "track 0 problem size-mismatch: sector 2: data size 300, but size code 1 "
                      "means 256 bytes"}});

    Disk numbers = d88test::standardDisk(1, 3, 1, 0, 0);
    numbers.tracks[0].sectors[1].id.r = 9;
    numbers.tracks[0].sectors[0].id.n = 23;
    numbers.tracks[0].sectors[2].id.n = 24;
    cases.push_back({"missing sectors and size codes at the end of the range",
                     d88test::buildImage(numbers),
                     {"track 0 problem missing-sector: sector 2 missing",
                      "track 0 problem missing-sector: sectors 4 to 8 missing",
                      "track 0 problem size-mismatch: sector 1: data size 256, but size code 23 "
                      "means 1073741824 bytes",
                      "track 0 problem size-mismatch: sector 3: data size 256, but size code 24 "
                      "is out of range"}});

    Disk statuses = d88test::standardDisk(1, 5, 1, 0, 0);
    const unsigned char marks[] = {0xA0, 0xB5, 0xE0, 0xF0, 0x30};
    for (int i = 0; i < 5; ++i) statuses.tracks[0].sectors[std::size_t(i)].status = marks[i];
    cases.push_back({"every status", d88test::buildImage(statuses),
                     {"track 0 problem id-crc-error: sector 1: status 0xA0, ID CRC error",
                      "track 0 problem data-crc-error: sector 2: status 0xB5, data CRC error",
                      "track 0 problem no-address-mark: sector 3: status 0xE0, no address mark",
                      "track 0 problem no-data-mark: sector 4: status 0xF0, no data mark",
                      "track 0 problem unknown-status: sector 5: status 0x30"}});

    // A count-0 record that says 500 bytes of data follow, 16 bytes before the disk's end.
    Disk zero = twoSectors();
    zero.tracks[0].sectors[1].sectorCount = 0;
    zero.tracks[0].sectors[1].dataSize = 500;
    zero.tracks[0].sectors[1].data.resize(0);
    cases.push_back({"a count-0 record near the disk's end", d88test::buildImage(zero),
                     {"track 0 problem count-zero: the record at position 1 (sector 2) has a "
                      "sector count of 0"}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const testsupport::RunResult result = runOn(dir, c.image);
        const std::vector<std::string> lines = problemLinesOf(result.out);
        if (std::string(c.what).find("stray byte") != std::string::npos) {
            // Disk 1 read one byte off has any number of track problems; the file's and the
            // disk's own come first.
            ASSERT_GE(lines.size(), c.problems.size());
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), c.problems);
        } else {
            EXPECT_EQ(lines, c.problems);
        }
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 2);
    }
}
