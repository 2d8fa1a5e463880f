#include "cli/ProgramMain.h"

// The arguments arrive as the bytes the caller gave, UTF-8 on any current system.
int main(int argc, char** argv) { return programMain(argc, argv); }
