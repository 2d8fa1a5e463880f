// The two options every program takes, standing alone on its command line: --help (on Windows
// also /?) and --version.
#pragma once

namespace cli {

// What a program's --help and --version show.
struct ProgramHelp {
    const char* name;     // as the lines name the program
    const char* version;  // its version
    const char* start;    // the help's lines before those of the two options
    const char* end;      // its lines after them, or nullptr
};

// When the command line is `PROGRAM --help` (or /? on Windows), prints the help on standard
// output: `start`, a line for each of the two options, `end`; when it is `PROGRAM --version`,
// prints "NAME VERSION". True when it printed either, and the program is then done, with exit
// status 0.
bool answerStandardOption(int argc, char** argv, const ProgramHelp& help);

}  // namespace cli
