// Temporary output files and interruptions: a child process creates a temporary through the
// driver's own code and is interrupted while it writes; the parent checks how the child ended
// and what is left in the folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/TemporaryFile.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace {

using testsupport::readFile;
using testsupport::ScratchDir;

constexpr char kTemporary[] = ".DRIVER.0.tmp";

struct Ending {
    bool signalled = false;
    int signal = 0;
    int exitStatus = -1;
};

// In a child working in `folder`: the program's signal set-up (with `interruption` ignored
// beforehand, as a caller may do), a temporary half written, then the interruption.
Ending interruptWhileWriting(const ScratchDir& folder, int interruption, bool ignoredByCaller) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        if (ignoredByCaller) signal(interruption, SIG_IGN);
        varnop::prepareSignals();
        int error = 0;
        std::FILE* file = varnop::createTemporary(kTemporary, error);
        if (file == nullptr) _exit(125);
        std::fputs("half a file", file);
        std::fflush(file);
        raise(interruption);
        _exit(0);  // reached only when the interruption is ignored
    }
    Ending ending;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        ending.signalled = WIFSIGNALED(status);
        ending.signal = ending.signalled ? WTERMSIG(status) : 0;
        ending.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return ending;
}

TEST(TemporaryFile, AnInterruptionRemovesTheTemporaryAndEndsTheProcessAsItWould) {
    for (const int interruption : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(interruption);
        ScratchDir folder;
        ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
        const Ending ending = interruptWhileWriting(folder, interruption, false);
        EXPECT_TRUE(ending.signalled);
        EXPECT_EQ(ending.signal, interruption);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
        EXPECT_EQ(readFile(folder.file("DRIVER")), "old");
    }
}

TEST(TemporaryFile, AnInterruptionTheCallerIgnoredStaysIgnored) {
    for (const int interruption : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(interruption);
        ScratchDir folder;
        const Ending ending = interruptWhileWriting(folder, interruption, true);
        EXPECT_FALSE(ending.signalled);
        EXPECT_EQ(ending.exitStatus, 0);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{kTemporary});
    }
}

TEST(TemporaryFile, ATakenNameIsRefusedWithoutBeingTouched) {
    ScratchDir folder;
    ASSERT_TRUE(d88test::writeFile(folder.file("target"), {'t'}));
    ASSERT_EQ(symlink("target", folder.file(kTemporary).c_str()), 0);
    int error = 0;
    EXPECT_EQ(varnop::createTemporary(folder.file(kTemporary).c_str(), error), nullptr);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(folder.file("target")), "t");
}

TEST(TemporaryFile, CommittingReplacesTheFileAndDiscardingRemovesTheTemporary) {
    ScratchDir folder;
    ASSERT_TRUE(d88test::writeFile(folder.file("DRIVER"), {'o', 'l', 'd'}));
    const std::string temporary = folder.file(kTemporary);
    int error = 0;
    std::FILE* file = varnop::createTemporary(temporary.c_str(), error);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(varnop::commitTemporary(temporary.c_str(), folder.file("DRIVER").c_str()), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
    EXPECT_EQ(readFile(folder.file("DRIVER")), "new");

    file = varnop::createTemporary(temporary.c_str(), error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fclose(file), 0);
    varnop::discardTemporary(temporary.c_str());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"DRIVER"});
}

}  // namespace
