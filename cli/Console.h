// What the programs owe the console they run in: the help option that the platform's users
// type, and on Windows a console window that would close before it could be read.
// One form per platform (Console_posix.cpp, Console_windows.cpp).
#pragma once

namespace cli {

// True when `argument` asks for a program's help: --help, and on Windows also /?.
bool isHelpOption(const char* argument);

// Those options as a help text names them: "--help", on Windows "--help | /?".
extern const char kHelpOptions[];

// Whether a program waits for Enter before it ends: only when the console window is its own,
// opened for it by Explorer (a double-click, or a file dropped on the program) and closed as
// it ends, and both its standard input and output are that console. `processesOnConsole` is
// the number of processes attached to the console, the program among them (0 when it has
// none); in a Command Prompt, PowerShell or a script the shell is attached too.
inline bool holdsConsoleOpen(unsigned long processesOnConsole, bool inputIsConsole,
                             bool outputIsConsole) {
    return processesOnConsole == 1 && inputIsConsole && outputIsConsole;
}

// Windows: the line that holdOwnConsole prints, written to `line` (`room` units) and its length
// returned: `folderIntro` (UTF-8), `folder` and "; press Enter to close this window.", or only
// "Press Enter to close this window." when `folderIntro` is null or the whole does not fit;
// then CR LF.
unsigned long holdLine(const char* folderIntro, const wchar_t* folder, wchar_t* line,
                       unsigned long room);

// When holdsConsoleOpen says so for this process, prints one line, `folderIntro` followed by
// the current folder (or without them when `folderIntro` is null), and waits for Enter.
// Elsewhere, and on every other platform, does nothing.
void holdOwnConsole(const char* folderIntro);

}  // namespace cli
