#include "cli/StandardOptions.h"

#include <cstdio>
#include <cstring>

#include "cli/Console.h"

namespace cli {

bool answerStandardOption(int argc, char** argv, const ProgramHelp& help) {
    // The options stand alone, so that any other command line is the one it always was.
    if (argc != 2) return false;
    if (isHelpOption(argv[1])) {
        std::fputs(help.start, stdout);
        std::printf("  %s %-12s shows this\n", help.name, kHelpOptions);
        std::printf("  %s %-12s shows the version\n", help.name, "--version");
        if (help.end != nullptr) std::fputs(help.end, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", help.name, help.version);
        return true;
    }
    return false;
}

}  // namespace cli
