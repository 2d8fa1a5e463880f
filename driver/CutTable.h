// The fifteen files that varnop cuts from a disk image, in the order they are cut.
#pragma once

namespace varnop {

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
extern const CutEntry cutTable[kCutEntryCount];

}  // namespace varnop
