#include "cli/Console.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace cli {

namespace {

// The longest path Windows takes, in UTF-16 code units, terminator included.
constexpr DWORD kMaxWidePath = 32768;

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Appends the UTF-8 `text` to `line` at `used`; false when it does not fit.
bool appendUtf8(wchar_t* line, DWORD room, DWORD& used, const char* text) {
    if (*text == '\0') return true;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, line + used, int(room - used));
    if (length <= 0) return false;
    used += DWORD(length) - 1;  // the terminator is overwritten by what follows
    return true;
}

}  // namespace

bool isHelpOption(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "/?") == 0;
}

void holdOwnConsole(const char* folderIntro) {
    DWORD processes[2];
    const DWORD attached = GetConsoleProcessList(processes, 2);
    if (!holdsConsoleOpen(attached, isConsole(STD_INPUT_HANDLE), isConsole(STD_OUTPUT_HANDLE))) {
        return;
    }
    // Written as UTF-16, so that the folder shows as it is named whatever the code page.
    static wchar_t line[kMaxWidePath + 128];
    DWORD used = 0;
    bool fits = true;
    if (folderIntro != nullptr) {
        fits = appendUtf8(line, kMaxWidePath, used, folderIntro);
        const DWORD folder = fits ? GetCurrentDirectoryW(kMaxWidePath - used, line + used) : 0;
        fits = folder > 0 && folder < kMaxWidePath - used;
        if (fits) used += folder;
        fits = fits && appendUtf8(line, DWORD(sizeof line / sizeof line[0]), used,
                                  "; press Enter to close this window.\r\n");
    }
    if (!fits) {
        used = 0;
        appendUtf8(line, DWORD(sizeof line / sizeof line[0]), used,
                   "Press Enter to close this window.\r\n");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), line, used, &written, nullptr);
    // Line input: the read returns once Enter is pressed; a failed or empty read ends the wait.
    wchar_t typed[64];
    DWORD got = 0;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), typed, 64, &got, nullptr) && got > 0) {
        if (wmemchr(typed, L'\n', got) != nullptr || wmemchr(typed, L'\r', got) != nullptr) break;
    }
}

}  // namespace cli
