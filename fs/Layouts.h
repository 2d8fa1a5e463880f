// Each file system's test of how well its layout fits a disk, and its reading of the disk into
// a volume; one file each (N88Basic.cpp, HuBasic.cpp, FBasic.cpp, Fat12.cpp), where its layout
// is written down.
#pragma once

#include "fs/SectorIndex.h"
#include "fs/Volume.h"

namespace fs {

Candidate fitN88Basic(const SectorIndex& index);
void readN88Basic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitHuBasic(const SectorIndex& index);
void readHuBasic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitFBasic(const SectorIndex& index);
void readFBasic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitFat12(const SectorIndex& index);
void readFat12(const SectorIndex& index, const Candidate& fit, Volume& volume);

// The score of a layout whose own tests the disk passed: 40, and 30 each for the shares of
// table entries and of directory entries that are sound (all of none counting as sound).
int fitScore(int tableSound, int tableEntries, int directorySound, int directoryEntries);

}  // namespace fs
