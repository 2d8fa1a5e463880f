// The two options every program takes, standing alone on its command line: --help (on Windows
// also /?) and --version.
#pragma once

namespace cli {

// When the command line is `PROGRAM --help` (or /? on Windows), prints `help` on standard
// output; when it is `PROGRAM --version`, prints `versionLine`. True when it printed either,
// and the program is then done, with exit status 0.
bool answerStandardOption(int argc, char** argv, const char* help, const char* versionLine);

}  // namespace cli
