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
bool appendUtf8(wchar_t* line, unsigned long room, unsigned long& used, const char* text) {
    if (*text == '\0') return true;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, line + used, int(room - used));
    if (length <= 0) return false;
    // The terminator is not counted: what follows overwrites it.
    used += static_cast<unsigned long>(length) - 1;
    return true;
}

}  // namespace

bool isHelpOption(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "/?") == 0;
}

const char kHelpOptions[] = "--help | /?";

unsigned long holdLine(const char* folderIntro, const wchar_t* folder, wchar_t* line,
                       unsigned long room) {
    unsigned long used = 0;
    if (folderIntro != nullptr && appendUtf8(line, room, used, folderIntro)) {
        const unsigned long length = static_cast<unsigned long>(std::wcslen(folder));
        if (length < room - used) {
            std::wmemcpy(line + used, folder, length + 1);
            used += length;
            if (appendUtf8(line, room, used, "; press Enter to close this window.\r\n")) {
                return used;
            }
        }
    }
    // Nothing of the line above counts; no room even for this leaves an empty line.
    used = 0;
    appendUtf8(line, room, used, "Press Enter to close this window.\r\n");
    return used;
}

void holdOwnConsole(const char* folderIntro) {
    DWORD processes[2];
    const DWORD attached = GetConsoleProcessList(processes, 2);
    if (!holdsConsoleOpen(attached, isConsole(STD_INPUT_HANDLE), isConsole(STD_OUTPUT_HANDLE))) {
        return;
    }
    // Written as UTF-16, so that the folder shows as it is named whatever the code page.
    static wchar_t folder[kMaxWidePath];
    static wchar_t line[kMaxWidePath + 128];
    const DWORD length = GetCurrentDirectoryW(kMaxWidePath, folder);
    if (length == 0 || length >= kMaxWidePath) folderIntro = nullptr;
    const DWORD used = holdLine(folderIntro, folder, line, DWORD(sizeof line / sizeof line[0]));
    std::fflush(stdout);
    std::fflush(stderr);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), line, used, &written, nullptr);
    // Line input: the read returns once Enter is pressed; a failed or empty read ends the wait.
    wchar_t typed[64];
    DWORD got = 0;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), typed, 64, &got, nullptr) && got > 0) {
        const bool entered = std::wmemchr(typed, L'\n', got) != nullptr ||
                             std::wmemchr(typed, L'\r', got) != nullptr;
        if (entered) break;
    }
}

}  // namespace cli
