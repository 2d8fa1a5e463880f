// The operating system's side of writing an output file: temporary files, replacing a file by
// another at once, and the signals that could leave a temporary behind. One form per platform
// (TemporaryFile_posix.cpp, TemporaryFile_windows.cpp).
#pragma once

#include <cstdio>

#include "d88/FileFacts.h"

namespace d88 {

// The last part of `path`, after its last folder separator ('/', and on Windows also '\\' and
// a drive's ':'); `path` itself when it has none.
const char* baseName(const char* path);

// Sets the process up for writing files, once, before the first temporary: a write into a
// closed pipe or over a file-size limit fails and is reported instead of ending the process
// (SIGPIPE and SIGXFSZ are ignored); an interruption removes the temporary being written and
// then ends the process as that interruption would have. Interruptions are every signal that
// a program may catch whose default ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGALRM, SIGUSR1, SIGXCPU, SIGSEGV, SIGBUS, SIGABRT, SIGRTMIN to SIGRTMAX, ...; on Windows
// Ctrl-C, Ctrl-Break and closing the console), so that a fault of the program's own, too,
// leaves no temporary and still dumps core where it would; one that was ignored when the
// program started stays ignored. The C library keeps the real-time signals below SIGRTMIN for
// itself: they, SIGKILL, and on Windows a crash, can leave a temporary, which later runs pass
// over.
void prepareSignals();

// 0 when the entry `name` may be replaced as a plain create would replace it: there is none,
// it is a symbolic link to a regular file or to nothing (the link is replaced, whatever its
// target's mode), or a regular file the user may write (root may write any, on POSIX).
// Otherwise why not: EISDIR for a folder or a link to one, kNotRegularOutput for anything
// else that is not a regular file, EACCES for a file the user may not write, or why the entry
// could not be looked at.
int replaceRefusal(const char* name);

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

// A file of the process's own for binary reading and writing, which no name reaches and which
// goes when it is closed or the process ends, however: for what a program holds back until it
// may say it. nullptr on failure, with `error` the errno value.
std::FILE* openSpool(int& error);

// Removes the temporary `path` after a failure. 0, or the errno value of why it could not be
// removed (it is then left behind).
int discardTemporary(const char* path);

}  // namespace d88
