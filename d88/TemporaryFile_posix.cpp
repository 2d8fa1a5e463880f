#include "d88/TemporaryFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// The signals whose default action ends the process, as far as the system has them; the
// real-time signals follow. Those of a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGTRAP, SIGSYS) are among them: sent from outside they are interruptions like any other,
// and after a real fault the handler only removes a name set beforehand and then lets the
// signal's default action (a core dump) happen where the fault did. Left out: SIGPIPE and
// SIGXFSZ, ignored so that their writes fail and are reported; SIGKILL and SIGSTOP, which
// cannot be caught.
constexpr int kInterruptions[] = {
    SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGSEGV, SIGBUS, SIGILL,  SIGFPE,  SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Calls `visit` with every interruption, the real-time signals included.
template <typename Visit>
void forEachInterruption(Visit visit) {
    for (const int signal : kInterruptions) visit(signal);
#ifdef SIGRTMIN
    // Only those the C library leaves to programs: it keeps the lowest ones for itself (glibc
    // signals 32 and 33), and refuses a handler for them.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
#endif
}

// The temporary that an interruption removes. It is set, and cleared, only while the
// interruptions are held back, so the handler never sees it half written nor removes a name
// that belongs to another process.
char pendingPath[kMaxTemporaryPath];
volatile std::sig_atomic_t pathIsPending = 0;

extern "C" void onInterruption(int signal) {
    // Only async-signal-safe calls: unlink, and the signal's default action on return (the
    // handler was installed with SA_RESETHAND, so raising it again ends the process; the
    // signal is held while the handler runs, so it comes as the handler returns, and after a
    // real fault before the faulting instruction runs again, which a core dump then shows).
    if (pathIsPending) ::unlink(pendingPath);
    ::raise(signal);
}

sigset_t interruptionSet() {
    sigset_t set;
    sigemptyset(&set);
    forEachInterruption([&set](int signal) { sigaddset(&set, signal); });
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
    const sigset_t all = interruptionSet();
    forEachInterruption([&all](int signal) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
        struct sigaction action {};
        action.sa_handler = onInterruption;
        action.sa_mask = all;
        action.sa_flags = int(SA_RESETHAND);
        sigaction(signal, &action, nullptr);
    });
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

std::FILE* openSpool(int& error) {
    errno = 0;
    // Made in the system's folder for temporaries and unlinked at once (or never named).
    std::FILE* file = std::tmpfile();
    if (file == nullptr) error = errnoOr(EIO);
    return file;
}

int commitTemporary(const char* path, const char* name) {
    InterruptionsHeld held;
    if (std::rename(path, name) != 0) return errnoOr(EIO);
    pathIsPending = 0;
    return 0;
}

int replaceRefusal(const char* name) {
    struct stat status {};
    if (::lstat(name, &status) != 0) return errno == ENOENT ? 0 : errnoOr(EIO);
    if (S_ISLNK(status.st_mode)) {
        // The link is what is replaced, but what it leads to tells what the name is used as:
        // /dev/stdout is a link to a terminal or a pipe. One that leads nowhere this user can
        // see is replaced as a link.
        if (::stat(name, &status) != 0) return 0;
        if (S_ISDIR(status.st_mode)) return EISDIR;
        return S_ISREG(status.st_mode) ? 0 : kNotRegularOutput;
    }
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return kNotRegularOutput;
    // What open for writing would be told, by the effective IDs: root may write any file.
    if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return errnoOr(EACCES);
    return 0;
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

int discardTemporary(const char* path) {
    InterruptionsHeld held;
    const int error = ::unlink(path) == 0 || errno == ENOENT ? 0 : errnoOr(EIO);
    pathIsPending = 0;
    return error;
}

}  // namespace d88
