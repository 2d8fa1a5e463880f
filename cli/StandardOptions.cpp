#include "cli/StandardOptions.h"

#include <cstdio>
#include <cstring>

#include "cli/Console.h"

namespace cli {

bool answerStandardOption(int argc, char** argv, const char* help, const char* versionLine) {
    // The options stand alone, so that any other command line is the one it always was.
    if (argc != 2) return false;
    if (isHelpOption(argv[1])) {
        std::fputs(help, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs(versionLine, stdout);
        return true;
    }
    return false;
}

}  // namespace cli
