// d88conv: converts a disk image between D88, raw sector images, FDI, IMD and HFE, saying what
// the output's format cannot keep and refusing, unless forced, what would lose sector data.
#pragma once

#include "output/Output.h"

namespace d88conv {

// Runs d88conv on its command line: d88conv [--disk K] [--to FORMAT] [--geometry G] [--force]
// [--] IN OUT. Its lines go to `said`. Returns its exit status: 0 when OUT keeps everything,
// 2 when it was written with losses (each kind said), 1 after a usage error, an input that
// cannot be read, a refusal or a failure to write.
int run(int argc, char** argv, output::Output& said);

}  // namespace d88conv
