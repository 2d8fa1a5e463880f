// The user's choice of a sector's copy, whatever the vote: --take DISK:TRACK:C,H,R,N[#M]=INPUT,
// the sector named as the merge's report names it.
#pragma once

#include "d88/Layout.h"

namespace merge {

// Most choices one merge takes.
constexpr int kMaxTakes = 256;

// A sector of the merged image by its place: the disk written (from 0), the track, its ID and
// which occurrence of that ID in the merged track it is (from 1).
struct SectorPlace {
    int disk;
    int track;
    d88::SectorId id;
    int occurrence;

    bool operator==(const SectorPlace& other) const {
        return disk == other.disk && track == other.track && id.c == other.id.c &&
               id.h == other.id.h && id.r == other.id.r && id.n == other.id.n &&
               occurrence == other.occurrence;
    }
};

struct Take {
    SectorPlace place;
    int input;  // from 0 for IN1
    bool met;   // the merge met the sector and the input holds a copy of it
};

// Reads `text`, DISK:TRACK:C,H,R,N with #M after N for an occurrence from the second on,
// then =INPUT, numbers in decimal: a disk from 0 to 63, a track from 0 to 163, C, H, R and N
// from 0 to 255, an input from 1 to `inputCount`. False when it is not that.
bool parseTake(const char* text, int inputCount, Take& take);

}  // namespace merge
