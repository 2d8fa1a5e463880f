// d88split: writes each disk of a D88 file of several as a file of its own, so that tools that
// read only a file's first disk can take any of them.
#pragma once

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "output/Output.h"

namespace split {

// Runs d88split on its command line: d88split [--] IMAGE. Writes disk K of IMAGE, for every
// disk d88info shows, to STEM.K.d88 in the current folder, where STEM is IMAGE's last name
// without its extension, the disk's bytes as they stand in IMAGE. Returns its exit status: 0
// when every disk was written, 2 when bytes of IMAGE lie in no disk written, 1 after a usage
// error, an image that cannot be read or is no D88 image, or a disk that could not be written.
// The lines it prints go into `out`.
int run(int argc, char** argv, output::Output& out);

// Writes disk `k` of the image read from `source`, called `name` in what is said, into `sink`,
// its bytes as d88split writes them to its file. Returns 0 when it was written, 1 after an
// error, which is reported as d88split reports it.
int writeOneDisk(d88::ByteSource& source, const char* name, int k, d88::ByteSink& sink);

// Writes into `out` (room for `room` bytes) the name that disk `k` of the image at
// `imagePath` is written to; false when it does not fit.
bool diskFileName(const char* imagePath, int k, char* out, int room);

}  // namespace split
