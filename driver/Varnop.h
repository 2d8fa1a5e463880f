// The varnop program: cuts the files of the cut table out of the first disk image of a D88
// file into the current folder.
#pragma once

namespace varnop {

// Runs the program on its command line and returns its exit status: 0 when every file was
// written, 1 after a usage or open error or when a file could not be written.
int run(int argc, char** argv);

// Cuts one file: reads skip + length bytes of consecutive sectors starting at sector
// sectorIndex + 1 of `track` from the selected disk, and writes `length` of them, from `skip`
// on, to the file `name`. Bytes the image does not hold are written as zeros and reported.
// False when the file could not be written.
bool cutFile(const char* name, int track, int sectorIndex, int skip, int length);

}  // namespace varnop
