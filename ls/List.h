// d88ls: lists the files of one disk's file system, a line a file, then the problems found; or
// everything known of them as one JSON document.
#pragma once

#include "output/Output.h"

namespace d88ls {

// Runs d88ls with its command line (argv[0] the program); returns the exit status.
int run(int argc, char** argv, output::Output& out);

}  // namespace d88ls
