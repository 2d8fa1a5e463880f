// d88get: writes the files of one disk's file system into a folder, each as the file system
// holds its bytes, a manifest line a file on standard output.
#pragma once

#include "output/Output.h"

namespace d88get {

// Runs d88get with its command line (argv[0] the program); returns the exit status.
int run(int argc, char** argv, output::Output& out);

}  // namespace d88get
