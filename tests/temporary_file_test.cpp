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

// An old DRIVER stands in the folder before each case, so two things are checked at once: the
// temporary is gone, and the file beside it is unchanged. The child must also be seen to end by
// the interruption; cleaning up and then exiting normally would hide it from the parent.
TEST(TemporaryFile, AnInterruptionRemovesTheTemporaryAndEndsTheProcessAsItWould) {
    testsupport::CasesNotHere notHere;
    for (const testsupport::Interruption& interruption : testsupport::interruptions()) {
        SCOPED_TRACE(interruption.name);
        ScratchDir folder;
        ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
        const testsupport::Ending ending =
            testsupport::interruptWhileWriting(folder, interruption, false);
        // A case that cannot be produced here is noted and passed over. The skip comes after the
        // loop, so that the other cases are still checked.
        if (notHere.note(interruption.name, ending.notPossible)) continue;
        EXPECT_TRUE(ending.byInterruption);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(readFile(folder.file("DRIVER")), "old");
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(TemporaryFile, ACrashRemovesTheTemporaryAndEndsTheProcessAsItWould) {
    if (testsupport::crashes().empty()) GTEST_SKIP() << "a crash on Windows is no signal";
    for (const testsupport::Crash& crash : testsupport::crashes()) {
        SCOPED_TRACE(crash.name);
        ScratchDir folder;
        ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
        const testsupport::Ending ending = testsupport::crashWhileWriting(folder, crash);
        EXPECT_TRUE(ending.byInterruption) << "exit status " << ending.exitStatus;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
    }
}

// Passing true sets this test apart from the first: the child must write on, exit with 0 and leave
// its temporary. No DRIVER is written here, so the temporary is the folder's sole entry.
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
        EXPECT_EQ(folder.entries(), std::vector<std::string>{kInterruptedTemporary});
    }
    if (notHere.any()) GTEST_SKIP() << notHere.list();
}

TEST(TemporaryFile, ATemporaryNameThatDoesNotFitIsRefused) {
    // ".NAME.N.tmp" takes 7 bytes besides NAME for tries 0 to 9 and 8 for 10 to 99, and its
    // terminator one more, within kMaxTemporaryPath.
    struct Case {
        std::size_t nameLength;
        int attempt;
        bool fits;
    };
    // With K for kMaxTemporaryPath, a name of K - 8 at try 9 needs K - 8 + 7 + 1 = K bytes and
    // just fits; at try 10 the second digit makes it K + 1 and it is refused.
    const Case cases[] = {{1, 0, true},
                          {d88::kMaxTemporaryPath - 8, 9, true},
                          {d88::kMaxTemporaryPath - 7, 0, false},
                          {d88::kMaxTemporaryPath - 9, 99, true},
                          {d88::kMaxTemporaryPath - 8, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nameLength) + ", try " + std::to_string(c.attempt));
        const std::string name(c.nameLength, 'N');
        char path[d88::kMaxTemporaryPath];
        EXPECT_EQ(d88::temporaryName(path, name.c_str(), c.attempt), c.fits);
        // path has no initial value, so it is read only where a name should have been written.
        if (c.fits) {
            EXPECT_EQ(std::string(path), "." + name + "." + std::to_string(c.attempt) + ".tmp");
        }
    }
}

// The name must be created or refused: if the link were followed, opening it for writing could
// empty target, and the "t" checked at the end would be gone.
TEST(TemporaryFile, ATakenNameIsRefusedWithoutBeingTouched) {
    ScratchDir folder;
    ASSERT_TRUE(d88test::writeFile(folder.file("target"), {'t'}));
    const std::string temporary = folder.file(kInterruptedTemporary);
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
    // Closed before the commit, so that the buffered bytes are in the file by the time it takes
    // DRIVER's name.
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(d88::commitTemporary(temporary.c_str(), folder.file("DRIVER").c_str()), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
    EXPECT_EQ(readFile(folder.file("DRIVER")), "new");

    // The same name can be created again because the commit moved the first temporary away; a
    // taken name is refused.
    file = d88::createTemporary(temporary.c_str(), error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fclose(file), 0);
    d88::discardTemporary(temporary.c_str());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
}

}  // namespace
