// d88merge end to end: dumps damaged in different places merge back to the clean disk, the
// rules for copies that disagree, repeated IDs, foreign disks, and what it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "diff/Diff.h"
#include "merge/Merge.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Dumps.h"
#include "tests/support/Into.h"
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

// The program runs inside the scratch folder, so tests pass bare file names, and the messages they
// expect repeat those names as given.
RunResult merge(const ScratchDir& dir, const std::vector<std::string>& args) {
    return testsupport::runIn(D88MERGE_PROGRAM, dir, args);
}

// The assertion is fatal only to this helper: when a write fails, the calling test is marked
// failed but carries on to its next line.
void write(const ScratchDir& dir, const std::string& name, const Disk& disk) {
    ASSERT_TRUE(d88test::writeFile(dir.file(name), d88test::buildImage(disk)));
}

// The cylinder and head come from the track's place in the table: track 55 is cylinder 27, head 1,
// so sector 3 there reads "27,1,3,1". N is fixed at 1, so this fits only disks of 256-byte sectors
// whose IDs follow their place. A sector that carries a strange ID has to be spelled out by the
// test.
std::string idText(int track, int r) {
    return std::to_string(track >> 1) + "," + std::to_string(track & 1) + "," + std::to_string(r) +
           ",1";
}

// "0:T:C,H,R,1 CODE: from input I", a line of a sector taken from another input.
std::string from(const char* code, int track, int r, int input) {
    // The disk is fixed at 0. For example, from("filled", 36, 3, 2) gives "0:36:18,0,3,1 filled:
    // from input 2" and a line end.
    return "0:" + std::to_string(track) + ":" + idText(track, r) + " " + code + ": from input " +
           std::to_string(input) + "\n";
}

// The fifteen files varnop cuts from the image at `path`, by name.
std::vector<std::string> cutFiles(const std::string& path) {
    // The program runs in an empty folder of its own, so the entries found afterwards are what it
    // wrote and nothing else. The image is opened from there, so `path` must not be relative to
    // the caller's folder.
    ScratchDir work;
    testsupport::RunOptions options;
    options.workDir = work.path();
    const RunResult result = testsupport::runProgram(VARNOP_PROGRAM, {path}, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> files;
    // Name and content are joined into one string, so that a comparison notices a file cut under
    // another name as well as one cut with other bytes. The contents are read here because the
    // folder lasts only as long as `work`.
    for (const std::string& name : work.entries()) files.push_back(name + ":" + readFile(work.file(name)));
    return files;
}

// Whatever is damaged in one dump is sound in at least one of the others, so a full recovery is
// possible. Lines are expected only where the first dump is marked or lacks a sector: damage in
// the second or third alone, such as track 10 or the cut track 41, changes no result and is not
// mentioned.
TEST(Merge, DumpsDamagedInDifferentPlacesMergeBackToTheCleanDisk) {
    const Disk clean = d88test::standardDisk(80, 16, 1, 0x2468u);
    // The first dump: data CRC errors with wrong data on DRIVER's track, an ID CRC error, a
    // sector missing, and MUS04's track cut short after 10 of its 16 records.
    Disk first = clean;
    // Sector 1 of track 4 is damaged in the second dump too, so it can only come from input 3.
    // Sector 2 is damaged here alone and comes from input 2, the earliest sound copy.
    damage(first, 4, 1);
    damage(first, 4, 2);
    damage(first, 40, 7, 0xA0);
    testsupport::removeSector(first, 36, 3);
    testsupport::cutTrack(first, 55, 10);
    // The second and third: damage elsewhere, some of it where the first is damaged too.
    Disk second = clean;
    damage(second, 36, 5);
    damage(second, 10, 1, 0xF0);
    damage(second, 4, 1);
    testsupport::cutTrack(second, 41, 8);
    // Sector 7 of track 40 is marked in the first dump and missing from this one, which leaves the
    // second as its one sound source.
    Disk third = clean;
    damage(third, 10, 2, 0xE0);
    testsupport::removeSector(third, 40, 7);
    // The ID is looked up by stored position, since the sectors of this disk are not laid down in
    // the order of their numbers. Position 12 is among those cut from the first dump, so the merge
    // has to fill it while one of its two copies is marked.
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
    std::string expected = from("repaired", 4, 1, 3) + from("repaired", 4, 2, 2) +
                           from("filled", 36, 3, 2) + from("repaired", 40, 7, 2);
    // Ten records survive the cut, so positions 10 to 15 are filled, in stored order rather than
    // by sector number.
    for (std::size_t i = 10; i < 16; ++i) {
        const int r = clean.tracks.at(55).sectors[i].id.r;
        expected += from("filled", 55, r, 2);  // the third dump's 13th is damaged too
    }
    // 80 tracks of 16 sectors make 1280. The three repairs are sectors 1 and 2 of track 4 and
    // sector 7 of track 40; the seven fills are one on track 36 and six on track 55.
    expected += "merged 1280 sectors: 3 repaired, 7 filled, 0 conflicts, 0 still bad, 0 left out\n";
    EXPECT_EQ(result.out, expected);
    // Sectors are compared by their IDs and not the files byte for byte, because a filled sector
    // goes after those the first dump holds and may stand at another place than on the clean disk.
    EXPECT_TRUE(sectorsOf(dir.file("merged.d88")) == sectorsOf(dir.file("clean.d88")));
    EXPECT_EQ(cutFiles(dir.file("merged.d88")), cutFiles(dir.file("clean.d88")));
    // A control for the line above: the damaged dump does yield different files, so the equality
    // is not one that any input would pass.
    EXPECT_NE(cutFiles(dir.file("one.d88")), cutFiles(dir.file("clean.d88")));
}

// The record of sector r of track 0 of disk 0 of the image at `path`.
d88::SectorRecord recordOf(const std::string& path, int r) {
    // The first record with this R is returned, whatever its C, H and N; a repeated ID would need
    // another way to be told apart.
    d88::D88Image image;
    // One buffer serves all calls and is loaded anew by each. The record goes back by value, so a
    // later call does not change what an earlier one returned.
    static d88::TrackSectors track;
    // An EXPECT is used since the fatal ASSERT macros can only stand in a function that returns
    // nothing. After a failure the code therefore still goes on to the load.
    EXPECT_TRUE(image.open(path.c_str()) && image.selectDisk(0));
    d88::loadTrackSectors(image, 0, track);
    for (int i = 0; i < track.count; ++i) {
        if (track.sectors[i].id().r == r) return track.sectors[i].record;
    }
    // The test fails here, and the caller goes on with a default record, so failures about its
    // marks may follow this one.
    ADD_FAILURE() << "no sector " << r;
    return {};
}

// Copies of one sector are varied while the rest of the disks stay equal, so any line printed is
// about that sector. The cases show a ladder: sound copies vote first and marked ones are ignored
// beside them; without a sound copy the marked ones vote; a tie goes to the earliest input unless
// one copy holds better data.
TEST(Merge, CopiesThatDisagreeFollowTheRules) {
    const Disk clean = d88test::standardDisk(2, 16, 1, 0);
    // The helper takes a disk it may change, hence the cast. The sector is only read here, and its
    // data copied out, so the constant disk stays as it was.
    const Bytes cleanData = sectorOf(const_cast<Disk&>(clean), 0, 5).data;
    // What a copy of sector 5 holds: 'x' the clean data, 'y' other data, 'a' to 'c' the clean
    // data with ten bytes changed, each in another place, '-' nothing.
    const auto contentOf = [&](char content) {
        // The letters 'a', 'b' and 'c' change bytes 0 to 9, 10 to 19 and 20 to 29. As no two of
        // these ranges meet, two of the three copies still hold the clean byte at any position,
        // and a vote by byte gives back 'x', which none of the three copies holds whole.
        Bytes data = cleanData;
        if (content == 'y') data.assign(data.size(), 0x77);
        if (content >= 'a' && content <= 'c') {
            for (int i = 0; i < 10; ++i) data[std::size_t(10 * (content - 'a') + i)] = 0x11;
        }
        if (content == '-') data.clear();
        return data;
    };
    const std::string line = "0:0:0,0,5,1 ";
    // One input's copy of sector 5. The status and the deleted mark are separate fields of the
    // record: a case can set the mark to 0x10 and leave the status 0, and the two copies still
    // count as different.
    struct Copy {
        unsigned char status;
        char data;
        unsigned char deletedMark = 0;
        unsigned char density = 0;
    };
    // `merged` is a letter for contentOf, and the copies are given in input order, so copies[1] is
    // what the messages call input 2. The two last fields are 0 unless a case says otherwise.
    struct Case {
        const char* what;
        std::vector<Copy> copies;
        char merged;
        int mergedStatus;
        std::string lines;
        int exitStatus;
        unsigned char mergedDeletedMark = 0;
        unsigned char mergedDensity = 0;
    };
    // The end of the summary for cases where a sound copy was found. Cases without one spell out
    // their own ending, with 1 still bad.
    const std::string noCounts = " 0 still bad, 0 left out\n";
    // The counts in a message cover only the copies that had a vote. With statuses 0xB0, 0, 0 and
    // data x, y, x, the first copy has none, so x and y tie at "1 of 2" and input 2, the earliest
    // sound one, wins. The exit status is 2 where a conflict or a bad sector remains and 0 where
    // sound copies settle it. Status 0x10 counts as sound, 0x30 does not.
    const Case cases[] = {
        {"sound copies differ: the majority's data", {{0, 'x'}, {0, 'y'}, {0, 'y'}}, 'y', 0,
         line + "conflict: sound copies differ; input 2's copy, which 2 of 3 agree on\n"
                "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts," + noCounts,
         2},
        {"a tie: the earliest input's", {{0, 'x'}, {0, 'y'}}, 'x', 0,
         line + "conflict: sound copies differ; input 1's copy, which 1 of 2 agree on\n"
                "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts," + noCounts,
         2},
        {"a tie among later inputs: the earliest of them", {{0xB0, 'x'}, {0, 'y'}, {0, 'x'}}, 'y', 0,
         line + "conflict: sound copies differ; input 2's copy, which 1 of 2 agree on\n"
                "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts," + noCounts,
         2},
        {"one sound copy wins over a marked majority", {{0, 'x'}, {0xB0, 'y'}, {0xB0, 'y'}}, 'x', 0,
         "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts," + noCounts, 0},
        {"deleted data as stored is sound", {{0xB0, 'x'}, {0x10, 'y'}}, 'y', 0x10,
         line + "repaired: from input 2\n"
                "merged 32 sectors: 1 repaired, 0 filled, 0 conflicts," + noCounts,
         0},
        {"no sound copy: the marked majority, its status kept",
         {{0xB0, 'x'}, {0xA0, 'y'}, {0xF0, 'y'}}, 'y', 0xA0,
         line + "still-bad: no sound copy; input 2's copy, which 2 of 3 agree on, status 0xA0\n"
                "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         2},
        {"an unknown status is not sound", {{0x30, 'x'}, {0, 'y'}}, 'y', 0,
         line + "repaired: from input 2\n"
                "merged 32 sectors: 1 repaired, 0 filled, 0 conflicts," + noCounts,
         0},
        // The whole record votes: the same data with another deleted mark or density differs.
        {"the deleted mark two of three hold", {{0, 'x'}, {0, 'x', 0x10}, {0, 'x', 0x10}}, 'x', 0,
         line + "conflict: sound copies differ; input 2's copy, which 2 of 3 agree on\n"
                "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts," + noCounts,
         2, 0x10, 0},
        {"the density two of three hold", {{0, 'x', 0, 0x40}, {0, 'x'}, {0, 'x'}}, 'x', 0,
         line + "conflict: sound copies differ; input 2's copy, which 2 of 3 agree on\n"
                "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts," + noCounts,
         2},
        // Of marked copies that tie, one with data wins over one without.
        {"a data CRC error over no data mark", {{0xF0, '-'}, {0xB0, 'y'}}, 'y', 0xB0,
         line + "still-bad: no sound copy; input 2's copy, which 1 of 2 agree on, status 0xB0\n"
                "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         2},
        {"a data CRC error over no address mark", {{0xE0, 'a'}, {0xB0, 'b'}}, 'b', 0xB0,
         line + "still-bad: no sound copy; input 2's copy, which 1 of 2 agree on, status 0xB0\n"
                "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         2},
        // Three marked copies that all differ: each byte is the one most of them hold.
        {"no majority among three marked copies", {{0xB0, 'a'}, {0xB0, 'b'}, {0xB0, 'c'}}, 'x',
         0xB0,
         line + "still-bad: no sound copy; data voted byte by byte among 3 copies, the record "
                "input 1's, status 0xB0\n"
                "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         2},
        {"a majority among three marked copies", {{0xB0, 'a'}, {0xB0, 'b'}, {0xB0, 'b'}}, 'b', 0xB0,
         line + "still-bad: no sound copy; input 2's copy, which 2 of 3 agree on, status 0xB0\n"
                "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::vector<std::string> args = {"-o", "merged.d88"};
        // Inputs are numbered from 1 in the messages, so copies[0] goes to in1.d88. The arguments
        // keep this order, on which the ties depend.
        for (std::size_t i = 0; i < c.copies.size(); ++i) {
            Disk disk = clean;
            // This is a reference into `disk`, so the changes below must come before the image is
            // written.
            d88test::Sector& s = sectorOf(disk, 0, 5);
            s.status = c.copies[i].status;
            s.data = contentOf(c.copies[i].data);
            s.deletedMark = c.copies[i].deletedMark;
            s.density = c.copies[i].density;
            const std::string name = "in" + std::to_string(i + 1) + ".d88";
            write(dir, name, disk);
            args.push_back(name);
        }
        const RunResult result = merge(dir, args);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_EQ(result.out, c.lines);
        const auto merged = sectorsOf(dir.file("merged.d88"));
        // The key is disk, track, C, H, R, N and occurrence, the last counted from 0. A sector
        // missing from the merge makes at() throw, which fails the test.
        const auto& sector = merged.at({0, 0, 0, 0, 5, 1, 0});
        EXPECT_TRUE(sector.data == contentOf(c.merged));
        EXPECT_EQ(sector.status, c.mergedStatus);
        // Two tracks of 16: the copies were merged into one sector, and none was added beside it
        // as a further occurrence.
        EXPECT_EQ(merged.size(), 32u);
        // The deleted mark and density are read from the stored record, because the winning copy
        // must bring its own. In the case where two of three inputs hold the mark, 0x10 has to
        // arrive although the data is the same in all three.
        const d88::SectorRecord record = recordOf(dir.file("merged.d88"), 5);
        EXPECT_EQ(record.deletedMark(), c.mergedDeletedMark);
        EXPECT_EQ(record.density(), c.mergedDensity);
    }
}

// Both copies have a sound status and each has one vote, so the earliest-input rule alone would
// pick the shortened one. Being whole has to count before the input's place does.
TEST(Merge, ASoundCopyCutShortLosesATie) {
    // Sector 16 of track 1 is the disk's last: a disk size 56 bytes short cuts its data.
    const Disk clean = d88test::standardDisk(2, 16, 1, 0);
    Disk cut = clean;
    // Of the sector's 256 bytes, 200 stay inside the shortened disk, so byte 250 lies outside.
    // Changing it makes a merge that took this copy with the bytes past the disk's end show up in
    // the final comparison.
    sectorOf(cut, 1, 16).data[250] ^= 0xFF;  // in the part the size leaves out
    // The image is built once just to learn its full size. The shortened size can be set only
    // after that, and write() then builds the image again with it.
    const Bytes whole = d88test::buildImage(cut);
    cut.diskSize = std::int32_t(whole.size() - 56);
    ScratchDir dir;
    write(dir, "cut.d88", cut);
    write(dir, "whole.d88", clean);
    const RunResult result = merge(dir, {"-o", "merged.d88", "cut.d88", "whole.d88"});
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_EQ(result.out, "0:1:0,1,16,1 conflict: sound copies differ; input 2's copy, which 1 of "
                          "2 agree on\n"
                          "merged 32 sectors: 0 repaired, 0 filled, 1 conflicts, 0 still bad, 0 "
                          "left out\n");
    EXPECT_TRUE(sectorsOf(dir.file("merged.d88")) == sectorsOf(dir.file("whole.d88")));
}

// The two programs compare records separately, and a field that only one of them looked at would
// let a merge hide what a comparison reports. Each case changes a single property of one sector,
// which both must then name.
TEST(Merge, MergeAndDiffAgreeOnWhatDiffers) {
    const Disk clean = d88test::standardDisk(2, 16, 1, 0);
    struct Case {
        // The change is made to sector 3 of track 1 in the second input only. The one for size
        // drops a byte but leaves N alone, so both copies still carry the ID 0,1,3,1 and are
        // matched with each other.
        const char* what;
        std::function<void(d88test::Sector&)> change;
    };
    const Case cases[] = {
        {"data", [](d88test::Sector& s) { s.data[7] ^= 1; }},
        {"size", [](d88test::Sector& s) { s.data.pop_back(); }},
        {"deleted mark", [](d88test::Sector& s) { s.deletedMark = 0x10; }},
        {"density", [](d88test::Sector& s) { s.density = 0x40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk other = clean;
        c.change(sectorOf(other, 1, 3));
        ScratchDir dir;
        write(dir, "a.d88", clean);
        write(dir, "b.d88", other);
        const RunResult merged = merge(dir, {"-o", "merged.d88", "a.d88", "b.d88"});
        EXPECT_EQ(merged.exitStatus, 2);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the text. The rest of the line depends on the case and is left
        // open.
        EXPECT_EQ(merged.out.rfind("0:1:0,1,3,1 conflict: ", 0), 0u) << merged.out;
        const RunResult compared = testsupport::runIn(D88DIFF_PROGRAM, dir, {"a.d88", "b.d88"});
        // The statuses differ by program: a merge that had to settle a conflict ends with 2, a
        // comparison that found a difference with 1.
        EXPECT_EQ(compared.exitStatus, 1);
        EXPECT_EQ(compared.out.rfind("disk 0 track 1 sector 0,1,3,1 ", 0), 0u) << compared.out;
    }
}

// Copies are paired by ID and by how many times that ID has come before on the track. Paired by ID
// alone, the two different sectors numbered 1 would be taken for copies that disagree.
TEST(Merge, RepeatedIdsKeepTheirOccurrences) {
    // Copy protection: sector 1 twice on track 0, with different data.
    Disk clean;
    clean.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 1}}, 256);
    // The two sectors numbered 1 must hold different data, or a merge that swapped them would
    // pass.
    clean.tracks[0].sectors[2].data.assign(256, 0xC3);
    Disk first = clean;  // its first sector 1 damaged
    damage(first, 0, 1);
    Disk second = clean;  // its second sector 1 damaged, and a third one that the first lacks
    // The last argument is the occurrence counted from 0, so this marks the second sector 1. That
    // is also sectors[2], whose data the next line changes: if this marked copy were used, 0x11
    // would appear in place of 0xC3.
    testsupport::sectorOf(second, 0, 1, 1).status = 0xB0;
    second.tracks[0].sectors[2].data.assign(256, 0x11);
    // The copy keeps the ID of the sector it is made from. Appended at the end of the track, it
    // becomes the third occurrence there.
    d88test::Sector third = clean.tracks[0].sectors[0];
    third.data.assign(256, 0x99);
    second.tracks[0].sectors.push_back(third);
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The first occurrence is marked in input 1 and repaired. The second is sound there, so it
    // gets no line. The third exists only in input 2 and is filled. The text counts from 1 and
    // leaves the number out for the first occurrence, hence "#3" but no "#1".
    EXPECT_EQ(result.out, "0:0:0,0,1,1 repaired: from input 2\n"
                          "0:0:0,0,1,1#3 filled: from input 2\n"
                          "merged 4 sectors: 1 repaired, 1 filled, 0 conflicts, 0 still bad, 0 "
                          "left out\n");
    const auto merged = sectorsOf(dir.file("merged.d88"));
    // The keys count occurrences from 0, so the last number of 2 is what the output calls "#3".
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 0}).data == clean.tracks[0].sectors[0].data);
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 1}).data == clean.tracks[0].sectors[2].data);
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 1, 1, 2}).data == third.data);
    // In the first dump's stored order, the third occurrence after them.
    d88::D88Image image;
    ASSERT_TRUE(image.open(dir.file("merged.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    unsigned char ids[16];
    // The count is in bytes, four for an ID, so 16 means four sectors.
    ASSERT_EQ(image.listSectorIds(0, ids, 16), 16);
    EXPECT_EQ(Bytes(ids, ids + 16), Bytes({0, 0, 1, 1, 0, 0, 2, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
}

// The entries the page calls read images in memory and say what the programs say of the
// same images in files: the same document, the same status, the same merged bytes.
TEST(Merge, TheInMemoryEntriesSayWhatTheProgramsSay) {
    // The two dumps are damaged on different tracks, so the comparison has differences to report
    // and the merge has one repair to make and nothing left bad.
    const Disk clean = d88test::standardDisk(2, 16, 1, 0);
    Disk one = clean;
    damage(one, 0, 3);
    Disk two = clean;
    damage(two, 1, 5);
    const Bytes images[2] = {d88test::buildImage(one), d88test::buildImage(two)};
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("a.d88"), images[0]));
    ASSERT_TRUE(d88test::writeFile(dir.file("b.d88"), images[1]));
    // The sources are built on the bytes of `images`, which is declared before them and so
    // outlives them. Both are read twice, by the comparison and then by the merge.
    d88::MemorySource a(images[0].data(), std::int64_t(images[0].size()));
    d88::MemorySource b(images[1].data(), std::int64_t(images[1].size()));
    // The names must be those given to the programs, since they appear in the documents that are
    // compared as text.
    const char* names[2] = {"a.d88", "b.d88"};
    // One buffer serves both outputs in turn. The first output is flushed before the second is
    // built on the same room.
    char buffer[output::Output::kMaxRoom];

    const RunResult compared =
        testsupport::runIn(D88DIFF_PROGRAM, dir, {"--json", "a.d88", "b.d88"});
    testsupport::Into comparison;
    output::Output comparisonOut(buffer, sizeof buffer, &comparison);
    EXPECT_EQ(diff::compareJson(a, b, names[0], names[1], comparisonOut), compared.exitStatus);
    // The text is compared only after the flush, as the end of the document may still be in the
    // buffer until then.
    comparisonOut.flush();
    EXPECT_EQ(compared.exitStatus, 1);
    EXPECT_EQ(comparison.text, compared.out);

    const RunResult merged = merge(dir, {"--json", "-o", "out.d88", "a.d88", "b.d88"});
    d88::ByteSource* sources[2] = {&a, &b};
    // The merge of two dumps of one disk holds no more sectors than the disk, so room for two
    // images is ample.
    std::vector<unsigned char> storage(2 * images[0].size());
    d88::MemorySink sink(storage.data(), std::int64_t(storage.size()));
    testsupport::Into merging;
    output::Output mergingOut(buffer, sizeof buffer, &merging);
    // The output name is passed too because the document repeats it; another name here would make
    // the two texts differ.
    EXPECT_EQ(merge::mergeJson(sources, names, 2, nullptr, 0, sink, "out.d88", mergingOut),
              merged.exitStatus);
    mergingOut.flush();
    EXPECT_EQ(merged.exitStatus, 0);
    EXPECT_EQ(merging.text, merged.out);
    // The sink has to be finished before its bytes are looked at; without that, a merge cut short
    // could be compared as if it were complete.
    ASSERT_TRUE(sink.finished());
    EXPECT_EQ(std::string(sink.bytes(), sink.bytes() + sink.size()), readFile(dir.file("out.d88")));
}

// A whole missing track is copied as its source stores it. The second and third dumps are built
// with different sector orders, so the order of the merged track tells which of them it came from,
// even though their data is the same.
TEST(Merge, ATrackOrADiskTheFirstLacksComesFromTheFirstThatHoldsIt) {
    Disk first = d88test::standardDisk(4, 16, 1, 0);
    first.tracks.erase(3);
    Disk second = d88test::standardDisk(4, 16, 1, 0x99u);  // stored in another order
    Disk third = d88test::standardDisk(4, 16, 1, 0x55u);
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    write(dir, "three.d88", third);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88", "three.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // This comparison goes by ID and does not see the stored order, which is why the ID lists are
    // compared further down.
    EXPECT_TRUE(sectorsOf(dir.file("merged.d88")) == sectorsOf(dir.file("two.d88")));
    d88::D88Image merged, two;
    ASSERT_TRUE(merged.open(dir.file("merged.d88").c_str()) && merged.selectDisk(0));
    ASSERT_TRUE(two.open(dir.file("two.d88").c_str()) && two.selectDisk(0));
    unsigned char mergedIds[64], secondIds[64];
    // 64 bytes are 16 IDs of four. The lists are asserted to be full first, so the comparison
    // below does not read bytes that were not filled in.
    ASSERT_EQ(merged.listSectorIds(3, mergedIds, 64), 64);
    ASSERT_EQ(two.listSectorIds(3, secondIds, 64), 64);
    EXPECT_EQ(Bytes(mergedIds, mergedIds + 64), Bytes(secondIds, secondIds + 64));
    EXPECT_EQ(std::string(merged.diskName()), "DISK0");
}

TEST(Merge, EveryDiskOfTheFirstIsMergedWithTheSameDiskOfTheOthers) {
    // The first file holds two disks, the second one: its disk 0 repairs the first's disk 0,
    // and disk 1 comes from the first alone.
    Disk zero = d88test::standardDisk(4, 16, 1, 0, 0);
    // The undamaged disk is kept as the second file and also serves as the expected result for
    // disk 0.
    Disk damagedZero = zero;
    damage(damagedZero, 2, 9);
    Disk one = d88test::standardDisk(3, 8, 2, 5, 1);
    // No other input holds this disk, so the damaged sector has no sound copy anywhere. It is
    // written as it was, and the exit status is 2 for it.
    damage(one, 1, 4);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("one.d88"), d88test::buildImage({damagedZero, one})));
    write(dir, "two.d88", zero);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    // Disk 0 gives 4 times 16 sectors and disk 1 gives 3 times 8, together 88. On disk 1 the IDs
    // end in 2, its sectors being of another size.
    EXPECT_EQ(result.out,
              "0:2:1,0,9,1 repaired: from input 2\n"
              "1:1:0,1,4,2 still-bad: no sound copy; input 1's copy, which 1 of 1 agree on, "
              "status 0xB0\n"
              "merged 88 sectors: 1 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n");
    // The expected file is the clean disk 0 followed by disk 1 with its damage, byte for byte:
    // having no partner does not alter a disk.
    const Bytes second = d88test::buildImage(one);
    EXPECT_EQ(readFile(dir.file("merged.d88")),
              readFile(dir.file("two.d88")) + std::string(second.begin(), second.end()));
}

// A sector that one later dump alone holds is added only if it is sound and has the cylinder and
// head of the track as other inputs know it. Where the first input lacks the whole track there is
// nothing to measure it against, and it is taken as found.
TEST(Merge, ASectorOnlyOneLaterDumpHoldsMustFitItsTrack) {
    const Disk clean = d88test::standardDisk(40, 16, 1, 0);
    // Track 30 is cylinder 15, head 0, but here it carries the 16 sectors of track 32, cylinder
    // 16. None of them matches an ID of the first dump, so each one gets a line of its own.
    std::string misStepped;
    for (int r = 1; r <= 16; ++r) {
        misStepped += "0:30:16,0," + std::to_string(r) +
                      ",1 left-out: held by input 2 alone, cylinder and head 16,0 where the "
                      "track's are 15,0\n";
    }
    struct Case {
        const char* what;
        // Both disks are passed because the last case has to take a track out of the first.
        std::function<void(Disk& first, Disk& other)> change;
        std::string lines;
        std::string summary;
    };
    const Case cases[] = {
        {"a head that stepped to the wrong cylinder",
         [&](Disk&, Disk& other) { other.tracks[30] = clean.tracks.at(32); }, misStepped,
         "0 filled, 0 conflicts, 0 still bad, 16 left out"},
        {"a phantom read through an ID CRC error",
         [](Disk&, Disk& other) {
             // The copied sector keeps the track's cylinder and head, so its status is the one
             // reason left to reject it.
             d88test::Sector phantom = other.tracks[5].sectors[3];
             phantom.id.r = 137;
             phantom.status = 0xA0;
             other.tracks[5].sectors.push_back(phantom);
         },
         "0:5:2,1,137,1 left-out: held by input 2 alone, marked 0xA0\n",
         "0 filled, 0 conflicts, 0 still bad, 1 left out"},
        {"a sound sector of the track's cylinder and head",
         [](Disk&, Disk& other) {
             // R 17 is beyond the 16 numbers in use on the track and is accepted all the same: the
             // number is not part of the test, only the cylinder, the head and the status are.
             d88test::Sector extra = other.tracks[5].sectors[3];
             extra.id.r = 17;
             other.tracks[5].sectors.push_back(extra);
         },
         "0:5:2,1,17,1 filled: from input 2\n", "1 filled, 0 conflicts, 0 still bad, 0 left out"},
        {"a track that only one dump holds",
         [](Disk& first, Disk& other) {
             // With track 7 gone from the first dump, even the sector that claims cylinder 9 among
             // others of cylinder 3 is taken. Its line is therefore written out in full, while
             // from() makes those of its 15 neighbours.
             first.tracks.erase(7);
             other.tracks[7].sectors[0].id.c = 9;
         },
         [] {
             std::string lines = "0:7:9,1,1,1 filled: from input 2\n";
             for (int r = 2; r <= 16; ++r) lines += from("filled", 7, r, 2);
             return lines;
         }(),
         "16 filled, 0 conflicts, 0 still bad, 0 left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The disks are copied afresh for each case, as the changes are made in place.
        Disk first = clean;
        Disk other = clean;
        c.change(first, other);
        ScratchDir dir;
        write(dir, "one.d88", first);
        write(dir, "two.d88", other);
        const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const auto merged = sectorsOf(dir.file("merged.d88"));
        // The second part of the key is the track. Track 5 holds 16 sectors, or 17 once the extra
        // one is in, which tells that case from the refilled track 7: there the total stays 40
        // times 16, or 640, and only the extra sector makes it 641.
        int count = 0;
        for (const auto& sector : merged) count += std::get<1>(sector.first) == 5 ? 1 : 0;
        const bool added = c.lines.find("filled") != std::string::npos;
        EXPECT_EQ(result.out, c.lines + "merged " + std::to_string(640 + (added && count == 17)) +
                                  " sectors: 0 repaired, " + c.summary + "\n");
        if (!added) {
            // Sectors that are left out must leave no trace: the merge holds what the first input
            // held.
            EXPECT_TRUE(merged == sectorsOf(dir.file("one.d88")));
        }
    }
}

TEST(Merge, WhetherAnInputIsADumpOfTheSameDiskIsJudgedByContent) {
    const Disk own = d88test::standardDisk(10, 16, 1, 0);  // 160 sectors
    // `changed` sound sectors of the other dump hold other data; `blank` sectors of both hold
    // one byte value, as formatted and never written.
    const auto variant = [&](int changed, int blank, bool inOwn) {
        // Sectors are numbered through the whole disk in track order. The first `blank` are made
        // uniform and the next `changed` are altered, but only in the other dump. With 40 and 100,
        // sectors 0 to 99 are blank, 100 to 139 differ and 140 to 159 agree: 20 of the 60 that
        // count.
        Disk disk = own;
        int n = 0;
        for (auto& track : disk.tracks) {
            for (d88test::Sector& s : track.second.sectors) {
                if (n < blank) {
                    s.data.assign(s.data.size(), 0xE5);
                } else if (!inOwn && n < blank + changed) {
                    // Flipping a bit makes the byte differ whatever it held before, which setting
                    // it to a fixed value would not ensure.
                    s.data[9] ^= 0x80;
                }
                ++n;
            }
        }
        return disk;
    };
    // Four tracks remain, 64 sectors that agree fully with the whole dump. Only sectors that both
    // dumps hold are weighed, so the missing tracks are no evidence against it, whichever of the
    // two is named first.
    Disk stopped = own;
    for (int t = 4; t < 10; ++t) stopped.tracks.erase(t);
    const std::string refused = "d88merge: other.d88: not a dump of the same disk as own.d88: ";
    struct Case {
        const char* what;
        Disk first;
        Disk other;
        std::string err;
    };
    // More than half is strict: 80 changed sectors of 160 leave 80 equal and are refused, while 79
    // leave 81 and pass. Another format shares no ID, since N is part of it, so there are 0
    // sectors to weigh, and that is a refusal as well.
    const Case cases[] = {
        {"half of them the same is not enough", own, variant(80, 0, false),
         refused + "of the 160 sectors both hold sound, 80 hold the same data (more than half "
                   "must)\n"},
        {"one more than half is", own, variant(79, 0, false), ""},
        {"another disk of the same format", own, d88test::standardDisk(10, 16, 1, 0, 1),
         refused + "of the 160 sectors both hold sound, 0 hold the same data (more than half "
                   "must)\n"},
        {"another format", own, d88test::standardDisk(10, 8, 2, 0),
         refused + "of the 0 sectors both hold sound, 0 hold the same data (more than half "
                   "must)\n"},
        {"blank sectors count for nothing", variant(0, 100, true), variant(40, 100, false),
         refused + "of the 60 sectors both hold sound, 20 hold the same data (more than half "
                   "must)\n"},
        {"a dump that stopped at track 4, second", own, stopped, ""},
        {"a dump that stopped at track 4, first", stopped, own, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write(dir, "own.d88", c.first);
        write(dir, "other.d88", c.other);
        // An older output is put in place first, so a refused merge can be seen to have left it
        // alone.
        ASSERT_TRUE(d88test::writeFile(dir.file("merged.d88"), {'o', 'l', 'd'}));
        const RunResult result = merge(dir, {"-o", "merged.d88", "own.d88", "other.d88"});
        EXPECT_EQ(result.err, c.err);
        if (c.err.empty()) {
            // An accepted merge may still end with 2: the case with 79 changed sectors has
            // conflicts on them. Only 1, the status of a refusal, is ruled out.
            EXPECT_NE(result.exitStatus, 1);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(dir.file("merged.d88")), "old");
        // The list of files shows that a refusal leaves no half-written or temporary file behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"merged.d88", "other.d88", "own.d88"}));
    }
}

// The file must be turned down for what its first bytes are, not for failing to match the second
// input. All four samples are longer than the 688 bytes of a header, so being too short is not
// what gives them away.
TEST(Merge, AFirstInputThatIsNoD88ImageIsRefused) {
    const Disk disk = d88test::standardDisk(10, 16, 1, 0);
    Bytes raw;  // the sectors' data alone, as a raw sector image holds it
    for (const auto& track : disk.tracks) {
        for (const d88test::Sector& s : track.second.sectors) raw.insert(raw.end(), s.data.begin(), s.data.end());
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    Bytes random;
    // The generator starts from a fixed state and wraps at 32 bits, so the bytes are the same in
    // every run and a failure can be repeated. The top byte is used because the low bits of such a
    // generator repeat after short periods.
    std::uint32_t state = 12345;
    for (int i = 0; i < 50000; ++i) {
        state = state * 1103515245u + 12345u;
        random.push_back(static_cast<unsigned char>(state >> 24));
    }
    png.insert(png.end(), random.begin(), random.begin() + 3000);
    const std::pair<const char*, Bytes> cases[] = {
        {"a raw sector image", raw}, {"a picture", png}, {"random bytes", random},
        {"zeros", Bytes(5000, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("first.img"), c.second));
        // The second input is a good image, so the error can only come from the first.
        write(dir, "two.d88", disk);
        const RunResult result = merge(dir, {"-o", "merged.d88", "first.img", "two.d88"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
                  "d88merge: first.img: not a D88 image: its first 688 bytes are no disk header\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("merged.d88")));
    }
}

// Disks are matched by their data and not by their place in the file. The result keeps the first
// file's order, and disks found only in the second are added after it in the order they have
// there.
TEST(Merge, DisksArePairedByContentAndThoseOnlyLaterInputsHoldAdded) {
    std::vector<Disk> clean;
    // The last argument gives the four disks different data, without which pairing by content
    // would have nothing to go by.
    for (int k = 0; k < 4; ++k) clean.push_back(d88test::standardDisk(4, 16, 1, 0, k));
    std::vector<Disk> first = {clean[0], clean[1], clean[2]};
    damage(first[0], 1, 2);
    damage(first[1], 2, 3);
    damage(first[2], 3, 4);
    // A second dump of disk 0 with damage of its own. In the second case it competes with the
    // clean copy for the same partner.
    Disk secondDump = clean[0];
    damage(secondDump, 3, 7);
    // `merged` lists the disks expected in the output, in order. The tests compare the written
    // file with an image built from them.
    struct Case {
        const char* what;
        std::vector<Disk> one;
        std::vector<Disk> two;
        int exitStatus;
        std::string out;
        std::vector<Disk> merged;
    };
    // The disk at the start of a line is its number in the merged file, while "input 2's disk 2"
    // is its number in that input; both count from 0, inputs from 1. In the second case the clean
    // copy of disk 0 becomes the partner, and the damaged dump after it is added as a disk with
    // its bad sector unrepaired, hence status 2. Disks of 64 sectors give 256 and 192.
    const Case cases[] = {
        {"the same set in another order, with a disk the first lacks",
         first,
         {clean[2], clean[0], clean[3], clean[1]},
         0,
         "0:1:0,1,2,1 repaired: from input 2\n"
         "1:2:1,0,3,1 repaired: from input 2\n"
         "2:3:1,1,4,1 repaired: from input 2\n"
         "disk 3 added-disk: input 2's disk 2, which input 1 does not hold\n"
         "merged 256 sectors: 3 repaired, 0 filled, 0 conflicts, 0 still bad, 0 left out\n",
         clean},
        // The first dump found away from its place is paired; the second is a disk of its own.
        {"two dumps of the disk, neither at its place",
         {first[0]},
         {clean[1], clean[0], secondDump},
         2,
         "0:1:0,1,2,1 repaired: from input 2\n"
         "disk 1 added-disk: input 2's disk 0, which input 1 does not hold\n"
         "disk 2 added-disk: input 2's disk 2, which input 1 does not hold\n"
         "2:3:1,1,7,1 still-bad: no sound copy; input 2's copy, which 1 of 1 agree on, status "
         "0xB0\n"
         "merged 192 sectors: 1 repaired, 0 filled, 0 conflicts, 1 still bad, 0 left out\n",
         {clean[0], clean[1], secondDump}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("one.d88"), d88test::buildImage(c.one)));
        ASSERT_TRUE(d88test::writeFile(dir.file("two.d88"), d88test::buildImage(c.two)));
        const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_EQ(result.out, c.out);
        // A comparison of whole files also checks the order of the disks and their headers, which
        // the sector lines do not show.
        const Bytes expected = d88test::buildImage(c.merged);
        EXPECT_EQ(readFile(dir.file("merged.d88")), std::string(expected.begin(), expected.end()));
    }
}

// A blank disk has no sector that counts as evidence. It is still paired with the blank disk at
// the same place because the data disk beside it shows that the two files belong together.
TEST(Merge, ABlankDiskOfASetIsTheSetsWhereTheOtherDisksMatch) {
    Disk data = d88test::standardDisk(4, 16, 1, 0, 0);
    Disk blank = d88test::standardDisk(4, 16, 1, 0, 1);
    for (auto& track : blank.tracks) {
        // A sector filled with one value counts as never written, so this takes away all that
        // could identify the disk.
        for (d88test::Sector& s : track.second.sectors) s.data.assign(s.data.size(), 0xE5);
    }
    Disk damaged = data;
    damage(damaged, 2, 5);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("one.d88"), d88test::buildImage({damaged, blank})));
    ASSERT_TRUE(d88test::writeFile(dir.file("two.d88"), d88test::buildImage({data, blank})));
    write(dir, "blank.d88", blank);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // 128 sectors are two disks of 64. Had the blank disk found no partner, it would have been
    // added a third time, making 192.
    EXPECT_EQ(result.out, "0:2:1,0,5,1 repaired: from input 2\n"
                          "merged 128 sectors: 1 repaired, 0 filled, 0 conflicts, 0 still bad, 0 "
                          "left out\n");
    EXPECT_EQ(readFile(dir.file("merged.d88")), readFile(dir.file("two.d88")));
    // Blank disks alone tell nothing: not known to be dumps of one disk.
    const RunResult blanks = merge(dir, {"-o", "blanks.d88", "blank.d88", "two.d88"});
    // Between a blank first input and this set no sector carries any weight, so the share is 0 of
    // 0, and that does not pass as more than half.
    EXPECT_EQ(blanks.exitStatus, 1);
    EXPECT_EQ(blanks.err, "d88merge: two.d88: not a dump of the same disk as blank.d88: of the 0 "
                          "sectors both hold sound, 0 hold the same data (more than half must)\n");
}

// Differences in a disk's header are reported but do not count as conflicts, so the status stays
// 0. The second disk is copied from the first before its header fields are changed, which leaves
// no sector to speak of.
TEST(Merge, HeaderFieldsThatDifferAreSaidAndTheFirstsKeptWhole) {
    Disk first = d88test::standardDisk(2, 16, 1, 0);
    first.name = "A LONG DISK NAME";  // 16 bytes: the name runs on past them
    Disk other = first;
    other.name = "OTHER";
    other.writeProtect = 0x10;
    other.mediaType = 0x20;
    Bytes firstBytes = d88test::buildImage(first);
    // The name fills its first 16 bytes with no zero to end it, so the text put at offset 16 is
    // read as part of it. The expected name has 19 characters.
    std::memcpy(firstBytes.data() + 16, "TWO", 3);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("one.d88"), firstBytes));
    write(dir, "two.d88", other);
    const RunResult result = merge(dir, {"-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "disk 0 name: \"OTHER\" in input 2; input 1's \"A LONG DISK NAMETWO\" kept\n"
                          "disk 0 write-protect: 0x10 in input 2; input 1's 0x00 kept\n"
                          "disk 0 media-type: 0x20 in input 2; input 1's 0x10 kept\n"
                          "merged 32 sectors: 0 repaired, 0 filled, 0 conflicts, 0 still bad, 0 "
                          "left out\n");
    // The whole file is compared, so a merge that shortened the name to 16 bytes would be caught
    // here as well as in the message.
    EXPECT_EQ(readFile(dir.file("merged.d88")),
              std::string(firstBytes.begin(), firstBytes.end()));
    // This run writes over the merge just made, which is allowed because that file is not among
    // the inputs.
    const RunResult asJson = merge(dir, {"--json", "-o", "merged.d88", "one.d88", "two.d88"});
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(asJson.out)) << asJson.out;
    // JSON has no hexadecimal numbers, so the 0x10 and 0x20 of the text output appear as 16 and
    // 32.
    EXPECT_EQ(document["disks"], nlohmann::json::parse(R"([
        {"disk":0,"code":"name","input":2,"keptFrom":1,"value":"OTHER",
         "keptValue":"A LONG DISK NAMETWO"},
        {"disk":0,"code":"write-protect","input":2,"keptFrom":1,"value":16,"keptValue":0},
        {"disk":0,"code":"media-type","input":2,"keptFrom":1,"value":32,"keptValue":16}])"));
}

TEST(Merge, AFileGivenTwiceIsRefused) {
    ScratchDir dir;
    write(dir, "a.d88", d88test::standardDisk(2, 16, 1, 0));
    write(dir, "b.d88", d88test::standardDisk(2, 16, 1, 0));
    // With an error code to fill, these calls do not throw. On a file system without links the
    // cases that need them are left out and the others still run.
    std::error_code noHardLinks;
    std::filesystem::create_hard_link(dir.file("a.d88"), dir.file("hard.d88"), noHardLinks);
    std::error_code noLinks;
    // The target is relative and so is looked up from the folder of the link itself, whatever the
    // folder the test runs in.
    std::filesystem::create_symlink("a.d88", dir.file("soft.d88"), noLinks);
    std::filesystem::create_symlink("b.d88", dir.file("out-link.d88"), noLinks);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    // In the first case another input stands between the two equal ones, so comparing neighbours
    // alone would not find them.
    std::vector<Case> cases = {
        {"by one name", {"-o", "out.d88", "a.d88", "b.d88", "a.d88"},
         "d88merge: a.d88: the same file as a.d88, given twice\n"},
        {"by another path", {"-o", "out.d88", "a.d88", "./a.d88"},
         "d88merge: ./a.d88: the same file as a.d88, given twice\n"},
    };
    if (!noHardLinks) {
        cases.push_back({"by a hard link", {"-o", "out.d88", "hard.d88", "b.d88", "a.d88"},
                         "d88merge: a.d88: the same file as hard.d88, given twice\n"});
    }
    if (!noLinks) {
        cases.push_back({"by a symbolic link", {"-o", "out.d88", "a.d88", "soft.d88"},
                         "d88merge: soft.d88: the same file as a.d88, given twice\n"});
        // Here the output is reached through a link to b.d88, so comparing the names as given
        // would miss that it is an input.
        cases.push_back({"an output that links to an input",
                         {"-o", "out-link.d88", "a.d88", "b.d88"},
                         "d88merge: out-link.d88: is an image being read; not replaced\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = merge(dir, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.d88")));
        // The link must still be a link: a merge that put a new file in its place would leave
        // b.d88 whole yet fail here.
        EXPECT_TRUE(noLinks || std::filesystem::is_symlink(dir.file("out-link.d88")));
    }
}

// A choice made by the user goes before the vote and before the rule that leaves sectors out. A
// sector so chosen is no longer counted as a conflict, which turns the exit status from 2 to 0.
TEST(Merge, TheUserTakesTheCopyTheVoteCannotChoose) {
    const Disk clean = d88test::standardDisk(40, 16, 1, 0);
    Disk first = clean;
    Disk second = clean;
    sectorOf(second, 0, 5).data.assign(256, 0x77);
    // The third dump repeats the second's version of sector 5, so the vote goes two to one against
    // the first dump, and only a choice can bring back the clean data.
    Disk third = second;
    third.tracks[30] = clean.tracks.at(32);  // a head that stepped to the wrong cylinder
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    write(dir, "three.d88", third);
    const std::vector<std::string> inputs = {"one.d88", "two.d88", "three.d88"};
    // The options are taken by value and extended, so each call makes a full command line with the
    // options in front and the three inputs last.
    const auto args = [&](std::vector<std::string> options) {
        options.push_back("-o");
        options.push_back("merged.d88");
        options.insert(options.end(), inputs.begin(), inputs.end());
        return options;
    };
    const RunResult voted = merge(dir, args({}));
    EXPECT_EQ(voted.exitStatus, 2);
    // Only the first line is compared, since the lines of the mis-stepped track 30 follow it.
    EXPECT_EQ(voted.out.substr(0, voted.out.find('\n')),
              "0:0:0,0,5,1 conflict: sound copies differ; input 2's copy, which 2 of 3 agree on");
    const RunResult taken =
        merge(dir, args({"--take", "0:0:0,0,5,1=1", "--take", "0:30:16,0,7,1=3"}));
    EXPECT_EQ(taken.exitStatus, 0) << taken.err;
    std::string lines = "0:0:0,0,5,1 chosen: input 1's copy, as --take asks\n";
    // Sector 7 is the one chosen of the 16 that track 30 brings; the other 15 stay out. The total
    // is 640 and that one, and it is also counted as filled because the first dump does not hold
    // it.
    for (int r = 1; r <= 16; ++r) {
        lines += r == 7 ? "0:30:16,0,7,1 chosen: input 3's copy, as --take asks\n"
                        : "0:30:16,0," + std::to_string(r) +
                              ",1 left-out: held by input 3 alone, cylinder and head 16,0 "
                              "where the track's are 15,0\n";
    }
    EXPECT_EQ(taken.out, lines + "merged 641 sectors: 0 repaired, 1 filled, 0 conflicts, 0 still "
                                 "bad, 15 left out\n");
    const auto merged = sectorsOf(dir.file("merged.d88"));
    EXPECT_TRUE(merged.at({0, 0, 0, 0, 5, 1, 0}).data == clean.tracks.at(0).sectors[4].data);
    EXPECT_TRUE(merged.at({0, 30, 16, 0, 7, 1, 0}).data == clean.tracks.at(32).sectors[6].data);

    // A repeated ID is named by its occurrence.
    Disk twice = clean;
    // The copy goes to position 16 of the track and has the ID of position 0, which makes it the
    // second occurrence.
    twice.tracks[2].sectors.push_back(twice.tracks[2].sectors[0]);
    Disk twiceOther = twice;
    twiceOther.tracks[2].sectors[16].data.assign(256, 0x33);
    write(dir, "twice.d88", twice);
    write(dir, "twice-other.d88", twiceOther);
    // Left to the vote, this would be a tie of two sound copies and go to input 1, so the chosen
    // line shows that "#2" was matched to the right occurrence.
    const RunResult second2 = merge(dir, {"--take", "0:2:1,0,1,1#2=2", "-o", "merged.d88",
                                          "twice.d88", "twice-other.d88"});
    EXPECT_EQ(second2.out, "0:2:1,0,1,1#2 chosen: input 2's copy, as --take asks\n"
                           "merged 641 sectors: 0 repaired, 0 filled, 0 conflicts, 0 still bad, "
                           "0 left out\n");

    struct Case {
        const char* what;
        std::string take;
        std::string err;
    };
    // The upper limit in the message is the number of inputs on the command line, three here.
    const std::string form = ": not DISK:TRACK:C,H,R,N[#M]=INPUT with an input from 1 to 3\n";
    // There are two kinds of error: a text that does not parse or has a number out of range, and a
    // well-formed one that names nothing to take. Tracks run from 0 to 163, so 164 is of the first
    // kind. Input 2 holds track 30 with cylinder 15, so asking it for 16,0,7,1 is of the second.
    const Case errors[] = {
        {"an input past the last", "0:0:0,0,5,1=4", "d88merge: 0:0:0,0,5,1=4" + form},
        {"input 0", "0:0:0,0,5,1=0", "d88merge: 0:0:0,0,5,1=0" + form},
        {"no input", "0:0:0,0,5,1", "d88merge: 0:0:0,0,5,1" + form},
        {"a track past the table", "0:164:0,0,5,1=1", "d88merge: 0:164:0,0,5,1=1" + form},
        {"a byte past 255", "0:0:0,0,256,1=1", "d88merge: 0:0:0,0,256,1=1" + form},
        {"occurrence 0", "0:0:0,0,5,1#0=1", "d88merge: 0:0:0,0,5,1#0=1" + form},
        {"no such sector", "0:0:0,0,99,1=2",
         "d88merge: 0:0:0,0,99,1=2: no such sector in the merge, or input 2 holds no copy of it\n"},
        {"an input without a copy", "0:30:16,0,7,1=2",
         "d88merge: 0:30:16,0,7,1=2: no such sector in the merge, or input 2 holds no copy of "
         "it\n"},
    };
    // The merges above have left this file behind. It has to go first, or the check that an error
    // writes nothing would fail.
    std::filesystem::remove(dir.file("merged.d88"));
    for (const Case& c : errors) {
        SCOPED_TRACE(c.what);
        const RunResult result = merge(dir, args({"--take", c.take}));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.file("merged.d88")));
    }
}

// The cases share one folder and run in the order listed: the second merge of sixteen inputs needs
// the output that the first one left.
TEST(Merge, WhatItRefuses) {
    ScratchDir dir;
    write(dir, "a.d88", d88test::standardDisk(2, 4, 1, 0));
    write(dir, "b.d88", d88test::standardDisk(2, 4, 1, 0));
    const std::string usage =
        "usage: d88merge [--json] [--take DISK:TRACK:C,H,R,N[#M]=INPUT]... -o OUT IN1 IN2 "
        "[IN...]\n";
    std::vector<std::string> seventeen = {"-o", "out.d88"};
    // All 17 files exist and are good dumps, so their number is the only thing wrong with that
    // command line.
    for (int i = 0; i < 17; ++i) {
        seventeen.push_back("copy" + std::to_string(i) + ".d88");
        write(dir, seventeen.back(), d88test::standardDisk(2, 4, 1, 0));
    }
    // The first two elements are the option and the output name, so dropping the last one leaves
    // inputs copy0 to copy15. Element 1 is the output, which the next list points at copy15.
    std::vector<std::string> sixteen(seventeen.begin(), seventeen.end() - 1);
    std::vector<std::string> sixteenOntoTheLast = sixteen;
    sixteenOntoTheLast[1] = sixteen.back();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitStatus;
        std::string err;
    };
    const Case cases[] = {
        {"nothing", {}, 1, usage},
        {"one input", {"-o", "out.d88", "a.d88"}, 1, usage},
        {"no output", {"a.d88", "b.d88"}, 1, usage},
        {"no output among three", {"a.d88", "b.d88", "b.d88"}, 1, usage},
        {"an empty output name", {"-o", "", "a.d88", "b.d88"}, 1, usage},
        {"seventeen inputs", seventeen, 1, usage},
        {"an unknown option", {"-o", "out.d88", "-x", "a.d88", "b.d88"}, 1, usage},
        {"sixteen inputs", sixteen, 0, ""},
        // Each of the sixteen inputs, and none past them, is looked at for the name written.
        {"sixteen inputs again, over the merge before", sixteen, 0, ""},
        {"sixteen inputs, the output the last of them", sixteenOntoTheLast, 1,
         "d88merge: copy15.d88: is an image being read; not replaced\n"},
        {"the output is an input", {"-o", "b.d88", "a.d88", "b.d88"}, 1,
         "d88merge: b.d88: is an image being read; not replaced\n"},
        {"an input that is not there", {"-o", "out.d88", "a.d88", "none.d88"}, 1,
         "d88merge: none.d88: No such file or directory\n"},
        {"a first input without a disk", {"-o", "out.d88", "empty.d88", "a.d88"}, 1,
         "d88merge: empty.d88: no disk image found\n"},
        {"an output folder that is not there", {"-o", "none/out.d88", "a.d88", "b.d88"}, 1,
         "d88merge: none/out.d88: No such file or directory\n"},
    };
    // A file of no bytes can be opened but holds no disk, so it gets a message other than that of
    // a missing file.
    ASSERT_TRUE(d88test::writeFile(dir.file("empty.d88"), {}));
    const std::string before = readFile(dir.file("b.d88"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = merge(dir, c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err, c.err);
    }
    // One case names b.d88 as its output. Its bytes must be the same at the end as before the
    // first case.
    EXPECT_EQ(readFile(dir.file("b.d88")), before);
}

// Faults are made to happen at a read, at the check of which file an input is, and at the close of
// the output. In all three the older output must survive with its content, so it cannot be
// replaced before the new image is closed without error.
TEST(Merge, AFailedReadOrWriteLeavesWhatWasThere) {
    ScratchDir dir;
    write(dir, "one.d88", d88test::twoDDump(1));
    write(dir, "two.d88", d88test::twoDDump(2));
    ASSERT_TRUE(d88test::writeFile(dir.file("merged.d88"), {'o', 'l', 'd'}));
    // The text is asked of the system rather than written out, since its wording differs between
    // platforms.
    const std::string eio = std::strerror(EIO);
    enum class Fault { kRead, kIdentity, kClose };
    struct Case {
        const char* what;
        Fault fault;
        std::string err;
    };
    const Case cases[] = {
        // Past the first window of either file: the inputs' tracks are read side by side, and
        // the second's read comes first there.
        {"a read of an input", Fault::kRead, "d88merge: two.d88: read error: " + eio + "\n"},
        // The second fstat at open tells which file it is: not knowing, the output could be it.
        {"an input's identity", Fault::kIdentity, "d88merge: two.d88: read error: " + eio + "\n"},
        {"the close of the merged image", Fault::kClose, "d88merge: merged.d88: " + eio + "\n"},
    };
    // Collects the faults that cannot be produced on this system, so they are reported and not
    // silently passed.
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunOptions options;
        options.workDir = dir.path();
        // The injected fault leaves this file when it happens. Without it, a fault that never
        // struck could not be told from one that did.
        const std::string fired = dir.file("fired");
        // A reason that is noted makes the loop pass over the case. The two helpers without a
        // namespace are found through the type of `options`.
        const char* reason =
            c.fault == Fault::kRead       ? addReadFault(options, {200000, 1}, fired)
            : c.fault == Fault::kIdentity ? testsupport::addFstatFault(options, "two.d88", 2, fired)
                                          : addCloseFault(options, "merged.d88", fired);
        if (notHere.note(c.what, reason)) continue;
        const RunResult result = testsupport::runProgram(
            D88MERGE_PROGRAM, {"-o", "merged.d88", "one.d88", "two.d88"}, options);
        EXPECT_TRUE(std::filesystem::exists(dir.file("fired")));
        // The marker is removed before the folder is listed, so that it is not taken for a
        // leftover of the merge, and so that the next case starts without it.
        std::filesystem::remove(dir.file("fired"));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile(dir.file("merged.d88")), "old");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"merged.d88", "one.d88", "two.d88"}));
    }
    // The skip comes after the loop, so the cases that can run here have been checked by then.
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

// The first dump's second sector 1 is marked, so the document has a single entry, and it is for a
// repeated ID.
TEST(Merge, TheJsonDocumentSaysTheSame) {
    Disk clean;
    clean.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 1, 1}}, 256);
    Disk first = clean;
    // Occurrence 1 counted from 0 is the "#2" of the sector's name and the 2 of its "occurrence"
    // field.
    testsupport::sectorOf(first, 0, 1, 1).status = 0xB0;
    Disk second = clean;
    ScratchDir dir;
    write(dir, "one.d88", first);
    write(dir, "two.d88", second);
    const RunResult result = merge(dir, {"--json", "-o", "merged.d88", "one.d88", "two.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(result.out)) << result.out;
    // The whole document is compared, so a field too many fails as much as one missing; the order
    // of the keys does not matter. "copies" is 1 although two inputs hold the sector, because only
    // the sound copy had a vote.
    EXPECT_EQ(document, nlohmann::json::parse(R"({"sectors":[{"sector":"0:0:0,0,1,1#2",
        "disk":0,"track":0,"c":0,"h":0,"r":1,"n":1,"occurrence":2,"code":"repaired","input":2,
        "agreeing":1,"copies":1,"status":0}],"disks":[],"merged":2,"repaired":1,"filled":0,
        "conflicts":0,"stillBad":0,"leftOut":0,"output":"merged.d88",
        "inputs":["one.d88","two.d88"]})"));
    // Nothing to say of any sector: an empty list.
    write(dir, "three.d88", second);
    // The two inputs are equal. The list must be there and empty: a missing key would read as
    // null, which is not equal to an empty array.
    const RunResult same = merge(dir, {"--json", "-o", "merged.d88", "two.d88", "three.d88"});
    ASSERT_NO_THROW(document = nlohmann::json::parse(same.out)) << same.out;
    EXPECT_EQ(document["sectors"], nlohmann::json::array());
    EXPECT_EQ(document["merged"], 2);
}

}  // namespace
