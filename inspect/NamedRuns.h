// Runs of a disk's records that the map outlines and names: the cut's fifteen files (one
// source) or the files and system areas of the disk's own file system (another), each a name
// and the records it holds, by track and position in the track's walk.
#pragma once

#include "cut/CutAccount.h"
#include "d88/Analysis.h"
#include "fs/SectorIndex.h"
#include "fs/Volume.h"

namespace inspect {

// What a run is: a file, drawn as the cut's files are, or one of the file system's own areas,
// drawn in the colour of its role.
enum class RunLayer { kFile, kSystem };

struct NamedRecord {
    int track;
    int position;
};

struct NamedRun {
    static constexpr int kMaxName = 160;
    char name[kMaxName];  // UTF-8, zero-ended; escaped where it is drawn
    RunLayer layer;
    fs::SectorRole role;  // of a system area
    bool damaged;         // a file some of whose bytes are spoiled, or whose chain breaks
    int labelTrack;       // the row its name is written beside; -1 for none
    int first;            // its records, records[first] to records[first + count - 1]
    int count;
};

struct NamedRuns {
    static constexpr int kMaxRuns = fs::kMaxFiles + 64;
    static constexpr int kMaxRecords = fs::kMaxFileSectors + fs::kMaxLogicalSectors;
    int runCount = 0;
    int recordCount = 0;
    NamedRun runs[kMaxRuns];
    NamedRecord records[kMaxRecords];

    void clear() { runCount = recordCount = 0; }
};

// The runs of the cut's rows, in table order, from their accounts: each row's file and the
// records its run read.
void runsOfCut(const cut::CutAccounts& cut, NamedRuns& runs);

// The runs of a volume's files (those with sectors), each named by its path, and of its system
// areas (boot, ID, table, directory), each a run of one role.
void runsOfVolume(const fs::Volume& volume, const fs::SectorIndex& index, NamedRuns& runs);

}  // namespace inspect
