// What the command-line programs share in their dealings with the operating system.
#pragma once

namespace cli {

// Gives each closed standard stream (input, output, error) a stand-in that cannot be written,
// so that no file the program opens later takes its number and receives what was meant for the
// stream. Writes to a stream that was closed still fail. Call first thing in main.
void reserveStandardStreams();

// Makes a write over a file-size limit (ulimit -f) fail with EFBIG, for the program to report,
// instead of ending the process with SIGXFSZ. Where there are no such limits, does nothing.
void failWritesOverFileSizeLimit();

// The errno value of a write to standard output or error that failed, given `crtErrno`, the
// one the C runtime set. On Windows the runtime reports a pipe whose reader has gone as
// EINVAL; here it is EPIPE, "Broken pipe", as on POSIX.
int writeErrno(int crtErrno);

// Windows: EPIPE when `systemError`, the system's error of the failed write, says the pipe's
// reader has gone (ERROR_NO_DATA, ERROR_BROKEN_PIPE); else `crtErrno`.
int writeErrnoOf(unsigned long systemError, int crtErrno);

}  // namespace cli
