// d88conv end to end: conversions that keep everything, those whose losses are said, those
// refused, and what the command line and the inputs can get wrong.
#include <gtest/gtest.h>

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

// readFile returns a string and the builder returns bytes. This brings both to one type, so that
// whole files can be compared.
std::string asText(const d88test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 2HD disk of 77 cylinders, 8 sectors of 1024 bytes, in sector order, with no name: what a
// raw .hdm keeps whole.
Disk hdmDisk() {
    // 154 tracks are 77 cylinders of 2 heads, and size code 3 is 128 << 3 = 1024 bytes. The media
    // type and the empty name are set to what a raw image reads back as, or the round trip would
    // not give the same bytes.
    Disk disk = d88test::standardDisk(154, 8, 3, 0);
    disk.mediaType = 0x20;
    disk.name = "";
    return disk;
}

TEST(Conv, AConversionThatKeepsEverythingExitsZeroAndRoundTrips) {
    ScratchDir dir;
    const d88test::Bytes image = d88test::buildImage(hdmDisk());
    ASSERT_TRUE(d88test::writeFile(dir.file("in.d88"), image));
    // No format is given on the command line, so it has to come from the names and, for the input,
    // from the content.
    const RunResult raw = runIn(D88CONV_PROGRAM, dir, {"in.d88", "out.hdm"});
    EXPECT_EQ(raw.exitStatus, 0) << raw.err;
    EXPECT_EQ(raw.out, "wrote out.hdm as raw\n");
    // 154 tracks * 8 sectors * 1024 bytes = 1261568: the sector data alone, with no header.
    EXPECT_EQ(readFile(dir.file("out.hdm")).size(), 1261568u);
    // And back: the same D88 image byte for byte, through each format that keeps this disk.
    for (const char* middle : {"out.hdm", "out.fdi", "out.imd", "out.hfe"}) {
        SCOPED_TRACE(middle);
        // out.hdm was written above; the other three are made here from the same input. The cast
        // to a string makes this a comparison of text and not of pointers.
        if (std::string(middle) != "out.hdm") {
            EXPECT_EQ(runIn(D88CONV_PROGRAM, dir, {"in.d88", middle}).exitStatus, 0);
        }
        // Each pass writes back.d88 over the one before, so an output that already exists is
        // replaced.
        const RunResult back = runIn(D88CONV_PROGRAM, dir, {middle, "back.d88"});
        EXPECT_EQ(back.exitStatus, 0) << back.err;
        EXPECT_TRUE(readFile(dir.file("back.d88")) == asText(image));
    }
    // A D88 file named as a raw image is told by its content.
    ASSERT_TRUE(d88test::writeFile(dir.file("named.dsk"), image));
    const RunResult again = runIn(D88CONV_PROGRAM, dir, {"named.dsk", "again.hdm"});
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_TRUE(readFile(dir.file("again.hdm")) == readFile(dir.file("out.hdm")));
}

TEST(Conv, LosingSectorDataIsRefusedUnlessForcedAndEveryLossIsSaid) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("damaged.d88"), d88test::buildImage(d88test::damagedDisk())));
    // The report is compared as one string, so the order of the lines counts as well as their
    // numbers. The refused and the forced run must print the same losses.
    const std::string lines =
        "not kept: 1 disk name\n"
        "not kept: 1 media type\n"  // the builder's 0x10 (2DD) on 30 cylinders reads back as 2D
        "not kept: 1 single-density (FM) marks\n"
        "not kept: 1 deleted-data marks\n"
        "not kept: 1 data CRC error marks\n"
        "not kept: 1 ID CRC error marks\n"
        "not kept: 1 no-address-mark marks\n"
        "not kept: 1 no-data-mark marks\n"
        "not kept: 1 statuses of no known kind\n"
        "not kept: 33 missing sectors, filled with 0xE5\n"
        "not kept: 1 sectors of another data size than their size code's or the layout's, cut "
        "or padded\n";
    const RunResult refused = runIn(D88CONV_PROGRAM, dir, {"damaged.d88", "out.2dd"});
    // Status 1 means that nothing was written, 2 that the output was written with losses, and 0
    // that nothing was lost.
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.out, lines);
    EXPECT_EQ(refused.err, "d88conv: out.2dd: not written: it would lose sector data (--force "
                           "writes it)\n");
    // Only the input may be left: a refused conversion leaves neither the output nor a temporary
    // file behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"damaged.d88"});

    const RunResult forced = runIn(D88CONV_PROGRAM, dir, {"--force", "damaged.d88", "out.2dd"});
    EXPECT_EQ(forced.exitStatus, 2) << forced.err;
    EXPECT_EQ(forced.out, lines + "wrote out.2dd as raw\n");
    // 30 cylinders of 2 heads are 60 tracks of 16 sectors, so the size is that of a full disk,
    // with the missing sectors filled and not skipped.
    EXPECT_EQ(readFile(dir.file("out.2dd")).size(), 60u * 16 * 256);

    // Losses of marks alone are written, and said.
    Disk marked = d88test::standardDisk(4, 16, 1, 0);
    // An ID CRC error on the third sector stored on track 1. The media type is set to 0x00 (2D),
    // which a disk of 4 tracks reads back as, so the report has no line for it and just the two
    // marks are lost.
    marked.tracks[1].sectors[2].status = 0xA0;
    marked.writeProtect = 0x10;
    marked.mediaType = 0x00;
    ASSERT_TRUE(d88test::writeFile(dir.file("marked.d88"), d88test::buildImage(marked)));
    const RunResult imd = runIn(D88CONV_PROGRAM, dir, {"marked.d88", "marked.imd"});
    // Written without --force, since no sector data is lost, but still with status 2.
    EXPECT_EQ(imd.exitStatus, 2) << imd.err;
    EXPECT_EQ(imd.out, "not kept: 1 write-protect mark\nnot kept: 1 ID CRC error marks\n"
                       "wrote marked.imd as imd\n");
}

TEST(Conv, AnHfeOfADamagedDiskReadsBackWithTheSameMarks) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("d.d88"), d88test::buildImage(d88test::damagedDisk())));
    const RunResult written = runIn(D88CONV_PROGRAM, dir, {"--force", "d.d88", "d.hfe"});
    EXPECT_EQ(written.exitStatus, 2) << written.err;
    EXPECT_NE(written.out.find("not kept: 1 no-address-mark marks\n"), std::string::npos);
    EXPECT_NE(written.out.find("not kept: 1 statuses of no known kind\n"), std::string::npos);
    const RunResult back = runIn(D88CONV_PROGRAM, dir, {"d.hfe", "back.d88"});
    // Status 0 on the way back: D88 has a place for whatever the HFE still holds, so the losses
    // all happened on the way out.
    EXPECT_EQ(back.exitStatus, 0) << back.err;
    // The marked sectors as d88info reports them: all but the two said to be lost.
    auto marked = [](const std::string& report, bool keptByHfe) {
        // Collects the lines of a d88info report that name a status. With keptByHfe set it leaves
        // out the two statuses HFE cannot hold, 0xE0 (no address mark) and 0x30 (no known kind).
        std::string lines;
        for (std::size_t at = 0; at < report.size();) {
            // On a last line without a newline this is npos. substr then stops at the end of the
            // report, and the step below ends the loop.
            const std::size_t end = report.find('\n', at);
            const std::string line = report.substr(at, end - at);
            const bool lost = line.find("status 0xE0") != std::string::npos ||
                              line.find("status 0x30") != std::string::npos;
            if (line.find("status 0x") != std::string::npos && !(keptByHfe && lost)) {
                lines += line + "\n";
            }
            at = end == std::string::npos ? report.size() : end + 1;
        }
        return lines;
    };
    const std::string before = marked(runIn(D88INFO_PROGRAM, dir, {"d.d88"}).out, true);
    // The lines are spelled out, so that two reports which both lack the marks cannot pass as
    // equal.
    EXPECT_EQ(before,
              "track 4 problem data-crc-error: sector 10: status 0xB0, data CRC error\n"
              "track 4 problem id-crc-error: sector 5: status 0xA0, ID CRC error\n"
              "track 4 problem no-data-mark: sector 14: status 0xF0, no data mark\n");
    // Nothing is filtered here: if one of the two lost statuses turned up in the converted disk,
    // it would show as a difference.
    EXPECT_EQ(marked(runIn(D88INFO_PROGRAM, dir, {"back.d88"}).out, false), before);
}

TEST(Conv, OneDiskOfAFileOfSeveral) {
    ScratchDir dir;
    // The disk number 1 gives this disk other sector data than the first. With no name and the
    // media type its 6 tracks imply, it can pass through HFE and come back byte for byte.
    Disk second = d88test::standardDisk(6, 16, 1, 0, 1);
    second.name = "";
    second.mediaType = 0x00;  // 2D, as 6 tracks read back
    const std::vector<Disk> disks = {d88test::standardDisk(4, 16, 1, 0, 0), second};
    ASSERT_TRUE(d88test::writeFile(dir.file("two.d88"), d88test::buildImage(disks)));
    const RunResult refused = runIn(D88CONV_PROGRAM, dir, {"two.d88", "one.hfe"});
    // Leaving out a whole disk counts as losing sector data, so it is refused without --force.
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.out.find("not kept: 1 other disks of the file, left out\n"), std::string::npos)
        << refused.out;
    // Disks are numbered from 0, so 1 is the second disk. Having been asked for one disk, the
    // program no longer counts the other as a loss, and the status is 0.
    const RunResult one = runIn(D88CONV_PROGRAM, dir, {"--disk", "1", "two.d88", "one.hfe"});
    EXPECT_EQ(one.exitStatus, 0) << one.err << one.out;
    EXPECT_EQ(runIn(D88CONV_PROGRAM, dir, {"one.hfe", "one.d88"}).exitStatus, 0);
    EXPECT_TRUE(readFile(dir.file("one.d88")) == asText(d88test::buildImage(second)));
    // Into D88, --disk takes the one disk, and without it every disk is copied.
    EXPECT_EQ(runIn(D88CONV_PROGRAM, dir, {"--disk", "1", "two.d88", "d1.d88"}).exitStatus, 0);
    EXPECT_TRUE(readFile(dir.file("d1.d88")) == asText(d88test::buildImage(second)));
    EXPECT_EQ(runIn(D88CONV_PROGRAM, dir, {"two.d88", "both.d77"}).exitStatus, 0);
    // The .d77 extension is taken as D88, a format that holds several disks, so the whole file
    // comes through unchanged.
    EXPECT_TRUE(readFile(dir.file("both.d77")) == asText(d88test::buildImage(disks)));
    // 2 is a number the option accepts, but the file has only disks 0 and 1. The message therefore
    // names the file and not the option.
    const RunResult none = runIn(D88CONV_PROGRAM, dir, {"--disk", "2", "two.d88", "x.imd"});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.err, "d88conv: two.d88: no disk 2\n");
}

TEST(Conv, ARawImageOfAnUnknownSizeNeedsItsGeometry) {
    ScratchDir dir;
    // 2 cylinders * 2 heads * 5 sectors * 512 bytes = 10240 bytes, a size that fits no layout the
    // program knows.
    ASSERT_TRUE(d88test::writeFile(dir.file("odd.img"), d88test::Bytes(2 * 2 * 5 * 512, 0x11)));
    const RunResult unknown = runIn(D88CONV_PROGRAM, dir, {"odd.img", "odd.d88"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.err, "d88conv: odd.img: raw image of a form not read: its size is that of "
                           "no raw layout known; --geometry tells it\n");
    const RunResult given = runIn(D88CONV_PROGRAM, dir, {"--geometry", "2x2x5x512", "odd.img", "odd.d88"});
    EXPECT_EQ(given.exitStatus, 0) << given.err;
    const RunResult shown = runIn(D88INFO_PROGRAM, dir, {"odd.d88"});
    // Two cylinders of two heads give tracks 0 to 3, so seeing track 3 shows that the geometry was
    // applied up to the last track.
    EXPECT_NE(shown.out.find("track 3 "), std::string::npos) << shown.out;
}

TEST(Conv, UsageAndInputErrors) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("in.d88"), d88test::buildImage(d88test::standardDisk(2, 16, 1, 0))));
    // The IMD signature, the 0x1A that ends the comment, and then only three bytes of a track
    // header, so the image is recognised as IMD before it fails.
    ASSERT_TRUE(d88test::writeFile(dir.file("bad.imd"), d88test::Bytes{'I', 'M', 'D', ' ', 0x1A, 5, 0, 0}));
    const std::string usage =
        "usage: d88conv [--disk K] [--to FORMAT] [--geometry CYLxHEADSxSECTORSxSIZE] [--force] IN "
        "OUT\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A wrong set of arguments prints the usage alone; a bad value or file is named in the
    // message. In the fifth row --disk takes the 1 as its value, which leaves neither IN nor OUT.
    // The last row reaches the input by another spelling, so comparing the two names as text would
    // not be enough to protect it.
    const Case cases[] = {
        {{"in.d88"}, usage},
        {{"in.d88", "a", "b"}, usage},
        {{"--bogus", "in.d88", "out.imd"}, usage},
        {{"--disk"}, usage},
        {{"--disk", "1"}, usage},
        {{"in.d88", "out.xyz"}, "d88conv: out.xyz: no format known by this extension; --to FORMAT names it\n"},
        {{"--to", "scp", "in.d88", "out"}, "d88conv: --to: not one of d88, raw, fdi, imd, hfe\n"},
        {{"--disk", "x", "in.d88", "out.imd"}, "d88conv: --disk: not a disk number from 0 to 63\n"},
        {{"--geometry", "80x2x9", "in.d88", "out.img"},
         "d88conv: --geometry: not CYLxHEADSxSECTORSxSIZE of at most 82 cylinders, 2 heads, 64 "
         "sectors of 128 to 8192 bytes, 64 KiB a track\n"},
        {{"missing.d88", "out.imd"}, "d88conv: missing.d88: No such file or directory\n"},
        {{"bad.imd", "out.d88"}, "d88conv: bad.imd: not a readable IMD image: a track is cut short\n"},
        {{"in.d88", "in.d88"}, "d88conv: in.d88: is the image being read; not replaced\n"},
        {{"--to", "d88", "in.d88", "./in.d88"}, "d88conv: ./in.d88: is the image being read; not replaced\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult result = runIn(D88CONV_PROGRAM, dir, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // The cases share one directory, so this one look at the end shows that none of them left an
    // output behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.imd", "in.d88"}));
}

TEST(Conv, TheInspectingProgramsReadEveryFormat) {
    ScratchDir dir;
    const Disk disk = d88test::damagedDisk();
    ASSERT_TRUE(d88test::writeFile(dir.file("d.d88"), d88test::buildImage(disk)));
    ASSERT_EQ(runIn(D88CONV_PROGRAM, dir, {"--force", "d.d88", "d.imd"}).exitStatus, 2);
    // back.d88 is the D88 form of d.imd, against which the other programs' view of the IMD is
    // measured.
    ASSERT_EQ(runIn(D88CONV_PROGRAM, dir, {"d.imd", "back.d88"}).exitStatus, 0);
    // d88info shows the IMD as it shows the D88 it converts to, and says that it converted.
    const RunResult imd = runIn(D88INFO_PROGRAM, dir, {"d.imd"});
    const RunResult converted = runIn(D88INFO_PROGRAM, dir, {"back.d88"});
    EXPECT_EQ(imd.exitStatus, 2);
    // The plain report does not contain the file's name, so the two can be compared as they are.
    // The note about the conversion goes to the error output and leaves the report alone.
    EXPECT_EQ(imd.out, converted.out);
    EXPECT_EQ(imd.err, "d88info: d.imd: read as imd converted to D88: offsets are the converted "
                       "image's\n");
    std::string json = runIn(D88INFO_PROGRAM, dir, {"--json", "d.imd"}).out;
    const std::string named = "{\"file\":\"d.imd\"";
    // The JSON does begin with the file's name, which has to be swapped before comparing. This
    // must stop the test if the start differs, or the replacement would cut away other text.
    ASSERT_EQ(json.compare(0, named.size(), named), 0);
    json.replace(0, named.size(), "{\"file\":\"back.d88\"");
    EXPECT_TRUE(json == runIn(D88INFO_PROGRAM, dir, {"--json", "back.d88"}).out);

    // d88diff finds no difference between the IMD and its D88, and the one it names between
    // the IMD and the original: what IMD could not keep.
    const RunResult same = runIn(D88DIFF_PROGRAM, dir, {"back.d88", "d.imd"});
    EXPECT_EQ(same.exitStatus, 0) << same.out << same.err;
    const RunResult differs = runIn(D88DIFF_PROGRAM, dir, {"d.d88", "d.imd"});
    EXPECT_EQ(differs.exitStatus, 1) << differs.err;

    // d88merge takes it as an input and never writes over it, by whatever name.
    const RunResult merged = runIn(D88MERGE_PROGRAM, dir, {"-o", "m.d88", "back.d88", "d.imd"});
    // The merge may succeed with or without something to report; only the failure status, 1, is
    // ruled out.
    EXPECT_EQ(merged.exitStatus == 0 || merged.exitStatus == 2, true) << merged.err;
    const std::string imdBytes = readFile(dir.file("d.imd"));
    // The same file under another spelling. The bytes were saved just before, so the last check
    // can show that the refused merge left the input as it was.
    const RunResult over = runIn(D88MERGE_PROGRAM, dir, {"-o", "./d.imd", "back.d88", "d.imd"});
    EXPECT_EQ(over.exitStatus, 1);
    EXPECT_NE(over.err.find("d.imd: is an image being read; not replaced"), std::string::npos)
        << over.err;
    EXPECT_TRUE(readFile(dir.file("d.imd")) == imdBytes);

    // An input that claims a format and does not hold together is said to be what it is not.
    ASSERT_TRUE(d88test::writeFile(dir.file("bad.hfe"), d88test::Bytes{'H', 'X', 'C', 'P', 'I', 'C', 'F', 'E'}));
    // The file holds the eight bytes of the HFE signature and nothing more. It must be reported as
    // a broken HFE image and not as a D88 that cannot be read.
    const RunResult bad = runIn(D88INFO_PROGRAM, dir, {"bad.hfe"});
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_EQ(bad.err, "d88info: bad.hfe: not a readable HFE image: the header is cut short\n");
}

}  // namespace
