#include "driver/TemporaryFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace varnop {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary that an interruption removes. It is set, and cleared, only while the
// interruptions are held back, so the handler never sees it half written nor removes a name
// that belongs to another process.
char pendingPath[kMaxTemporaryPath];
volatile std::sig_atomic_t pathIsPending = 0;

extern "C" void onInterruption(int signal) {
    // Only async-signal-safe calls: unlink, and the signal's default action on return (the
    // handler was installed with SA_RESETHAND, so raising it again ends the process).
    if (pathIsPending) ::unlink(pendingPath);
    ::raise(signal);
}

sigset_t interruptionSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptions) sigaddset(&set, signal);
    return set;
}

// Holds the interruptions back for its lifetime; one that arrives meanwhile is delivered at
// the end, once the temporary's name and its existence agree again.
class InterruptionsHeld {
public:
    InterruptionsHeld() {
        const sigset_t set = interruptionSet();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void prepareSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : kInterruptions) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterruption;
        action.sa_mask = interruptionSet();
        action.sa_flags = int(SA_RESETHAND);
        sigaction(signal, &action, nullptr);
    }
}

std::FILE* createTemporary(const char* path, int& error) {
    if (std::strlen(path) >= sizeof pendingPath) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    InterruptionsHeld held;
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not, without following it.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
        ::unlink(path);
        return nullptr;
    }
    std::strcpy(pendingPath, path);
    pathIsPending = 1;
    return file;
}

int commitTemporary(const char* path, const char* name) {
    InterruptionsHeld held;
    if (std::rename(path, name) != 0) return errno != 0 ? errno : EIO;
    pathIsPending = 0;
    return 0;
}

void discardTemporary(const char* path) {
    InterruptionsHeld held;
    ::unlink(path);
    pathIsPending = 0;
}

}  // namespace varnop
