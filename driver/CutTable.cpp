#include "driver/CutTable.h"

namespace varnop {

// With 16 sectors of 256 bytes a track, a row of 8192 bytes takes its track and the next one.
// MUS04 lies after all the others on the disk but is cut between MUS03 and PCM00.
const CutEntry cutTable[kCutEntryCount] = {
    {"DRIVER", 4, 0, 0, 8192},
    {"MUS00", 35, 0, 0, 4096},
    {"MUS01", 36, 0, 0, 8192},
    {"MUS02", 38, 0, 0, 4096},
    {"MUS03", 39, 0, 0, 4096},
    {"MUS04", 55, 0, 0, 8192},
    {"PCM00", 40, 0, 0, 4096},
    {"PCM01", 41, 0, 0, 4096},
    {"PCM02", 42, 0, 0, 4096},
    {"PCM03", 43, 0, 0, 8192},
    {"PCM04", 45, 0, 0, 4096},
    {"PCM05", 46, 0, 0, 8192},
    {"PCM06", 48, 0, 0, 8192},
    {"PCM07", 50, 0, 0, 8192},
    {"PCM08", 52, 0, 0, 8192},
};

static_assert(sizeof cutTable / sizeof cutTable[0] == kCutEntryCount, "one row per output file");

}  // namespace varnop
