// d88diff end to end: an image against itself, a clean disk against a damaged dump of it,
// differences that leave the content the same, and trouble.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/Dumps.h"
#include "tests/support/ReadFault.h"
#include "tests/support/Run.h"

namespace {

using d88test::Disk;
using nlohmann::json;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::sectorOf;

// Builds disk images in a scratch folder, runs d88diff on them and checks exit status and output
// against texts spelled out in the tests. A test changes copies of a Disk, write() stores them as
// image files, and diff() then runs the program in that folder, so images go by their bare names.
// The first name is A in the output, the second B. Exit status 0 means the same content, 1 a
// difference, 2 that no comparison could be completed. Some tests run the program again with
// --json to check the same findings as numbers.
RunResult diff(const ScratchDir& dir, const std::vector<std::string>& args) {
    return testsupport::runIn(D88DIFF_PROGRAM, dir, args);
}

// Returns void because ASSERT_TRUE needs that. A failed write is recorded as a failure but leaves
// only this helper, so the calling test goes on to run the program.
void write(const ScratchDir& dir, const std::string& name, const std::vector<Disk>& disks) {
    ASSERT_TRUE(d88test::writeFile(dir.file(name), d88test::buildImage(disks)));
}

TEST(Diff, AnImageAgainstItselfShowsNoDifference) {
    ScratchDir dir;
    // Two disks in one image show that the count runs over the whole file: the second gives 4 * 16
    // = 64 of the 991 sectors.
    write(dir, "a.d88", {d88test::damagedDisk(), d88test::standardDisk(4, 16, 1, 7, 1)});
    const RunResult result = diff(dir, {"a.d88", "a.d88"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "compared 991 sectors: 0 differ, 0 only in A, 0 only in B, 0 tracks in another order\n");
    EXPECT_EQ(result.err, "");
}

// Each kind of damage goes to a track of its own or a sector of its own, so that its line can be
// told from the others. The clean disk has 60 * 16 = 960 sectors; 16 go with track 20, 1 from
// track 36 and 2 from track 55, which makes 19 only in A and leaves 941 compared.
TEST(Diff, ACleanDiskAgainstADamagedDumpListsExactlyTheDamage) {
    const Disk clean = d88test::standardDisk(60, 16, 1, 0x1357u);
    Disk damaged = clean;
    damaged.mediaType = 0x20;
    // One damaged sector gives two lines, data and status, but counts once among the 4 that
    // differ; the others are the short sector on track 10 and the two changed on track 12.
    testsupport::damage(damaged, 4, 1);
    testsupport::removeSector(damaged, 36, 3);
    // Keeps the first 14 sectors, so those at positions 14 and 15 are the ones missing in B.
    testsupport::cutTrack(damaged, 55, 14);
    damaged.tracks.erase(20);
    // The 200 bytes left still agree with A, so a size line is expected and no data line.
    sectorOf(damaged, 10, 2).data.resize(200);
    sectorOf(damaged, 12, 1).density = 0x40;
    sectorOf(damaged, 12, 2).deletedMark = 0x10;
    damaged.tracks[60] = d88test::trackOf(60, {1, 2}, 1, 256);
    // The copy has the same C, H, R and N as the first sector, so it pairs with nothing in A and
    // is shown as occurrence 2, "#2". With the two sectors of track 60 it makes the 3 only in B.
    damaged.tracks[5].sectors.push_back(damaged.tracks[5].sectors[0]);  // an ID once more
    ScratchDir dir;
    write(dir, "clean.d88", {clean});
    write(dir, "damaged.d88", {damaged});
    const RunResult result = diff(dir, {"clean.d88", "damaged.d88"});
    EXPECT_EQ(result.exitStatus, 1);
    // Looks R up by position on the track, not by R, so the expected text follows the order
    // standardDisk gave it. C and H stand in the literals: track 55 is 27,1, from 55 / 2 and 55 %
    // 2.
    const auto r = [&](int track, std::size_t i) {
        return std::to_string(clean.tracks.at(track).sectors[i].id.r);
    };
    EXPECT_EQ(result.out,
              "disk 0 media-type: 0x10 in A, 0x20 in B\n"
              "disk 0 track 4 sector 2,0,1,1 data: 37 of 256 bytes differ, the first at byte 3\n"
              "disk 0 track 4 sector 2,0,1,1 status: 0x00 in A, 0xB0 in B\n"
              "disk 0 track 5 sector 2,1," + r(5, 0) + ",1#2 sector-only-in-b: status 0x00, 256 bytes\n"
              "disk 0 track 10 sector 5,0,2,1 size: 256 bytes in A, 200 in B\n"
              "disk 0 track 12 sector 6,0,1,1 density: 0x00 in A, 0x40 in B\n"
              "disk 0 track 12 sector 6,0,2,1 deleted-mark: 0x00 in A, 0x10 in B\n"
              "disk 0 track 20 track-only-in-a: 16 sectors\n"
              "disk 0 track 36 sector 18,0,3,1 sector-only-in-a: status 0x00, 256 bytes\n"
              "disk 0 track 55 sector 27,1," + r(55, 14) + ",1 sector-only-in-a: status 0x00, 256 bytes\n"
              "disk 0 track 55 sector 27,1," + r(55, 15) + ",1 sector-only-in-a: status 0x00, 256 bytes\n"
              "disk 0 track 60 track-only-in-b: 2 sectors\n"
              "compared 941 sectors: 4 differ, 19 only in A, 3 only in B, 0 tracks in another "
              "order\n");
    EXPECT_EQ(result.err, "");

    // The same as one document.
    const RunResult asJson = diff(dir, {"--json", "clean.d88", "damaged.d88"});
    EXPECT_EQ(asJson.exitStatus, 1);
    json document;
    // Asserted, since the checks below mean nothing without a parsed document; the raw output is
    // shown on failure.
    ASSERT_NO_THROW(document = json::parse(asJson.out)) << asJson.out;
    EXPECT_EQ(document["compared"], 941);
    EXPECT_EQ(document["differing"], 4);
    EXPECT_EQ(document["sameContent"], false);
    // Checked before the entries are taken by position. They follow the order of the text lines,
    // so [0] is the media type, [1] and [2] are the data and status of track 4, [3] the repeated
    // ID and [4] the short sector.
    ASSERT_EQ(document["differences"].size(), 12u);
    const json& data = document["differences"][1];
    EXPECT_EQ(data["code"], "data");
    EXPECT_EQ(data["track"], 4);
    EXPECT_EQ(data["sector"], json({{"c", 2}, {"h", 0}, {"r", 1}, {"n", 1}, {"occurrence", 1}}));
    EXPECT_EQ(data["detail"], "37 of 256 bytes differ, the first at byte 3");
    // The media type belongs to the disk, so the entry has no track. count() asks without adding
    // the key, which [] on a json that is not const would do.
    EXPECT_EQ(document["differences"][0].count("track"), 0u);
    // The numbers beside the words.
    EXPECT_EQ(document["onlyInA"], 19);
    EXPECT_EQ(document["onlyInB"], 3);
    EXPECT_EQ(data["statusA"], 0);
    EXPECT_EQ(data["statusB"], 0xB0);
    EXPECT_EQ(data["differing"], 37);
    EXPECT_EQ(data["bytes"], 256);
    EXPECT_EQ(data["firstAt"], 3);
    EXPECT_EQ(data.count("bothMarked"), 0u) << "only B's copy is marked";
    const json& status = document["differences"][2];
    EXPECT_EQ(status["code"], "status");
    EXPECT_EQ(status["a"], 0);
    EXPECT_EQ(status["b"], 0xB0);
    EXPECT_EQ(document["differences"][0]["b"], 0x20);
    const json& onlyInB = document["differences"][3];
    EXPECT_EQ(onlyInB["code"], "sector-only-in-b");
    EXPECT_EQ(onlyInB["status"], 0);
    EXPECT_EQ(onlyInB["bytes"], 256);
    EXPECT_EQ(document["differences"][4]["a"], 256);
    EXPECT_EQ(document["differences"][4]["b"], 200);
}

TEST(Diff, WhatOnlyOneFileHoldsAndTheOrderOfATrackDiffer) {
    const Disk twoD = d88test::standardDisk(4, 16, 1, 0);
    // N is part of a sector's ID, so no sector of one disk pairs with one of the other: 4 * 16 =
    // 64 are only in A and 4 * 26 = 104 only in B.
    const Disk twoHD = d88test::standardDisk(4, 26, 0, 0);  // another size code throughout
    Disk reordered = twoD;
    // Indices 3 and 9 are numbers 4 and 10 in the output, which counts from 1. One line is
    // expected for the track, naming the first sector out of place.
    std::swap(reordered.tracks[2].sectors[3], reordered.tracks[2].sectors[9]);
    Disk markedA = twoD;
    Disk markedB = twoD;
    // Both copies get the same damage and the same status, so no status line is due, and the
    // changes made to B below are the whole difference.
    testsupport::damage(markedA, 1, 5, 0xB0);
    testsupport::damage(markedB, 1, 5, 0xB0);
    sectorOf(markedB, 1, 5).data[0] ^= 1;
    sectorOf(markedB, 1, 5).data[7] ^= 1;
    // The data is compared over the 255 bytes both copies hold; the byte missing from B shows in
    // the size line and is not counted as a third differing byte.
    sectorOf(markedB, 1, 5).data.pop_back();
    struct Case {
        const char* what;
        Disk a;
        Disk b;
        std::string out;
        json firstNumbers;  // some of the JSON document's numbers of the first difference
    };
    const Case cases[] = {
        {"a 2D disk against a 2HD disk", twoD, twoHD,
         "compared 0 sectors: 0 differ, 64 only in A, 104 only in B, 0 tracks in another "
         "order\n",
         json::object()},
        {"a track stored in another order", twoD, reordered,
         "disk 0 track 2 order: stored in another order: sector 1,0,4,1 is number 4 of those "
         "both hold in A, 10 in B\n"
         "compared 64 sectors: 0 differ, 0 only in A, 0 only in B, 1 tracks in another order\n",
         {{"positionA", 4}, {"positionB", 10}, {"c", 1}, {"h", 0}, {"r", 4}, {"n", 1}}},
        {"two marked copies", markedA, markedB,
         "disk 0 track 1 sector 0,1,5,1 data: 2 of 255 bytes differ, the first at byte 0; both "
         "marked, 0xB0 in A, 0xB0 in B\n"
         "disk 0 track 1 sector 0,1,5,1 size: 256 bytes in A, 255 in B; both marked, 0xB0 in A, "
         "0xB0 in B\n"
         "compared 64 sectors: 1 differ, 0 only in A, 0 only in B, 0 tracks in another order\n",
         {{"bothMarked", 1}, {"statusA", 0xB0}, {"statusB", 0xB0}, {"differing", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write(dir, "a.d88", {c.a});
        write(dir, "b.d88", {c.b});
        const RunResult result = diff(dir, {"a.d88", "b.d88"});
        // A changed order alone is enough for exit status 1, even with 0 sectors that differ.
        EXPECT_EQ(result.exitStatus, 1);
        // A 2D against a 2HD disk: a line a sector, then the summary, which counts them.
        const bool summaryOnly = c.out.rfind("compared", 0) == 0;
        // The last "compared" begins the summary. Were it missing, rfind would give npos and
        // substr would throw, which fails the test.
        EXPECT_EQ(summaryOnly ? result.out.substr(result.out.rfind("compared")) : result.out, c.out);
        if (c.firstNumbers.empty()) continue;
        const json document = json::parse(diff(dir, {"--json", "a.d88", "b.d88"}).out);
        for (const auto& [name, value] : c.firstNumbers.items()) {
            // A number missing from the document reads as null here and fails the comparison.
            EXPECT_EQ(document["differences"][0][name], value) << name;
        }
    }
}

TEST(Diff, TheNameAndWriteProtectLeaveTheContentTheSame) {
    Disk a = d88test::standardDisk(2, 4, 1, 0);
    Disk b = a;
    // A control character in the name tests the escaping: the text output shows it as \x1B, while
    // the JSON gives the name as hex, ending in 1B.
    b.name = "OTHER\x1b";
    b.writeProtect = 0x10;
    struct Case {
        const char* what;
        std::vector<Disk> second;
        int exitStatus;
        std::string out;
    };
    // The first case prints two lines yet exits with 0. In the second, the extra disk is reported
    // once for the file and its 2 * 4 = 8 sectors are only counted.
    const Case cases[] = {
        {"name and write protect", {b}, 0,
         "disk 0 name: \"DISK0\" in A, \"OTHER\\x1B\" in B\n"
         "disk 0 write-protect: 0x00 in A, 0x10 in B\n"
         "compared 8 sectors: 0 differ, 0 only in A, 0 only in B, 0 tracks in another order\n"},
        {"a disk more in B", {a, a}, 1,
         "file more-disks: 1 disks in A, 2 in B\n"
         "compared 8 sectors: 0 differ, 0 only in A, 8 only in B, 0 tracks in another order\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write(dir, "a.d88", {a});
        write(dir, "b.d88", c.second);
        const RunResult result = diff(dir, {"a.d88", "b.d88"});
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
    }
    // The names' bytes themselves, for those who show them in their own words.
    ScratchDir dir;
    write(dir, "a.d88", {a});
    write(dir, "b.d88", {b});
    // Held by value, because the parsed document is a temporary that is gone after this statement.
    const json name = json::parse(diff(dir, {"--json", "a.d88", "b.d88"}).out)["differences"][0];
    EXPECT_EQ(name["code"], "name");
    EXPECT_EQ(name["nameHexA"], "4449534B30");
    EXPECT_EQ(name["nameHexB"], "4F544845521B");
}

TEST(Diff, TroubleIsExitStatusTwo) {
    ScratchDir dir;
    write(dir, "a.d88", {d88test::standardDisk(2, 4, 1, 0)});
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    const std::string usage = "usage: d88diff [--json] A B\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"nothing", {}, usage},
        {"one image", {"a.d88"}, usage},
        {"three images", {"a.d88", "a.d88", "a.d88"}, usage},
        {"an unknown option", {"-q", "a.d88", "a.d88"}, usage},
        {"an image that is not there", {"a.d88", "none.d88"},
         "d88diff: none.d88: No such file or directory\n"},
        {"a file without a disk", {"empty.d88", "a.d88"}, "d88diff: empty.d88: no disk image found\n"},
        {"a folder", {"a.d88", "."}, "d88diff: .: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = diff(dir, c.args);
        EXPECT_EQ(result.exitStatus, 2);
        // Standard output stays empty, so a caller cannot take trouble for an empty comparison.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    // A read that fails is trouble, not a difference; a document cut short is not shown.
    write(dir, "b.d88", {d88test::twoDDump(2)});
    write(dir, "c.d88", {d88test::twoDDump(0)});
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "text");
        testsupport::RunOptions options;
        options.workDir = dir.path();
        // A null reason means the fault is in place. Otherwise GTEST_SKIP ends the whole test
        // here, not just this pass.
        if (const char* reason = addReadFault(options, {300000, 1}, dir.file("fired"))) {
            GTEST_SKIP() << reason;
        }
        std::vector<std::string> args = {"c.d88", "b.d88"};
        if (json) args.insert(args.begin(), "--json");
        const RunResult result = testsupport::runProgram(D88DIFF_PROGRAM, args, options);
        // The marker file shows that the fault was really met. It is removed so that the JSON pass
        // cannot succeed on the one left by the text pass.
        EXPECT_TRUE(std::filesystem::exists(dir.file("fired")));
        std::filesystem::remove(dir.file("fired"));
        EXPECT_EQ(result.exitStatus, 2);
        // The wording for EIO comes from the C library, so it is asked for at run time.
        EXPECT_EQ(result.err, "d88diff: c.d88: read error: " + std::string(std::strerror(EIO)) + "\n");
        // Only the JSON run must print nothing; the text run is left free to have shown lines
        // before the read failed.
        if (json) {
            EXPECT_EQ(result.out, "");
        }
    }

    // After "--" a name may start with '-'.
    write(dir, "-a.d88", {d88test::standardDisk(2, 4, 1, 0)});
    // Without "--" the name would be read as an option, as "-q" is above. Both images are built
    // alike, so 0 is due.
    EXPECT_EQ(diff(dir, {"--", "-a.d88", "a.d88"}).exitStatus, 0);
}

}  // namespace
