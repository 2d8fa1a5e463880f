// The vote among the copies of one sector that several dumps of a disk hold: which copy the
// merged image takes, and how sure that choice is.
#pragma once

#include "d88/Layout.h"

namespace merge {

// One input's copy of a sector.
struct Copy {
    int input;                        // 0 for the first input
    const d88::SectorRecord* record;  // as the input holds it
    const unsigned char* data;        // the bytes the input holds of it
    int held;                         // how many
    bool cut;                         // fewer than its data size: the disk's or the file's end cut it
};

// Whether two copies say the same of the sector: their data (as many bytes, the same bytes),
// size code, deleted mark and density. The status says only whether a copy is sound.
bool agree(const Copy& a, const Copy& b);

// Whether a copy holds data at all: bytes, and a status that does not say they are none (no
// data mark, no address mark).
bool holdsData(const Copy& copy);

// The outcome of a vote.
struct Vote {
    int winner;      // of the copies, the one taken
    int agreeing;    // copies that agree with it, itself among them
    int pool;        // copies voted among: the sound ones, or all of them when none is sound
    bool sound;      // the copy taken is sound
    bool conflict;   // sound copies disagree
    int byteVoters;  // when not 0, the data was voted byte by byte among that many copies
};

// Votes among `count` copies (at least one, in input order): sound copies win over marked
// ones; of those left, the most that agree; of a tie, the best of the tied (sound: the one
// holding most of its bytes; marked: one that holds data over one that does not, then the
// same), then the earliest input. When no copy is sound and three or more of those that hold
// data disagree with no majority, each byte of the data is the one most of them hold (of a
// tie, the earliest's), written to `voted` (room for the winner's held bytes).
Vote vote(const Copy* copies, int count, unsigned char* voted);

}  // namespace merge
