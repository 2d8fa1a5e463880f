#include "tests/support/Interrupt.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "d88/TemporaryFile.h"

namespace testsupport {

const std::vector<Interruption>& interruptions() {
    // Every signal from outside whose default ends a process, but SIGPIPE and SIGXFSZ, which
    // the program ignores, and SIGKILL; SIGQUIT and SIGXCPU also dump core.
    static const std::vector<Interruption> all = {
        {"SIGINT", SIGINT},       {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},     {"SIGALRM", SIGALRM},     {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},     {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
        {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN+5", SIGRTMIN + 5}, {"SIGRTMAX", SIGRTMAX}};
    return all;
}

Ending interruptWhileWriting(const ScratchDir& folder, const Interruption& interruption,
                             bool ignoredByCaller) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        // A signal that dumps core must not leave a core file in the folder.
        const rlimit noCore{0, 0};
        if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(126);
        if (ignoredByCaller) signal(interruption.id, SIG_IGN);
        d88::prepareSignals();
        int error = 0;
        std::FILE* file = d88::createTemporary(kInterruptedTemporary, error);
        if (file == nullptr) _exit(125);
        std::fputs("half a file", file);
        std::fflush(file);
        raise(interruption.id);
        _exit(0);  // reached only when the interruption is ignored
    }
    Ending ending;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        ending.byInterruption = WIFSIGNALED(status) && WTERMSIG(status) == interruption.id;
        ending.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return ending;
}

}  // namespace testsupport
