#include "cli/StandardStreams.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace cli {

// Nothing to do: the C runtime keeps the numbers 0 to 2 for the standard streams even when a
// stream has no handle, so a file the program opens never takes one of them.
void reserveStandardStreams() {}

void failWritesOverFileSizeLimit() {}

int writeErrnoOf(unsigned long systemError, int crtErrno) {
    switch (systemError) {
        case ERROR_NO_DATA:      // the pipe is being closed
        case ERROR_BROKEN_PIPE:  // the pipe has been closed
            return EPIPE;
        default:
            return crtErrno;
    }
}

// The runtime keeps the system's error of its last failed call in _doserrno.
int writeErrno(int crtErrno) { return writeErrnoOf(_doserrno, crtErrno); }

}  // namespace cli
