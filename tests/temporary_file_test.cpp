// Temporary output files and interruptions: a child process creates a temporary through the
// driver's own code and is interrupted, or crashes, while it writes (tests/support/Interrupt.h);
// the parent checks how the child ended and what is left in the folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/ReplaceFile.h"
#include "d88/TemporaryFile.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Interrupt.h"
#include "tests/support/Run.h"

namespace {

using testsupport::kInterruptedTemporary;
using testsupport::readFile;
using testsupport::ScratchDir;

// The child is told not to ignore the interruption, so it must end by it. The folder then has to
// hold DRIVER alone, still reading "old": the half-written temporary is gone and the output file
// was never touched.
TEST(TemporaryFile, AnInterruptionRemovesTheTemporaryAndEndsTheProcessAsItWould) {
    testsupport::CasesNotHere notHere;
    for (const testsupport::Interruption& interruption : testsupport::interruptions()) {
        SCOPED_TRACE(interruption.name);
        ScratchDir folder;
        ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
        const testsupport::Ending ending =
            testsupport::interruptWhileWriting(folder, interruption, false);
        // A kind of interruption that cannot be raised here is noted and passed over before its
        // ending is checked, so the remaining kinds still run.
        if (notHere.note(interruption.name, ending.notPossible)) continue;
        EXPECT_TRUE(ending.byInterruption);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(readFile(folder.file("DRIVER")), "old");
    }
    // GTEST_SKIP returns from the test at once, so it waits until the loop is done. A failure
    // recorded in the loop still makes the test fail.
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(TemporaryFile, ACrashRemovesTheTemporaryAndEndsTheProcessAsItWould) {
    // With an empty list the loop would run no case and the test would pass without having checked
    // anything, so it is skipped instead.
    if (testsupport::crashes().empty()) GTEST_SKIP() << "a crash on Windows is no signal";
    for (const testsupport::Crash& crash : testsupport::crashes()) {
        SCOPED_TRACE(crash.name);
        ScratchDir folder;
        ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
        const testsupport::Ending ending = testsupport::crashWhileWriting(folder, crash);
        // A crash is reported through the same flag as an interruption. The exit status is printed
        // to show how the child ended if it was not by the signal.
        EXPECT_TRUE(ending.byInterruption) << "exit status " << ending.exitStatus;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
    }
}

// Here the child starts with the interruption ignored, and setting up the handling must not undo
// that. It then runs to its end and exits with 0.
TEST(TemporaryFile, AnInterruptionTheCallerIgnoredStaysIgnored) {
    testsupport::CasesNotHere notHere;
    for (const testsupport::Interruption& interruption : testsupport::interruptions()) {
        SCOPED_TRACE(interruption.name);
        ScratchDir folder;
        const testsupport::Ending ending =
            testsupport::interruptWhileWriting(folder, interruption, true);
        if (notHere.note(interruption.name, ending.notPossible)) continue;
        EXPECT_FALSE(ending.byInterruption);
        EXPECT_EQ(ending.exitStatus, 0);
        // The temporary left behind shows that no handler removed it. It is the only entry because
        // this test writes no DRIVER first.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{kInterruptedTemporary});
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(TemporaryFile, ATemporaryNameKeepsWithinTheLimitsOfANameAndOfAPath) {
    // ".NAME.N.tmp" takes 8 bytes besides NAME for tries 10 to 99: a NAME of more than 247
    // bytes, valid up to 255, is cut for every try alike, at the start of a character.
    const std::string kana = "\xE3\x81\x82";  // one character, three bytes in UTF-8
    std::string kanaName;
    for (int i = 0; i < 85; ++i) kanaName += kana;
    std::string kanaCut;
    // 82 characters take 246 bytes; an 83rd would make 249 and pass the limit of 247, so the cut
    // falls back to 246 rather than splitting it.
    for (int i = 0; i < 82; ++i) kanaCut += kana;
    // A path whose folder leaves the temporary room for its terminator, and one byte more.
    const std::string folder(d88::kMaxTemporaryPath - 1 - 9, 'F');
    struct Case {
        std::string what;
        std::string name;
        int attempt;
        std::string temporary;  // empty: it does not fit
    };
    // At try 0 a name of 248 bytes would still fit, as 1 + 248 + 6 = 255, yet it is cut to 247
    // like at try 99. In the path cases "/.N.0.tmp" takes the 9 bytes left beside the terminator,
    // so one more F in the folder no longer fits.
    const Case cases[] = {
        {"one byte", "N", 0, ".N.0.tmp"},
        {"247 bytes", std::string(247, 'N'), 99, "." + std::string(247, 'N') + ".99.tmp"},
        {"248 bytes", std::string(248, 'N'), 0, "." + std::string(247, 'N') + ".0.tmp"},
        {"255 bytes", std::string(255, 'N'), 99, "." + std::string(247, 'N') + ".99.tmp"},
        {"a character not cut", kanaName, 3, "." + kanaCut + ".3.tmp"},
        {"the longest path", folder + "/N", 0, folder + "/.N.0.tmp"},
        {"a byte more", folder + "F/N", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char path[d88::kMaxTemporaryPath];
        EXPECT_EQ(d88::temporaryName(path, c.name.c_str(), c.attempt), !c.temporary.empty());
        if (!c.temporary.empty()) {
            EXPECT_EQ(std::string(path), c.temporary);
        }
    }
}

TEST(TemporaryFile, ATakenNameIsRefusedWithoutBeingTouched) {
    ScratchDir folder;
    ASSERT_TRUE(d88test::writeFile(folder.file("target"), {'t'}));
    const std::string temporary = folder.file(kInterruptedTemporary);
    // The taken name is a link rather than a plain file, because an open that followed it would
    // empty or overwrite the target.
    if (const char* reason = testsupport::makeSymbolicLink("target", temporary)) {
        GTEST_SKIP() << reason;
    }
    int error = 0;
    EXPECT_EQ(d88::createTemporary(temporary.c_str(), error), nullptr);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(folder.file("target")), "t");
}

TEST(TemporaryFile, CommittingReplacesTheFileAndDiscardingRemovesTheTemporary) {
    ScratchDir folder;
    ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
    const std::string temporary = folder.file(kInterruptedTemporary);
    int error = 0;
    std::FILE* file = d88::createTemporary(temporary.c_str(), error);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    // Closing writes out the buffered "new", so the commit puts a complete file in place.
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(d88::commitTemporary(temporary.c_str(), folder.file("DRIVER").c_str()), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
    EXPECT_EQ(readFile(folder.file("DRIVER")), "new");

    // The same name can be created again only because the commit moved the first temporary away; a
    // leftover would be refused with EEXIST.
    file = d88::createTemporary(temporary.c_str(), error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fclose(file), 0);
    d88::discardTemporary(temporary.c_str());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
}

}  // namespace
