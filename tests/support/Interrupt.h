// Interrupting a process while it writes a temporary file through the driver's own code. A
// child (forked on POSIX; on Windows the helper program interrupt_child.exe) works in a given
// folder: it sets up the program's interruption handling, creates the temporary
// kInterruptedTemporary, writes half a file and is then interrupted, or crashes.
#pragma once

#include <vector>

#include "tests/support/Run.h"

namespace testsupport {

constexpr char kInterruptedTemporary[] = ".DRIVER.0.tmp";

struct Interruption {
    const char* name;  // "SIGINT", "Ctrl-C", ...
    int id;            // the signal number, or the console event
};

// The interruptions of this platform: SIGINT, SIGTERM, SIGHUP, SIGQUIT, the real-time signals
// and the others that end a process by default; or Ctrl-C and Ctrl-Break.
const std::vector<Interruption>& interruptions();

struct Ending {
    // Why the case cannot be made here (the interruption cannot be sent or ignored); nullptr
    // when it ran.
    const char* notPossible = nullptr;
    bool byInterruption = false;  // the child ended as the interruption ends a process
    int exitStatus = -1;          // its exit status when it exited instead
};

// Runs the child in `folder`, with `interruption` ignored beforehand when `ignoredByCaller`, as
// a caller of the program may have done, and reports how it ended.
Ending interruptWhileWriting(const ScratchDir& folder, const Interruption& interruption,
                             bool ignoredByCaller);

// A fault of the child's own instead of an interruption from outside: a crash.
struct Crash {
    const char* name;  // "a write to read-only memory", ...
    int signal;        // the signal it ends the process with
    void (*crash)();
};

// The crashes that end a process by a signal here: a write to read-only memory, abort(); none
// on Windows, where a crash is no signal.
const std::vector<Crash>& crashes();

// Runs the child in `folder` with `crash` in place of the interruption and reports how it
// ended: byInterruption when it ended by the crash's signal.
Ending crashWhileWriting(const ScratchDir& folder, const Crash& crash);

}  // namespace testsupport
