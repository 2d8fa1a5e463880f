// interrupt_child EVENT IGNORED: the child of Interrupt_windows.cpp, started in the folder to
// work in, with a console of its own. It sets up the program's interruption handling (with
// Ctrl-C ignored first when IGNORED is 1), creates the temporary, writes half a file and sends
// the console EVENT to itself. Exit status 124: the console would not send it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "d88/TemporaryFile.h"
#include "tests/support/Interrupt.h"

int main(int argc, char** argv) {
    if (argc != 3) return 126;
    const DWORD event = DWORD(std::strtoul(argv[1], nullptr, 10));
    // A new console starts with Ctrl-C ignored; a caller that does not ignore it enables it.
    SetConsoleCtrlHandler(nullptr, argv[2][0] == '1' ? TRUE : FALSE);
    d88::prepareSignals();
    int error = 0;
    std::FILE* file = d88::createTemporary(testsupport::kInterruptedTemporary, error);
    if (file == nullptr) return 125;
    std::fputs("half a file", file);
    std::fflush(file);
    if (!GenerateConsoleCtrlEvent(event, 0)) return 124;
    // The handler runs on a thread of its own and ends the process meanwhile, unless the
    // interruption is ignored.
    Sleep(1000);
    return 0;
}
