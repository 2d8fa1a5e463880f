// d88merge: merges several dumps of one disk, sector by sector, into one image that is never
// worse than the first: for every sector the copy that the dumps mark as sound, among sound
// copies that differ the one most of them agree with, or the copy the user takes.
#pragma once

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "output/Output.h"

namespace merge {

// Most inputs a merge takes.
constexpr int kMaxInputs = 16;

// Runs d88merge on its command line, d88merge [--json] [--take DISK:TRACK:C,H,R,N[#M]=INPUT]...
// -o OUT [--] IN1 IN2 [IN...], writing
// what it says into `out`. Returns its exit status: 0 when the merged image was written with
// every sector sound and none in conflict, 2 when it was written with sectors still bad or in
// conflict, 1 after an error, when nothing was written.
int run(int argc, char** argv, output::Output& out);

// What d88merge --json with `takeCount` --take choices `takes` does with the `count` images
// read from `sources` (two to kMaxInputs), called by `names` in what it says, writing the
// merged image into `sink`, called `outName`; its JSON document goes into `out`. Its exit
// status, as run's.
int mergeJson(d88::ByteSource* const* sources, const char* const* names, int count,
              const char* const* takes, int takeCount, d88::ByteSink& sink, const char* outName,
              output::Output& out);

// The stable codes of what the merge says of a sector (sectorNoteCode(i), i below
// kSectorNoteKinds) and of a disk (diskNoteCode(i), i below kDiskNoteKinds), as its lines and
// its JSON document name them.
constexpr int kSectorNoteKinds = 7;
constexpr int kDiskNoteKinds = 5;
const char* sectorNoteCode(int kind);
const char* diskNoteCode(int kind);

}  // namespace merge
