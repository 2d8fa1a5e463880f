// Running a built program in a scratch folder and capturing what it says, for end-to-end tests.
// Paths and arguments are UTF-8 on every platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitStatus = -1;  // the exit status, or -1 when the program did not exit normally
    // Bytes written to standard output (when it was captured) and standard error. Lines end
    // in "\n" here whatever the platform's line end: on Windows, where text streams end them
    // in CR LF, every CR LF becomes "\n", and a bare LF, which a text stream never writes,
    // shows as the two characters \n so that no comparison passes over it.
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class Stdout {
    captured,    // into RunResult::out
    closed,      // nowhere: the descriptor is closed
    brokenPipe,  // a pipe whose reading end is already closed
    deviceFull,  // a device on which every write fails for want of space (/dev/full; POSIX)
    // A pipe that the test reads from with StartedProgram::readOut while the program runs, so
    // that the program waits in a write until the test has done something (POSIX); finish()
    // reads the rest into RunResult::out.
    pipe,
};

// The most a program run by a test may write to a file, unless the test sets its own: a
// program that never stops writing (a fault in a walk) outlives its test once ctest has timed
// the test out, and would go on filling the disk with its captured output.
constexpr long kDefaultFileSizeLimit = 1L << 30;

struct RunOptions {
    std::string workDir;         // where the program runs; empty: the test's own folder
    // RLIMIT_FSIZE in bytes for the program (POSIX); -1: kDefaultFileSizeLimit.
    long fileSizeLimit = -1;
    Stdout stdoutTo = Stdout::captured;
    std::optional<std::string> stdinBytes;  // fed to standard input through a pipe
    bool stdinClosed = false;                // standard input closed instead
    std::vector<std::string> environment;    // "NAME=value" entries added for the program
};

// A program started and not yet waited for, so that several can run at once.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Reads at least `count` bytes of standard output (Stdout::pipe), fewer only when the
    // program closes it first; they count as the start of RunResult::out.
    void readOut(std::size_t count);

    // Waits for the program to end and collects what it said.
    RunResult finish();

private:
    struct State;
    State* state_;
};

// Why `options` cannot be honoured on this platform, for the test to skip with; nullptr when
// they can.
const char* unsupportedReason(const RunOptions& options);

// Runs `program` with `args` (argv[1] on) and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// Things some cases make that not every platform has. Each returns nullptr once it is made, or
// the reason it cannot be made here, for the case to skip with; a failure to make what the
// platform does have fails the test.
const char* makeFifo(const std::string& path);
const char* makeSymbolicLink(const std::string& target, const std::string& link);
// A device node at `path` that is /dev/null by its numbers, as `mknod` makes a copy of it.
const char* makeNullDeviceCopy(const std::string& path);
// The path under which a program opens its own standard input as a file (/dev/stdin).
const char* standardInputPath(std::string& path);
// Why a path cannot hold bytes that are not UTF-8, or control bytes, here (Windows names are
// UTF-16 and refuse control characters); nullptr where a path is any bytes but '/' and NUL.
const char* rawBytePathsUnsupported();
// The spelling of --help that only this platform's programs take (Windows: "/?"); nullptr
// where there is none.
const char* platformHelpOption();
// A character device, which opens like a file but cannot be read by position (/dev/zero, NUL).
std::string characterDevicePath();
// Whether the tests run with the powers of root, who may write any file (never on Windows).
bool runningAsRoot();
// Makes `program` with `args` run as a user who is not root, in `folder`, which is given to
// that user: as root, through setpriv as user 65534; otherwise unchanged. The reason it
// cannot be done here, or nullptr.
const char* runAsOrdinaryUser(std::string& program, std::vector<std::string>& args,
                              const std::string& folder);

// An overlay of the folder `lower` under the folder `upper` mounted on the folder `merged`
// (`work`, an empty folder beside `upper`, is the overlay's own), for as long as the object
// lives. It is mounted in a mount namespace of the test's own process, which nothing else
// sees and which goes with the process, however it ends.
class OverlayMount {
public:
    // `extraOptions` are added to the mount's options: "xino=on", ...
    OverlayMount(const std::string& lower, const std::string& upper, const std::string& work,
                 const std::string& merged, const std::string& extraOptions = "");
    ~OverlayMount();
    OverlayMount(const OverlayMount&) = delete;
    OverlayMount& operator=(const OverlayMount&) = delete;

    // Why it could not be mounted here (not root, no overlays on this system); nullptr once
    // it is.
    const char* notPossible() const { return notPossible_; }

private:
    std::string merged_;
    const char* notPossible_ = nullptr;
};

// A file system of its own in memory (tmpfs) mounted on the folder `folder`, in the test's own
// mount namespace as OverlayMount's, for as long as the object lives: what is written there
// lies on another device than the rest of the test's folders.
class MemoryMount {
public:
    explicit MemoryMount(const std::string& folder);
    ~MemoryMount();
    MemoryMount(const MemoryMount&) = delete;
    MemoryMount& operator=(const MemoryMount&) = delete;

    // Why it could not be mounted here; nullptr once it is.
    const char* notPossible() const { return notPossible_; }

private:
    std::string folder_;
    const char* notPossible_ = nullptr;
};

// The cases of a test that cannot exist on this platform, and why. The test runs the others and
// then skips, naming these: if (notHere.any()) GTEST_SKIP() << notHere.list(); a failure of
// the others still fails it.
class CasesNotHere {
public:
    // Notes the case `what` when `reason` (from the calls above) says it cannot exist here;
    // true if so, and the case is then left out.
    bool note(const std::string& what, const char* reason) {
        if (reason == nullptr) return false;
        list_ += (list_.empty() ? "" : "; ") + what + ": " + reason;
        return true;
    }
    bool any() const { return !list_.empty(); }
    const std::string& list() const { return list_; }

private:
    std::string list_;
};

// A fresh empty folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testsupport
