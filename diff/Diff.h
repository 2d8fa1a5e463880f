// d88diff: compares two D88 files disk by disk, track by track and sector by sector, and says
// every difference in one line with a stable code.
#pragma once

#include "d88/ByteSource.h"
#include "output/Output.h"

namespace diff {

// Runs d88diff on its command line, d88diff [--json] [--] A B, writing what it says into
// `out`. Returns its exit status, as cmp's: 0 when the two hold the same content (their disks'
// names and write-protect bytes aside), 1 when they differ, 2 on trouble (kTrouble): a usage
// error or an image that cannot be read.
constexpr int kTrouble = 2;
int run(int argc, char** argv, output::Output& out);

// What d88diff --json says of the images read from `a` and `b`, called `nameA` and `nameB` in
// it and in its messages, written into `out`; its exit status.
int compareJson(d88::ByteSource& a, d88::ByteSource& b, const char* nameA, const char* nameB,
                output::Output& out);

// The stable code of every kind of difference, as a line and the JSON document name it:
// differenceCode(i) for i from 0 to kDifferenceKinds - 1.
constexpr int kDifferenceKinds = 15;
const char* differenceCode(int kind);

}  // namespace diff
