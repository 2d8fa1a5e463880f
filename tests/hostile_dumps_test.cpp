// d88merge, d88diff and d88info --find on disks whose tables lead tracks into one another's
// bytes, and d88merge on files of more disks than a file is read for: what is taken or
// searched, what is said, and how much is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/Layout.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Dumps.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::Disk;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::ScratchDir;

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// `disk` with track 5's table entry moved to the second record of track 4 (past its 16-byte
// header and 256 bytes of data), so that track 5's walk reads track 4's sectors.
Disk crossedCopy(const Disk& disk) {
    const Bytes image = d88test::buildImage(disk);
    Disk crossed = disk;
    const std::int32_t track4 = d88::readLe32(image.data() + d88::kTrackTableOffset + 4 * 4);
    crossed.trackEntryOverrides[5] = track4 + 16 + 256;
    return crossed;
}

TEST(HostileDumps, AMergeNeverTakesATrackWhoseBytesItsInputSharesWithAnother) {
    // The first dump's track 5 starts at the second record of track 4: its walk reads track
    // 4's sectors. Neither track of that dump is a copy of anything; the second dump's are.
    const Disk clean = d88test::standardDisk(8, 16, 1, 0);
    const Disk crossed = crossedCopy(clean);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("crossed.d88"), d88test::buildImage(crossed)));
    ASSERT_TRUE(d88test::writeFile(dir.file("clean.d88"), d88test::buildImage(clean)));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {"text", {"-o", "out.d88", "crossed.d88", "clean.d88"},
         "disk 0 tracks-overlap: input 1: 2 tracks share bytes with another of its tracks, the "
         "first track 4; not taken\n"},
        {"JSON", {"--json", "-o", "out.d88", "crossed.d88", "clean.d88"},
         "{\"disk\":0,\"code\":\"tracks-overlap\",\"input\":1,\"tracks\":2,\"firstTrack\":4}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = testsupport::runIn(D88MERGE_PROGRAM, dir, c.args);
        EXPECT_EQ(result.exitStatus, 2) << result.err;
        EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
        EXPECT_TRUE(testsupport::sectorsOf(dir.file("out.d88")) ==
                    testsupport::sectorsOf(dir.file("clean.d88")));
    }

    // 164 entries, each leading to a chain of its own, interleaved with the others: every
    // track shares its bytes, so nothing of either input can be told the same disk, and
    // nothing is written (merged track by track, each chain was written again: 164 chains).
    d88test::InterleavedForm form;
    form.records = 30;
    form.sectorCount = 30;
    form.dataSize = 100;
    const Bytes interleaved = d88test::interleavedImage(form);
    ASSERT_TRUE(d88test::writeFile(dir.file("a.d88"), interleaved));
    ASSERT_TRUE(d88test::writeFile(dir.file("b.d88"), interleaved));
    const RunResult result =
        testsupport::runIn(D88MERGE_PROGRAM, dir, {"-o", "both.d88", "a.d88", "b.d88"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("b.d88: not a dump of the same disk as a.d88: of the 0 sectors"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.d88", "b.d88", "clean.d88", "crossed.d88", "out.d88"}));
}

TEST(HostileDumps, AMergeSaysSharedTracksOnlyOfTheDisksAnInputHolds) {
    // The crossed dump holds only the first disk: its tracks are not said again for the
    // second disk, which only the first input holds.
    const Disk clean = d88test::standardDisk(8, 16, 1, 0);
    const Disk crossed = crossedCopy(clean);
    const Disk second = d88test::standardDisk(2, 16, 1, 0, 1);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("two.d88"), d88test::buildImage({clean, second})));
    ASSERT_TRUE(d88test::writeFile(dir.file("crossed.d88"), d88test::buildImage(crossed)));
    const RunResult result =
        testsupport::runIn(D88MERGE_PROGRAM, dir, {"-o", "out.d88", "two.d88", "crossed.d88"});
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_EQ(result.out,
              "disk 0 tracks-overlap: input 2: 2 tracks share bytes with another of its tracks, "
              "the first track 4; not taken\n"
              "merged 160 sectors: 0 repaired, 0 filled, 0 conflicts, 0 still bad, 0 left out\n");
    EXPECT_TRUE(readFile(dir.file("out.d88")) == readFile(dir.file("two.d88")));
}

TEST(HostileDumps, AMergeOfAFileOfMoreThan64DisksSaysSo) {
    const Bytes one = d88test::buildImage(d88test::standardDisk(2, 4, 1, 0));
    Bytes many;
    for (int k = 0; k < 65; ++k) many = d88test::concat(many, one);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("a.d88"), many));
    ASSERT_TRUE(d88test::writeFile(dir.file("b.d88"), one));
    const RunResult result =
        testsupport::runIn(D88MERGE_PROGRAM, dir, {"-o", "out.d88", "a.d88", "b.d88"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "d88merge: a.d88: more than 64 disks: only the first 64 read\n");
    Bytes first64;
    for (int k = 0; k < 64; ++k) first64 = d88test::concat(first64, one);
    EXPECT_TRUE(readFile(dir.file("out.d88")) == asText(first64));
}

TEST(HostileDumps, AComparisonLeavesOutATrackWhoseBytesAFileSharesWithAnother) {
    const Disk clean = d88test::standardDisk(8, 16, 1, 0);
    const Disk crossed = crossedCopy(clean);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("crossed.d88"), d88test::buildImage(crossed)));
    ASSERT_TRUE(d88test::writeFile(dir.file("clean.d88"), d88test::buildImage(clean)));
    const RunResult result = testsupport::runIn(D88DIFF_PROGRAM, dir, {"clean.d88", "crossed.d88"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.out,
              "disk 0 track 4 tracks-overlap: in B, its bytes shared with another track; not "
              "compared\n"
              "disk 0 track 5 tracks-overlap: in B, its bytes shared with another track; not "
              "compared\n"
              "compared 96 sectors: 0 differ, 0 only in A, 0 only in B, 0 tracks in another "
              "order\n");
}

TEST(HostileDumps, ASearchLeavesOutATrackWhoseBytesAreSharedWithAnother) {
    // Track 5 of the crossed disk walks track 4's records from its second on: searched, it
    // showed track 4's sectors as its own; neither track's data is theirs alone.
    Disk clean = d88test::standardDisk(8, 16, 1, 0);
    for (int t : {3, 4, 6}) {
        std::fill(clean.tracks[t].sectors[1].data.begin(), clean.tracks[t].sectors[1].data.end(),
                  0xAB);
    }
    const Disk crossed = crossedCopy(clean);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("crossed.d88"), d88test::buildImage(crossed)));
    const RunResult result =
        testsupport::runIn(D88INFO_PROGRAM, dir, {"--find-hex", "ABABABABABABABAB", "crossed.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Track 3's and track 6's sectors 2 hold 249 hits each; tracks 4 and 5 are said instead.
    EXPECT_NE(result.out.find("disk 0 track 4 not searched: its bytes are shared with another "
                              "track\ndisk 0 track 5 not searched: its bytes are shared with "
                              "another track\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2 * 249 + 2);
    EXPECT_EQ(result.out.find(" track 4 id"), std::string::npos);
    EXPECT_EQ(result.out.find(" track 5 id"), std::string::npos);
}

}  // namespace
