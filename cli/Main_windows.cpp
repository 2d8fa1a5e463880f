#include <windows.h>

#include "cli/ProgramMain.h"

// The arguments arrive in UTF-16 (wmain, linked with -municode): the narrow ones that main
// would get are in the system's code page and lose every character it lacks, so a Japanese
// image name could not be opened on a Western system.

namespace {

// Windows takes a command line of at most 32767 UTF-16 code units. Each becomes at most three
// bytes of UTF-8 (a surrogate pair, two units, becomes four), and every argument takes at
// least one unit of the line besides its terminator.
constexpr int kMaxCommandLine = 32768;
constexpr int kMaxArguments = kMaxCommandLine;

char utf8Text[3 * kMaxCommandLine + kMaxArguments];
char* utf8Arguments[kMaxArguments + 1];

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > kMaxArguments) argc = kMaxArguments;
    int used = 0;
    for (int i = 0; i < argc; ++i) {
        // An unpaired surrogate, which no valid name holds, becomes U+FFFD.
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8Text + used,
                                               int(sizeof utf8Text) - used, nullptr, nullptr);
        utf8Arguments[i] = utf8Text + used;
        if (length == 0) {
            // Cannot happen within Windows' limit; an empty argument is the safe stand-in.
            utf8Text[used] = '\0';
            used += 1;
        } else {
            used += length;
        }
    }
    utf8Arguments[argc] = nullptr;
    return programMain(argc, utf8Arguments);
}
