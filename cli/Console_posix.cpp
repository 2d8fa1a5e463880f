#include "cli/Console.h"

#include <cstring>

namespace cli {

bool isHelpOption(const char* argument) { return std::strcmp(argument, "--help") == 0; }

const char kHelpOptions[] = "--help";

// A terminal's window belongs to the shell, and stays when the program ends.
void holdOwnConsole(const char*) {}

}  // namespace cli
