// The fifteen files that varnop cuts from a disk image, in the order they are cut.
#pragma once

namespace cut {

// Every run read starts at the buffer's first byte; skip + length of a row must fit.
constexpr int kCutBufferSize = 0x50000;

struct CutEntry {
    const char* name;  // output file name, used as it is: no folder, no extension
    int track;         // track index of the first sector (2 * cylinder + head)
    int sectorIndex;   // 0-based position of the first sector in its track; R = sectorIndex + 1
    int skip;          // bytes read but not written at the start of the run
    int length;        // bytes written to the file
};

constexpr int kCutEntryCount = 15;

// Every file comes from these 256-byte sectors, numbered 1 to 16 on every track.
constexpr int kCutSizeCode = 1;
constexpr int kCutFirstSector = 1;
constexpr int kCutLastSector = 16;
constexpr int kCutSectorSize = 128 << kCutSizeCode;

// With 16 sectors of 256 bytes a track, a row of 8192 bytes takes its track and the next one.
// MUS04 lies after all the others on the disk but is cut between MUS03 and PCM00.
inline constexpr CutEntry cutTable[kCutEntryCount] = {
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

constexpr bool everyRowFitsTheBuffer() {
    for (const CutEntry& entry : cutTable) {
        if (entry.skip < 0 || entry.length < 0 || entry.skip + entry.length > kCutBufferSize) {
            return false;
        }
    }
    return true;
}
static_assert(everyRowFitsTheBuffer(), "a row reads more than the cut buffer holds");

}  // namespace cut
