// When a program waits for Enter before its console window closes.
#include <gtest/gtest.h>

#include "cli/Console.h"

namespace {

// Passes plain values to holdsConsoleOpen, so no real console is needed. Only a process count of
// exactly 1 with both input and output on the console expects true; every other row breaks at
// least one of those conditions.
TEST(Console, WaitsForEnterOnlyInAWindowOfItsOwnThatItReadsAndWrites) {
    struct Case {
        const char* what;
        // Includes the program itself: 1 means it has the console alone, 2 that a shell shares it.
        unsigned long processesOnConsole;
        bool inputIsConsole;
        bool outputIsConsole;
        bool holds;
    };
    const Case cases[] = {
        {"started from Explorer", 1, true, true, true},
        {"in a Command Prompt or PowerShell", 2, true, true, false},
        {"from a script run by a shell in a shell", 3, true, true, false},
        {"no console at all", 0, false, false, false},
        {"its own console, input redirected", 1, false, true, false},
        {"its own console, output redirected", 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cli::holdsConsoleOpen(c.processesOnConsole, c.inputIsConsole, c.outputIsConsole),
                  c.holds);
    }
}

}  // namespace
