#include "tests/support/Interrupt.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "d88/TemporaryFile.h"

namespace testsupport {

const std::vector<Interruption>& interruptions() {
    // Every signal from outside whose default ends a process, but SIGPIPE and SIGXFSZ, which
    // the program ignores, and SIGKILL; SIGQUIT, SIGXCPU and those of a fault also dump core.
    static const std::vector<Interruption> all = {
        {"SIGINT", SIGINT},       {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},     {"SIGALRM", SIGALRM},     {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},     {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
        {"SIGSEGV", SIGSEGV},     {"SIGBUS", SIGBUS},       {"SIGILL", SIGILL},
        {"SIGFPE", SIGFPE},       {"SIGABRT", SIGABRT},     {"SIGTRAP", SIGTRAP},
        {"SIGSYS", SIGSYS},       {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN+5", SIGRTMIN + 5},
        {"SIGRTMAX", SIGRTMAX}};
    return all;
}

namespace {

// Forks the child, which sets up the program's interruption handling (with `ignored` ignored
// first, unless it is 0), writes half of a temporary and then calls `end`. `byInterruption`
// tells whether it ended by `endingSignal`.
Ending writeThenEnd(const ScratchDir& folder, int endingSignal, int ignored,
                    const std::function<void()>& end) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        // A signal that dumps core must not leave a core file in the folder.
        const rlimit noCore{0, 0};
        if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(126);
        if (ignored != 0) signal(ignored, SIG_IGN);
        d88::prepareSignals();
        int error = 0;
        std::FILE* file = d88::createTemporary(kInterruptedTemporary, error);
        if (file == nullptr) _exit(125);
        std::fputs("half a file", file);
        std::fflush(file);
        end();
        _exit(0);  // reached only when the interruption is ignored
    }
    Ending ending;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        ending.byInterruption = WIFSIGNALED(status) && WTERMSIG(status) == endingSignal;
        ending.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return ending;
}

void writeToReadOnlyMemory() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(124);
    *static_cast<volatile char*>(page) = 1;
}

}  // namespace

Ending interruptWhileWriting(const ScratchDir& folder, const Interruption& interruption,
                             bool ignoredByCaller) {
    return writeThenEnd(folder, interruption.id, ignoredByCaller ? interruption.id : 0,
                        [&interruption] { raise(interruption.id); });
}

const std::vector<Crash>& crashes() {
    static const std::vector<Crash> all = {
        {"a write to read-only memory", SIGSEGV, writeToReadOnlyMemory},
        {"abort()", SIGABRT, [] { std::abort(); }}};
    return all;
}

Ending crashWhileWriting(const ScratchDir& folder, const Crash& crash) {
    return writeThenEnd(folder, crash.signal, 0, crash.crash);
}

}  // namespace testsupport
