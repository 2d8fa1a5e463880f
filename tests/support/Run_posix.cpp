/*
 * Starts a program by fork and execv with its streams redirected, collects what it wrote, and
 * makes the special files, users and mounts that some cases need. The parent keeps the child's id,
 * its pipe ends and its capture folder in one State, from construction until the destructor.
 * Output goes to files in that folder, or through a pipe that readOut drains and finish reads to
 * its end before it waits. Helpers that depend on the system return a reason to skip.
 */
#include "tests/support/Run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace testsupport {

const char* unsupportedReason(const RunOptions&) { return nullptr; }

struct StartedProgram::State {
    ScratchDir capture;
    // Is -1 when fork failed and again once finish has waited, so a second finish waits for
    // nothing.
    pid_t child = -1;
    int outPipe = -1;     // the reading end of standard output's pipe (Stdout::pipe)
    std::string outRead;  // what readOut has read from it
    std::thread feeder;  // writes stdinBytes into the pipe while the program runs
};

namespace {

// In the child: sets up the standard streams as asked. False on any failure.
bool redirect(const RunOptions& options, const std::string& outPath, const std::string& errPath,
              int stdinRead, int stdoutWrite) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0) return false;
    // The pipe ends were made close-on-exec; dup2 gives a copy without that flag, so only the
    // copies on descriptors 0 and 1 reach the program.
    if (stdinRead >= 0 && dup2(stdinRead, 0) < 0) return false;
    if (options.stdinClosed && close(0) != 0 && errno != EBADF) return false;
    switch (options.stdoutTo) {
        case Stdout::captured: {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            return out >= 0 && dup2(out, 1) >= 0;
        }
        case Stdout::closed:
            // EBADF means that descriptor 1 was closed already, which is the state asked for.
            return close(1) == 0 || errno == EBADF;
        case Stdout::brokenPipe: {
            int ends[2];
            if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) return false;
            close(ends[0]);
            close(ends[1]);
            // The program decides what a write into a closed pipe does, not this test's
            // process, which ignores SIGPIPE.
            signal(SIGPIPE, SIG_DFL);
            return true;
        }
        case Stdout::deviceFull: {
            const int full = open("/dev/full", O_WRONLY);
            return full >= 0 && dup2(full, 1) >= 0;
        }
        case Stdout::pipe:
            return dup2(stdoutWrite, 1) >= 0;
    }
    return false;
}

}  // namespace

// Returns as soon as the child is forked. A failure inside the child shows only in its exit
// status: 126 when its surroundings could not be set up, 127 when execv failed. A failed fork
// leaves the exit status at -1.
StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options)
    : state_(new State) {
    // A program that leaves its input unread must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const std::string outPath = state_->capture.file("stdout");
    const std::string errPath = state_->capture.file("stderr");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    // Close-on-exec keeps these ends out of other programs started meanwhile; one that held the
    // writing end would keep this program from ever seeing the end of its input.
    if (options.stdinBytes && pipe2(input, O_CLOEXEC) != 0) std::abort();
    int output[2] = {-1, -1};
    if (options.stdoutTo == Stdout::pipe && pipe2(output, O_CLOEXEC) != 0) std::abort();

    state_->child = fork();
    if (state_->child == 0) {
        if (input[1] >= 0) close(input[1]);
        if (!redirect(options, outPath, errPath, input[0], output[1])) _exit(126);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        // A limit of 0 is honoured as no bytes at all; only a negative one selects the default. It
        // also covers the captured output files, since those are ordinary files.
        const long fileSizeLimit =
            options.fileSizeLimit >= 0 ? options.fileSizeLimit : kDefaultFileSizeLimit;
        const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        // putenv keeps the pointer instead of copying, which is enough here because the child's
        // copy of the strings lasts until execv.
        for (const std::string& entry : options.environment) {
            if (putenv(const_cast<char*>(entry.c_str())) != 0) _exit(126);
        }
        // There is no search of PATH, and a relative program path is resolved after the chdir, so
        // from workDir.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (output[1] >= 0) {
        // While the parent held the writing end, readOut would never meet the end of the output.
        close(output[1]);
        state_->outPipe = output[0];
    }
    if (options.stdinBytes) {
        // With the parent's reading end gone, a write fails once the program has closed its input,
        // and the feeder can stop.
        close(input[0]);
        // The bytes are copied into the thread, which may outlive the caller's options. Empty
        // bytes skip the loop, and the program reads the end of input at once.
        state_->feeder = std::thread([bytes = *options.stdinBytes, fd = input[1]] {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
                if (n <= 0) break;  // the program closed its input
                sent += std::size_t(n);
            }
            close(fd);
        });
    }
}

// Blocks until the program has ended, unless finish was called before; the feeder must be joined
// before State is deleted.
StartedProgram::~StartedProgram() {
    finish();
    delete state_;
}

// Everything a read returns is kept, so more than `count` may be taken: asked for 10 bytes, one
// read can add 4096. Without a pipe it returns at once.
void StartedProgram::readOut(std::size_t count) {
    char buffer[4096];
    while (state_->outPipe >= 0 && state_->outRead.size() < count) {
        const ssize_t n = read(state_->outPipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(state_->outPipe);
            state_->outPipe = -1;
            break;
        }
        state_->outRead.append(buffer, std::size_t(n));
    }
}

RunResult StartedProgram::finish() {
    RunResult result;
    // The program may wait to write until its pipe is read: read it to its end first.
    readOut(std::string::npos);
    int status = 0;
    // A program ended by a signal fails WIFEXITED and keeps the status -1.
    if (state_->child > 0 && waitpid(state_->child, &status, 0) == state_->child &&
        WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    state_->child = -1;
    // Joined after the wait, because a feeder blocked on a full pipe may be released only when the
    // program ends.
    if (state_->feeder.joinable()) state_->feeder.join();
    // With a pipe that carried nothing, no stdout file exists and readFile gives an empty string.
    result.out = state_->outRead.empty() ? readFile(state_->capture.file("stdout"))
                                          : state_->outRead;
    state_->outRead.clear();
    result.err = readFile(state_->capture.file("stderr"));
    return result;
}

const char* makeFifo(const std::string& path) {
    // The failure is recorded in the test and nullptr still returned, so the case is not skipped.
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path << ": " << errno;
    return nullptr;
}

const char* makeNullDeviceCopy(const std::string& path) {
    if (!runningAsRoot()) return "making a device node needs root";
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return "the system makes no device node here";
    }
    return nullptr;
}

const char* makeSymbolicLink(const std::string& target, const std::string& link) {
    if (symlink(target.c_str(), link.c_str()) != 0) {
        ADD_FAILURE() << "symlink " << link << ": " << errno;
    }
    return nullptr;
}

const char* standardInputPath(std::string& path) {
    path = "/dev/stdin";
    return nullptr;
}

const char* rawBytePathsUnsupported() { return nullptr; }

const char* platformHelpOption() { return nullptr; }

std::string characterDevicePath() { return "/dev/zero"; }

bool runningAsRoot() { return geteuid() == 0; }

const char* runAsOrdinaryUser(std::string& program, std::vector<std::string>& args,
                              const std::string& folder) {
    if (!runningAsRoot()) return nullptr;
    constexpr char kSetpriv[] = "/usr/bin/setpriv";
    if (access(kSetpriv, X_OK) != 0) return "running as root, and setpriv is missing";
    constexpr int kNobody = 65534;
    if (chown(folder.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << folder;
    const std::string id = std::to_string(kNobody);
    // The old program must go into the arguments before it is overwritten: "/b/x" with "a" becomes
    // setpriv with --reuid=65534, --regid=65534, --clear-groups, "/b/x", "a".
    args.insert(args.begin(), {"--reuid=" + id, "--regid=" + id, "--clear-groups", program});
    program = kSetpriv;
    return nullptr;
}

namespace {

// Why the test's process cannot have mounts of its own, or nullptr once it has: once per
// process, its mounts are then its own, and a mount made here is seen nowhere else.
const char* mountsNotPossible() {
    static std::string reason;
    if (!runningAsRoot()) return "mounting needs root";
    // Runs once per process and keeps 0 or the errno of the failing call, so later mounts share
    // the one namespace.
    static const int ownNamespace = [] {
        if (unshare(CLONE_NEWNS) != 0) return errno;
        // A new namespace can still share mount events with the old one; making the whole tree
        // private stops mounts from spreading back.
        return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
    }();
    if (ownNamespace == 0) return nullptr;
    reason = std::string("no mount namespace of the test's own: ") + std::strerror(ownNamespace);
    return reason.c_str();
}

}  // namespace

OverlayMount::OverlayMount(const std::string& lower, const std::string& upper,
                           const std::string& work, const std::string& merged,
                           const std::string& extraOptions) {
    // Static, because notPossible_ points into its text after the constructor has returned.
    static std::string reason;
    if ((notPossible_ = mountsNotPossible()) != nullptr) return;
    std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    if (!extraOptions.empty()) options += "," + extraOptions;
    if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0) {
        reason = std::string("the system mounts no overlay here with ") + options + ": " +
                 std::strerror(errno);
        notPossible_ = reason.c_str();
        return;
    }
    // Set only after a successful mount, so the destructor unmounts nothing that was not mounted.
    merged_ = merged;
}

OverlayMount::~OverlayMount() {
    if (!merged_.empty() && umount(merged_.c_str()) != 0) ADD_FAILURE() << "umount " << merged_;
}

MemoryMount::MemoryMount(const std::string& folder) {
    static std::string reason;
    if ((notPossible_ = mountsNotPossible()) != nullptr) return;
    // Writes beyond 64 MiB in total fail for want of space.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") != 0) {
        reason = std::string("the system mounts no tmpfs here: ") + std::strerror(errno);
        notPossible_ = reason.c_str();
        return;
    }
    folder_ = folder;
}

// Unmounting fails while a file in the folder is still open. The object must go before the
// ScratchDir that holds the folder, so declare it after that one.
MemoryMount::~MemoryMount() {
    if (!folder_.empty() && umount(folder_.c_str()) != 0) ADD_FAILURE() << "umount " << folder_;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnop-test-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in `pattern` itself, which then holds the
    // real path.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

}  // namespace testsupport
