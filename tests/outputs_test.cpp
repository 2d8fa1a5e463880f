// What every program that writes files does with the names it writes to: what stands there
// that it refuses to replace, names near the longest a folder takes, and failures that come
// two at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/ReadFault.h"
#include "tests/support/Run.h"

namespace {

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

namespace fs = std::filesystem;

// One way to run a program that writes: its arguments and the name it writes first.
struct Writer {
    const char* name;
    std::string program;
    std::vector<std::string> args;  // run in a folder that holds a.d88 and b.d88
    std::string output;
};

std::vector<Writer> writers() {
    return {{"varnop", VARNOP_PROGRAM, {"a.d88"}, "MUS00"},
            {"d88merge", D88MERGE_PROGRAM, {"-o", "out.d88", "a.d88", "b.d88"}, "out.d88"},
            {"d88split", D88SPLIT_PROGRAM, {"a.d88"}, "a.0.d88"}};
}

// A disk that varnop cuts all its files from, and that merges and splits cleanly.
void writeInputs(const ScratchDir& dir) {
    const d88test::Bytes disk = d88test::buildImage(d88test::standardDisk(60, 16, 1, 0));
    ASSERT_TRUE(d88test::writeFile(dir.file("a.d88"), disk));
    ASSERT_TRUE(d88test::writeFile(dir.file("b.d88"), disk));
}

fs::file_type typeOf(const std::string& path) {
    return fs::symlink_status(fs::u8path(path)).type();
}

TEST(Outputs, WhatIsNotARegularFileIsNeverReplaced) {
    // Renamed over, a device node, a FIFO or a folder would be gone: /dev/null replaced by a
    // file breaks it for every program on the system.
    struct Kind {
        const char* what;
        const char* message;
        // Makes the thing at `path`, in the folder `dir`; the reason it cannot be made here.
        const char* (*make)(const ScratchDir& dir, const std::string& path);
    };
    const Kind kinds[] = {
        {"a copy of /dev/null", "is not a regular file",
         [](const ScratchDir&, const std::string& path) {
             return testsupport::makeNullDeviceCopy(path);
         }},
        {"a FIFO", "is not a regular file",
         [](const ScratchDir&, const std::string& path) { return testsupport::makeFifo(path); }},
        {"a link to a FIFO", "is not a regular file",
         [](const ScratchDir& dir, const std::string& path) {
             if (const char* reason = testsupport::makeFifo(dir.file("fifo"))) return reason;
             return testsupport::makeSymbolicLink("fifo", path);
         }},
        {"a folder", "is a folder",
         [](const ScratchDir&, const std::string& path) -> const char* {
             fs::create_directory(fs::u8path(path));
             return nullptr;
         }},
        {"a link to a folder", "is a folder",
         [](const ScratchDir& dir, const std::string& path) -> const char* {
             fs::create_directory(fs::u8path(dir.file("folder")));
             return testsupport::makeSymbolicLink("folder", path);
         }},
    };
    testsupport::CasesNotHere notHere;
    for (const Writer& writer : writers()) {
        for (const Kind& kind : kinds) {
            const std::string what = std::string(writer.name) + ", " + kind.what;
            SCOPED_TRACE(what);
            ScratchDir dir;
            writeInputs(dir);
            if (notHere.note(what, kind.make(dir, dir.file(writer.output)))) continue;
            const std::vector<std::string> before = dir.entries();
            const fs::file_type type = typeOf(dir.file(writer.output));
            RunOptions options;
            options.workDir = dir.path();
            const RunResult result = testsupport::runProgram(writer.program, writer.args, options);
            EXPECT_EQ(result.exitStatus, 1);
            const std::string line = std::string(writer.name) + ": " + writer.output + ": " +
                                     kind.message + "; not replaced\n";
            EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
            EXPECT_EQ(typeOf(dir.file(writer.output)), type);
            // Nothing left beside it; the other files are still written.
            for (const std::string& entry : dir.entries()) {
                EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
            }
            if (std::string(writer.name) == "varnop") {
                EXPECT_EQ(dir.entries().size(), before.size() + 14);
            }
        }
    }
    // A folder named as one, by the forms a shell gives.
    for (const char* out : {".", "folder/", "folder/."}) {
        SCOPED_TRACE(out);
        ScratchDir dir;
        writeInputs(dir);
        fs::create_directory(fs::u8path(dir.file("folder")));
        RunOptions options;
        options.workDir = dir.path();
        const RunResult result =
            testsupport::runProgram(D88MERGE_PROGRAM, {"-o", out, "a.d88", "b.d88"}, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, std::string("d88merge: ") + out + ": is a folder; not replaced\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.d88", "b.d88", "folder"}));
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(Outputs, ANameUpToTheLongestAFolderTakesIsWritten) {
    // 255 bytes is the longest name; ".NAME.0.tmp" beside it would be 7 bytes longer.
    ScratchDir dir;
    writeInputs(dir);
    const std::string longest(255, 'N');
    const std::string stem(249, 'S');
    fs::copy_file(fs::u8path(dir.file("a.d88")), fs::u8path(dir.file(stem + ".d88")));
    RunOptions options;
    options.workDir = dir.path();
    const RunResult merged =
        testsupport::runProgram(D88MERGE_PROGRAM, {"-o", longest, "a.d88", "b.d88"}, options);
    EXPECT_EQ(merged.exitStatus, 0) << merged.err;
    EXPECT_EQ(readFile(dir.file(longest)), readFile(dir.file("a.d88")));
    const RunResult split = testsupport::runProgram(D88SPLIT_PROGRAM, {stem + ".d88"}, options);
    EXPECT_EQ(split.exitStatus, 0) << split.err;
    EXPECT_EQ(readFile(dir.file(stem + ".0.d88")), readFile(dir.file("a.d88")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{longest, stem + ".0.d88", stem + ".d88",
                                                       "a.d88", "b.d88"}));
}

TEST(Outputs, AFailedWriteWhoseTemporaryCannotBeRemovedSaysBoth) {
    testsupport::CasesNotHere notHere;
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        ScratchDir dir;
        writeInputs(dir);
        const std::string temporary = "." + writer.output + ".0.tmp";
        RunOptions options;
        options.workDir = dir.path();
        const std::string fired = dir.file("fired");
        const char* reason = testsupport::addCloseFault(options, writer.output, fired);
        if (reason == nullptr) reason = testsupport::addUnlinkFault(options, temporary, fired);
        if (notHere.note(writer.name, reason)) continue;
        const RunResult result = testsupport::runProgram(writer.program, writer.args, options);
        EXPECT_EQ(result.exitStatus, 1);
        const std::string line = std::string(writer.name) + ": " + writer.output + ": " +
                                 std::strerror(EIO) + "; the temporary " + temporary +
                                 " could not be removed: " + std::strerror(EPERM) + "\n";
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
        EXPECT_TRUE(fs::exists(fs::u8path(dir.file(temporary))));
        EXPECT_FALSE(fs::exists(fs::u8path(dir.file(writer.output))));
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(Outputs, AnImageSeenThroughAnOverlayThatNumbersItsOwnWayIsNotReplaced) {
    // Its layers on two file systems and xino=on, an overlay shows a file of its lower layer on
    // its own device, with the lower inode number plus the layer's in the top bits: told by
    // device and inode, the lower file written to through the layer's own folder was not the
    // image read through the merged one, and was replaced.
    ScratchDir layers;
    for (const char* folder : {"lower", "upper", "work", "merged"}) {
        fs::create_directory(fs::u8path(layers.file(folder)));
    }
    testsupport::MemoryMount lowerMount(layers.file("lower"));
    if (lowerMount.notPossible() != nullptr) GTEST_SKIP() << lowerMount.notPossible();
    const d88test::Bytes disk = d88test::buildImage(d88test::standardDisk(60, 16, 1, 0));
    for (const char* name : {"lower/a.d88", "lower/b.d88", "lower/MUS00"}) {
        ASSERT_TRUE(d88test::writeFile(layers.file(name), disk));
    }
    testsupport::OverlayMount overlay(layers.file("lower"), layers.file("upper"),
                                      layers.file("work"), layers.file("merged"), "xino=on");
    if (overlay.notPossible() != nullptr) GTEST_SKIP() << overlay.notPossible();
    struct Case {
        const char* what;
        std::string program;
        std::string workDir;
        std::vector<std::string> args;
        std::string err;  // a line of it
        std::string kept;
    };
    const Case cases[] = {
        {"d88merge", D88MERGE_PROGRAM, layers.path(),
         {"-o", "lower/a.d88", "merged/a.d88", "merged/b.d88"},
         "d88merge: lower/a.d88: is an image being read; not replaced\n", "lower/a.d88"},
        {"varnop", VARNOP_PROGRAM, layers.file("lower"), {"../merged/MUS00"},
         "varnop: MUS00: is the image being read; not replaced\n", "lower/MUS00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.workDir = c.workDir;
        const RunResult result = testsupport::runProgram(c.program, c.args, options);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_TRUE(readFile(layers.file(c.kept)) == std::string(disk.begin(), disk.end()))
            << "the image changed";
    }
}

TEST(Outputs, AMergeSaysItsReportOnlyOnceTheImageIsInPlace) {
    // All but two sectors of each track of ten disks marked in the first dump and sound in the
    // second: a line each, 1.4 MB of report, more than the buffers of standard output and of
    // the report hold.
    std::vector<d88test::Disk> marked;
    std::vector<d88test::Disk> sound;
    for (int k = 0; k < 10; ++k) {
        d88test::Disk disk = d88test::standardDisk(160, 26, 0, 0, k);
        sound.push_back(disk);
        for (auto& [track, sectors] : disk.tracks) {
            for (std::size_t i = 2; i < sectors.sectors.size(); ++i) {
                sectors.sectors[i].status = 0xB0;
            }
        }
        marked.push_back(disk);
    }
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("marked.d88"), d88test::buildImage(marked)));
    ASSERT_TRUE(d88test::writeFile(dir.file("sound.d88"), d88test::buildImage(sound)));
    ASSERT_TRUE(d88test::writeFile(dir.file("out.d88"), {'o', 'l', 'd'}));
    enum class Fault { kNone, kFileSizeLimit, kClose };
    struct Case {
        const char* what;
        Fault fault;
        bool json;
        std::string err;
    };
    const Case cases[] = {
        {"a file-size limit", Fault::kFileSizeLimit, false,
         "d88merge: out.d88: " + std::string(std::strerror(EFBIG)) + "\n"},
        // The JSON report, 5 MB, meets the limit too, where it is held beyond its storage.
        {"a file-size limit, JSON", Fault::kFileSizeLimit, true,
         "d88merge: out.d88: not written: the report could not be held back: " +
             std::string(std::strerror(EFBIG)) + "\n"},
        {"a failed close", Fault::kClose, false,
         "d88merge: out.d88: " + std::string(std::strerror(EIO)) + "\n"},
        {"a failed close, JSON", Fault::kClose, true,
         "d88merge: out.d88: " + std::string(std::strerror(EIO)) + "\n"},
        {"written", Fault::kNone, false, ""},
        {"written, JSON", Fault::kNone, true, ""},
    };
    testsupport::CasesNotHere notHere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.workDir = dir.path();
        const char* reason = nullptr;
        if (c.fault == Fault::kFileSizeLimit) {
            options.fileSizeLimit = 2 * 1024 * 1024;
            reason = testsupport::unsupportedReason(options);
        } else if (c.fault == Fault::kClose) {
            reason = testsupport::addCloseFault(options, "out.d88", dir.file("fired"));
        }
        if (notHere.note(c.what, reason)) continue;
        std::vector<std::string> args = {"-o", "out.d88", "marked.d88", "sound.d88"};
        if (c.json) args.insert(args.begin(), "--json");
        const RunResult result = testsupport::runProgram(D88MERGE_PROGRAM, args, options);
        EXPECT_EQ(result.err, c.err);
        if (c.fault != Fault::kNone) {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.out.size(), 0u) << "the report of an image that is not there";
            EXPECT_EQ(readFile(dir.file("out.d88")), "old");
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(readFile(dir.file("out.d88")), readFile(dir.file("sound.d88")));
        const std::string summary = "merged 41600 sectors: 38400 repaired, 0 filled, 0 conflicts";
        if (c.json) {
            EXPECT_EQ(result.out.rfind("{\"sectors\":[{", 0), 0u) << result.out.substr(0, 80);
            EXPECT_NE(result.out.find("\"merged\":41600,\"repaired\":38400,"), std::string::npos);
            EXPECT_EQ(result.out.back(), '\n');
        } else {
            EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 38401);
            EXPECT_EQ(result.out.rfind("0:0:0,0,3,0 repaired: from input 2\n", 0), 0u)
                << result.out.substr(0, 80);
            EXPECT_NE(result.out.find("\n" + summary), std::string::npos)
                << result.out.substr(result.out.size() - 200);
        }
        fs::remove(fs::u8path(dir.file("out.d88")));
        ASSERT_TRUE(d88test::writeFile(dir.file("out.d88"), {'o', 'l', 'd'}));
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

}  // namespace
