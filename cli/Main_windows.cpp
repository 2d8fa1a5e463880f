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
char noArgument[1] = "";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > kMaxArguments) argc = kMaxArguments;
    int used = 0;
    for (int i = 0; i < argc; ++i) {
        // An unpaired surrogate, which no valid name holds, becomes U+FFFD. (A room of 0 would
        // ask for the length instead of converting.)
        const int room = int(sizeof utf8Text) - used;
        const int length = room == 0 ? 0
                                     : WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8Text + used,
                                                           room, nullptr, nullptr);
        // No room cannot happen within Windows' limit; an empty argument is the safe stand-in.
        utf8Arguments[i] = length > 0 ? utf8Text + used : noArgument;
        used += length;
    }
    utf8Arguments[argc] = nullptr;
    return programMain(argc, utf8Arguments);
}
