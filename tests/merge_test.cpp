// d88merge end to end: dumps damaged in different places merge back to the clean disk, the
// rules for copies that disagree, repeated IDs, foreign disks, and what it refuses.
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

using d88test::Bytes;
using d88test::Disk;
using testsupport::damage;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::sectorOf;
using testsupport::sectorsOf;

// Runs the d88merge program on dumps derived from one known disk and checks both what it reports
// and what it writes. A test copies a clean Disk, harms the copies, stores them with write() and
// calls merge() in the same scratch folder; the merged image is then read back by sector, by
// stored ID order or byte for byte. The tests pin three exit statuses: 0 for a merge without open
// questions, 2 for an image written with conflicts or bad sectors left, 1 for a refusal or
// failure. Reports count inputs from 1, in the order of the arguments.
RunResult merge(const ScratchDir& dir, const std::vector<std::string>& args) {
    return testsupport::runIn(D88MERGE_PROGRAM, dir, args);
}

// Stores a single disk; the test that needs two in one file calls writeFile itself. ASSERT_TRUE
// requires the void return.
void write(const ScratchDir& dir, const std::string& name, const Disk& disk) {
    ASSERT_TRUE(d88test::writeFile(dir.file(name), d88test::buildImage(disk)));
}

// The ID as the reports print it: C and H from the track number, then R, then size code 1. Track
// 55 with R 3 gives "27,1,3,1". It fits disks of 256-byte sectors only.
std::string idText(int track, int r) {
    return std::to_string(track >> 1) + "," + std::to_string(track & 1) + "," + std::to_string(r) +
           ",1";
}

// Fits disk 0 and the first occurrence of an ID, since no "#2" or the like is added.
std::string taken(int track, int r, int input) {
    return "disk 0 track " + std::to_string(track) + " sector " + idText(track, r) +
           " taken: from input " + std::to_string(input) + "\n";
}

// The fifteen files varnop cuts from the image at `path`, by name.
std::vector<std::string> cutFiles(const std::string& path) {
    // The program runs in a folder of its own, so whatever it leaves there is its output and
    // nothing else. The path handed in must therefore be valid from that folder too.
    ScratchDir work;
    testsupport::RunOptions options;
    options.workDir = work.path();
    const RunResult result = testsupport::runProgram(VARNOP_PROGRAM, {path}, options);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> files;
    // Name and content go into one string, so comparing two lists checks both at once.
    for (const std::string& name : work.entries()) files.push_back(name + ":" + readFile(work.file(name)));
    return files;
}

TEST(Merge, DumpsDamagedInDifferentPlacesMergeBackToTheCleanDisk) {
    // 80 tracks of 16 sectors make the 1280 in the summary. The damage below is laid out so that
    // each sector stays sound in at least one dump; otherwise the merge could not give back the
    // clean disk.
    const Disk clean = d88test::standardDisk(80, 16, 1, 0x2468u);
    // The first dump: data CRC errors with wrong data on DRIVER's track, an ID CRC error, a
    // sector missing, and MUS04's track cut short after 10 of its 16 records.
    Disk first = clean;
    damage(first, 4, 1);
    damage(first, 4, 2);
    damage(first, 40, 7, 0xA0);
    testsupport::removeSector(first, 36, 3);
    testsupport::cutTrack(first, 55, 10);
    // The second and third: damage elsewhere, some of it where the first is damaged too.
    Disk second = clean;
    damage(second, 36, 5);
    damage(second, 10, 1, 0xF0);
    // Track 4 sector 1 is now bad in the first two dumps, which leaves the third as its only
    // source.
    damage(second, 4, 1);
    testsupport::cutTrack(second, 41, 8);
    Disk third = clean;
    damage(third, 10, 2, 0xE0);
    testsupport::removeSector(third, 40, 7);
    // damage() wants an R, not a position, so the 13th stored record is translated through its ID.
    // It lies in the part cut from the first dump, and the second remains the only sound source
    // for it.
    damage(third, 55, clean.tracks.at(55).sectors[12].id.r);

    ScratchDir dir;
    write(dir, "clean.d88", clean);
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    write(dir, "three.d88", third);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88", "three.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // In the first dump's track order; the sectors it lacks follow, in the second's order.
    std::string expected = taken(4, 1, 3) + taken(4, 2, 2) + taken(36, 3, 2) + taken(40, 7, 2);
    // Positions 10 to 15 are the six records cut from the first dump. Their R values come from the
    // clean disk because the stored order is scrambled, and the lines must follow that order.
    for (std::size_t i = 10; i < 16; ++i) {
        const int r = clean.tracks.at(55).sectors[i].id.r;
        expected += taken(55, r, 2);  // the third dump's 13th is damaged too
    }
    // The four single sectors and the six from the cut track make 10. Damage in the second and
    // third dumps where the first is sound is neither reported nor counted.
    expected += "merged 1280 sectors: 10 repaired, 0 conflicts, 0 still bad\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_TRUE(sectorsOf(dir.file("merged.d88")) == sectorsOf(dir.file("clean.d88")));
    EXPECT_EQ(cutFiles(dir.file("merged.d88")), cutFiles(dir.file("clean.d88")));
    // The counter-check: the damage in the first dump does change the cut files, so the equality
    // above means something.
    EXPECT_NE(cutFiles(dir.file("one.d88")), cutFiles(dir.file("clean.d88")));
}

TEST(Merge, CopiesThatDisagreeFollowTheRules) {
    const Disk clean = d88test::standardDisk(2, 16, 1, 0);
    const std::string line = "disk 0 track 0 sector 0,0,5,1 ";
    // One input's version of sector 5; its place in the list of copies gives the input number.
    struct Copy {
        unsigned char status;
        char data;  // 'x' or 'y': which of two contents sector 5 holds
    };
    struct Case {
        const char* what;
        std::vector<Copy> copies;
        char merged;
        int mergedStatus;
        std::string lines;
        int exitStatus;
    };
    // Only the deciding copies vote: the sound ones if there are any, otherwise the marked ones.
    // In the third case x is held by inputs 1 and 3, but input 1 is marked 0xB0, so the vote is
    // one to one and the earlier sound copy, input 2's y, wins with "1 of 2". A sector counts
    // under one heading in the summary: that case is a conflict and not also a repair. Without a
    // sound copy the status comes from the earliest input of the majority, 0xA0 and not 0xF0.
    const Case cases[] = {
        {"sound copies differ: the majority's data", {{0, 'x'}, {0, 'y'}, {0, 'y'}}, 'y', 0,
         line + "taken: from input 2\n" + line +
             "conflict: sound copies differ; input 2's data, which 2 of 3 agree on\n"
             "merged 32 sectors: 0 repaired, 1 conflicts, 0 still bad\n",
         2},
        {"a tie: the earliest input's", {{0, 'x'}, {0, 'y'}}, 'x', 0,
         line + "conflict: sound copies differ; input 1's data, which 1 of 2 agree on\n"
                "merged 32 sectors: 0 repaired, 1 conflicts, 0 still bad\n",
         2},
        {"a tie among later inputs: the earliest of them", {{0xB0, 'x'}, {0, 'y'}, {0, 'x'}}, 'y', 0,
         line + "taken: from input 2\n" + line +
             "conflict: sound copies differ; input 2's data, which 1 of 2 agree on\n"
             "merged 32 sectors: 0 repaired, 1 conflicts, 0 still bad\n",
         2},
        {"one sound copy wins over a marked majority", {{0, 'x'}, {0xB0, 'y'}, {0xB0, 'y'}}, 'x', 0,
         "merged 32 sectors: 0 repaired, 0 conflicts, 0 still bad\n", 0},
        {"deleted data as stored is sound", {{0xB0, 'x'}, {0x10, 'y'}}, 'y', 0x10,
         line + "taken: from input 2\nmerged 32 sectors: 1 repaired, 0 conflicts, 0 still bad\n",
         0},
        {"no sound copy: the marked majority, its status kept",
         {{0xB0, 'x'}, {0xA0, 'y'}, {0xF0, 'y'}}, 'y', 0xA0,
         line + "taken: from input 2\n" + line +
             "still-bad: no sound copy; input 2's data, which 2 of 3 agree on, status 0xA0\n"
             "merged 32 sectors: 0 repaired, 0 conflicts, 1 still bad\n",
         2},
        {"an unknown status is not sound", {{0x30, 'x'}, {0, 'y'}}, 'y', 0,
         line + "taken: from input 2\nmerged 32 sectors: 1 repaired, 0 conflicts, 0 still bad\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::vector<std::string> args = {"-o", "merged.d88"};
        for (std::size_t i = 0; i < c.copies.size(); ++i) {
            // A fresh copy for each input: the other 31 sectors are equal and sound throughout, so
            // any line in the report is about sector 5.
            Disk disk = clean;
            d88test::Sector& s = sectorOf(disk, 0, 5);
            s.status = c.copies[i].status;
            // Content x is what standardDisk put there; y is a fill that replaces it at the same
            // length.
            if (c.copies[i].data == 'y') s.data.assign(s.data.size(), 0x77);
            const std::string name = "in" + std::to_string(i + 1) + ".d88";
            write(dir, name, disk);
            args.push_back(name);
        }
        const RunResult result = merge(dir, args);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_EQ(result.out, c.lines);
        const auto merged = sectorsOf(dir.file("merged.d88"));
        // The key is disk, track, C, H, R, N and the occurrence counted from 0. A missing sector
        // makes at() throw, which fails the test.
        const auto& sector = merged.at({0, 0, 0, 0, 5, 1, 0});
        // sectorOf takes a Disk that is not const. The cast holds only as long as the result is
        // just copied from: clean is a const object, and writing to it would be undefined.
        Bytes expected = sectorOf(const_cast<Disk&>(clean), 0, 5).data;
        if (c.merged == 'y') expected.assign(expected.size(), 0x77);
        EXPECT_TRUE(sector.data == expected);
        EXPECT_EQ(sector.status, c.mergedStatus);
        // 2 tracks of 16 sectors: the merge neither added a sector nor lost one.
        EXPECT_EQ(merged.size(), 32u);
    }
}

TEST(Merge, RepeatedIdsKeepTheirOccurrences) {
    // Copy protection: sector 1 twice on track 0, with different data.
    Disk clean;
    clean.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 1}}, 256);
    // The two sectors with R 1 must differ in content, or a mix-up of their occurrences would go
    // unnoticed.
    clean.tracks[0].sectors[2].data.assign(256, 0xC3);
    Disk first = clean;  // its first sector 1 damaged
    damage(first, 0, 1);
    Disk second = clean;  // its second sector 1 damaged, and a third one that the first lacks
    // The last argument is the occurrence, counted from 0, so 1 means the second sector 1. It is
    // the record at position 2 that the next line fills with other data.
    testsupport::sectorOf(second, 0, 1, 1).status = 0xB0;
    second.tracks[0].sectors[2].data.assign(256, 0x11);
    d88test::Sector third = clean.tracks[0].sectors[0];
    third.data.assign(256, 0x99);
    second.tracks[0].sectors.push_back(third);
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Occurrences are matched one by one. The first is marked in input 1 and sound in input 2, so
    // it is taken; the second is sound in input 1 and gives no line; the third exists in input 2
    // alone and is printed as #3. Three sectors of the first dump and one added make 4.
    EXPECT_EQ(result.out, "disk 0 track 0 sector 0,0,1,1 taken: from input 2\n"
                          "disk 0 track 0 sector 0,0,1,1#3 taken: from input 2\n"
                          "merged 4 sectors: 2 repaired, 0 conflicts, 0 still bad\n");
    const auto merged = sectorsOf(dir.file("merged.d88"));
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 0}).data == clean.tracks[0].sectors[0].data);
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 1}).data == clean.tracks[0].sectors[2].data);
    // Occurrence 2 in the key is the one the report calls #3.
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 2}).data == third.data);
    // In the first dump's stored order, the third occurrence after them.
    d88::D88Image image;
    ASSERT_TRUE(image.open(dir.file("merged.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    unsigned char ids[16];
    // Each listed ID takes four bytes, so four sectors fill the 16 exactly.
    ASSERT_EQ(image.listSectorIds(0, ids, 16), 16);
    EXPECT_EQ(Bytes(ids, ids + 16), Bytes({0, 0, 1, 1, 0, 0, 2, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST(Merge, ATrackOrADiskTheFirstLacksComesFromTheFirstThatHoldsIt) {
    Disk first = d88test::standardDisk(4, 16, 1, 0);
    // Tracks 0 to 2 are complete in the first dump, so track 3 is the only one that has to come
    // from elsewhere.
    first.tracks.erase(3);
    Disk second = d88test::standardDisk(4, 16, 1, 0x99u);  // stored in another order
    Disk third = d88test::standardDisk(4, 16, 1, 0x55u);
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    write(dir, "three.d88", third);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88", "three.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // This comparison goes by ID and does not see the stored order. The ID lists read below do,
    // and they tell whether track 3 came from the second dump or the third.
    EXPECT_TRUE(sectorsOf(dir.file("merged.d88")) == sectorsOf(dir.file("two.d88")));
    d88::D88Image merged, two;
    // The && matters: a disk can be selected only after its image is open.
    ASSERT_TRUE(merged.open(dir.file("merged.d88").c_str()) && merged.selectDisk(0));
    ASSERT_TRUE(two.open(dir.file("two.d88").c_str()) && two.selectDisk(0));
    unsigned char mergedIds[64], secondIds[64];
    ASSERT_EQ(merged.listSectorIds(3, mergedIds, 64), 64);
    ASSERT_EQ(two.listSectorIds(3, secondIds, 64), 64);
    EXPECT_EQ(Bytes(mergedIds, mergedIds + 64), Bytes(secondIds, secondIds + 64));
    EXPECT_EQ(std::string(merged.diskName()), "DISK0");
}

TEST(Merge, EveryDiskOfTheFirstIsMergedWithTheSameDiskOfTheOthers) {
    // The first file holds two disks, the second one: its disk 0 repairs the first's disk 0,
    // and disk 1 comes from the first alone.
    Disk zero = d88test::standardDisk(4, 16, 1, 0, 0);
    Disk damagedZero = zero;
    damage(damagedZero, 2, 9);
    Disk one = d88test::standardDisk(3, 8, 2, 5, 1);
    // No other input holds disk 1, so this damage cannot be repaired and turns the exit status
    // into 2 although disk 0 comes out whole.
    damage(one, 1, 4);
    ScratchDir dir;
    // The program takes both disks from this one file; disk 0 of the second file is matched to the
    // first of them.
    ASSERT_TRUE(d88test::writeFile(dir.file("one.d88"), d88test::buildImage({damagedZero, one})));
    write(dir, "two.d88", zero);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    // 64 sectors on disk 0 and 3 times 8 on disk 1 make 88. "1 of 1" shows that the single copy is
    // the only one that votes.
    EXPECT_EQ(result.out,
              "disk 0 track 2 sector 1,0,9,1 taken: from input 2\n"
              "disk 1 track 1 sector 0,1,4,2 still-bad: no sound copy; input 1's data, which 1 of 1 "
              "agree on, status 0xB0\n"
              "merged 88 sectors: 1 repaired, 0 conflicts, 1 still bad\n");
    // Built with the damage still in it: a sector without a sound copy is written as it was
    // dumped, mark included. The result must then equal the undamaged disk 0 followed by these
    // bytes.
    const Bytes second = d88test::buildImage(one);
    EXPECT_EQ(readFile(dir.file("merged.d88")),
              readFile(dir.file("two.d88")) + std::string(second.begin(), second.end()));
}

TEST(Merge, AForeignDiskIsRefusedAndNothingWritten) {
    const Disk own = d88test::standardDisk(4, 16, 1, 0);  // 64 sectors
    struct Case {
        const char* what;
        int tracksKept;  // of the other dump, the first ones
        Disk other;
        bool refused;
    };
    // Two tracks of 16 leave 32 of the 64 sectors, which is just enough to be accepted; one sector
    // fewer, 31, is refused.
    Disk half = own;
    half.tracks.erase(2);
    half.tracks.erase(3);
    Disk lessThanHalf = half;
    lessThanHalf.tracks[1].sectors.pop_back();
    // The disk of another format also has sectors with R from 1 to 8, but their size code is 2, so
    // none of their IDs is found and the count is 0.
    const Case cases[] = {
        {"another format", 4, d88test::standardDisk(4, 8, 2, 0), true},
        {"half of the sectors", 2, half, false},
        {"one sector less than half", 2, lessThanHalf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write(dir, "own.d88", own);
        write(dir, "other.d88", c.other);
        // A good third dump does not help: one foreign input refuses the whole run.
        write(dir, "third.d88", own);
        // An earlier output with known content, so that a refusal can be seen to leave it alone.
        ASSERT_TRUE(d88test::writeFile(dir.file("merged.d88"), {'o', 'l', 'd'}));
        const RunResult result = merge(dir, {"-o", "merged.d88", "own.d88", "other.d88", "third.d88"});
        if (!c.refused) {
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            continue;
        }
        const int found = c.other.tracks.size() == 4 ? 0 : 31;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "d88merge: other.d88: not a dump of the same disk as own.d88: " +
                                  std::to_string(found) + " of its 64 sectors found\n");
        EXPECT_EQ(readFile(dir.file("merged.d88")), "old");
        // The full listing also shows that no temporary file stays behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"merged.d88", "other.d88", "own.d88",
                                                           "third.d88"}));
    }
}

TEST(Merge, WhatItRefuses) {
    ScratchDir dir;
    write(dir, "a.d88", d88test::standardDisk(2, 4, 1, 0));
    write(dir, "b.d88", d88test::standardDisk(2, 4, 1, 0));
    const std::string usage = "usage: d88merge [--json] -o OUT IN1 IN2 [IN...]\n";
    std::vector<std::string> seventeen = {"-o", "out.d88"};
    for (int i = 0; i < 17; ++i) seventeen.push_back("a.d88");
    // Drops the last name, leaving the option, its value and 16 inputs: the most the program
    // accepts, with 17 giving the usage text.
    std::vector<std::string> sixteen(seventeen.begin(), seventeen.end() - 1);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitStatus;
        std::string err;
    };
    // Sixteen times the same file is allowed: an image may be read more than once, but it may not
    // also be the output. With no -o, three names are still a usage error, so none of them is
    // silently taken as the output.
    const Case cases[] = {
        {"nothing", {}, 1, usage},
        {"one input", {"-o", "out.d88", "a.d88"}, 1, usage},
        {"no output", {"a.d88", "b.d88"}, 1, usage},
        {"no output among three", {"a.d88", "b.d88", "b.d88"}, 1, usage},
        {"an empty output name", {"-o", "", "a.d88", "b.d88"}, 1, usage},
        {"seventeen inputs", seventeen, 1, usage},
        {"an unknown option", {"-o", "out.d88", "-x", "a.d88", "b.d88"}, 1, usage},
        {"sixteen inputs", sixteen, 0, ""},
        {"the output is an input", {"-o", "b.d88", "a.d88", "b.d88"}, 1,
         "d88merge: b.d88: is an image being read; not replaced\n"},
        {"an input that is not there", {"-o", "out.d88", "a.d88", "none.d88"}, 1,
         "d88merge: none.d88: No such file or directory\n"},
        {"a first input without a disk", {"-o", "out.d88", "empty.d88", "a.d88"}, 1,
         "d88merge: empty.d88: no disk image found\n"},
        {"an output folder that is not there", {"-o", "none/out.d88", "a.d88", "b.d88"}, 1,
         "d88merge: none/out.d88: No such file or directory\n"},
    };
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    // Kept to show at the end that the case naming b.d88 as output and input did not touch it.
    const std::string before = readFile(dir.file("b.d88"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = merge(dir, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(readFile(dir.file("b.d88")), before);
}

TEST(Merge, AFailedReadOrWriteLeavesWhatWasThere) {
    ScratchDir dir;
    write(dir, "one.d88", d88test::twoDDump(1));
    write(dir, "two.d88", d88test::twoDDump(2));
    ASSERT_TRUE(d88test::writeFile(dir.file("merged.d88"), {'o', 'l', 'd'}));
    // Copied into a string at once, because a later strerror call may overwrite the text it points
    // to.
    const std::string eio = std::strerror(EIO);
    enum class Fault { kRead, kIdentity, kClose };
    struct Case {
        const char* what;
        Fault fault;
        std::string err;
    };
    const Case cases[] = {
        // Past the first window of either file: a read of the first input's tracks.
        {"a read of an input", Fault::kRead, "d88merge: one.d88: read error: " + eio + "\n"},
        // The second fstat at open tells which file it is: not knowing, the output could be it.
        {"an input's identity", Fault::kIdentity, "d88merge: two.d88: read error: " + eio + "\n"},
        {"the close of the merged image", Fault::kClose, "d88merge: merged.d88: " + eio + "\n"},
    };
    // Collects the cases whose fault cannot be set up here, so that the others still run; a skip
    // inside the loop would end the test at the first of them.
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunOptions options;
        options.workDir = dir.path();
        const std::string fired = dir.file("fired");
        // Null when the fault is in place, otherwise the reason why it cannot be, which note()
        // records.
        const char* reason =
            c.fault == Fault::kRead       ? addReadFault(options, {200000, 1}, fired)
            : c.fault == Fault::kIdentity ? testsupport::addFstatFault(options, "two.d88", 2, fired)
                                          : addCloseFault(options, "merged.d88", fired);
        if (notHere.note(c.what, reason)) continue;
        const RunResult result = testsupport::runProgram(
            D88MERGE_PROGRAM, {"-o", "merged.d88", "one.d88", "two.d88"}, options);
        // Without the marker a case could pass on some unrelated error. It is removed so that the
        // next case has to make its own.
        EXPECT_TRUE(std::filesystem::exists(dir.file("fired")));
        std::filesystem::remove(dir.file("fired"));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        // This holds even when closing the merged image fails, so the old file must not be
        // replaced before that close has succeeded. The listing that follows shows no partial
        // output either.
        EXPECT_EQ(readFile(dir.file("merged.d88")), "old");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"merged.d88", "one.d88", "two.d88"}));
    }
    // Comes after the loop, so the cases that could run have been checked by now.
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(Merge, TheJsonDocumentSaysTheSame) {
    Disk clean;
    clean.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 1, 1}}, 256);
    Disk first = clean;
    // Marks the second occurrence, index 1 here, which the document gives as "occurrence":2
    // because it counts from 1.
    testsupport::sectorOf(first, 0, 1, 1).status = 0xB0;
    Disk second = clean;
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    const RunResult result = merge(dir, {"--json", "-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(result.out)) << result.out;
    // The whole document is compared, so an extra or missing key fails while the order of keys
    // does not matter. The marked copy has no vote once a sound one exists, hence 1 agreeing of 1
    // copy, and the status is that of the merged sector.
    EXPECT_EQ(document, nlohmann::json::parse(R"({"sectors":[{"disk":0,"track":0,"c":0,"h":0,
        "r":1,"n":1,"occurrence":2,"code":"taken","input":2,"agreeing":1,"copies":1,"status":0}],
        "merged":2,"repaired":1,"conflicts":0,"stillBad":0,"output":"merged.d88",
        "inputs":["one.d88","two.d88"]})"));
    // Nothing to say of any sector: an empty list.
    const RunResult same = merge(dir, {"--json", "-o", "merged.d88", "two.d88", "two.d88"});
    ASSERT_NO_THROW(document = nlohmann::json::parse(same.out)) << same.out;
    // The key must be there with an empty array; null or a missing key would not compare equal.
    EXPECT_EQ(document["sectors"], nlohmann::json::array());
    EXPECT_EQ(document["merged"], 2);
}

}  // namespace
