// The operating system's side of writing an output file: temporary files, replacing a file by
// another at once, and the signals that could leave a temporary behind. One form per platform
// (TemporaryFile_posix.cpp, TemporaryFile_windows.cpp).
#pragma once

#include <cstdio>

namespace varnop {

// Longest temporary path that createTemporary takes, terminator included.
constexpr int kMaxTemporaryPath = 256;

// Sets the process up for writing files, once, before the first temporary: a write into a
// closed pipe or over a file-size limit fails and is reported instead of ending the process;
// an interruption (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break, closing the console) removes
// the temporary being written and then ends the process as that interruption would have. An
// interruption that was ignored when the program started stays ignored.
void prepareSignals();

// Creates the file `path` for binary writing, only if no entry of that name exists (a stale
// temporary or a symbolic link is never opened or followed). Until commitTemporary or
// discardTemporary, an interruption removes it. nullptr on failure, with `error` the errno
// value: EEXIST when the name is taken, ENAMETOOLONG when `path` is longer than
// kMaxTemporaryPath allows.
std::FILE* createTemporary(const char* path, int& error);

// Renames the closed temporary `path` over `name`, replacing a file of that name in one step,
// so a reader of `name` sees the old file or the new one, never a mix. 0, or the errno value
// of the failure, after which the temporary is still there.
int commitTemporary(const char* path, const char* name);

// Removes the temporary `path` after a failure.
void discardTemporary(const char* path);

}  // namespace varnop
