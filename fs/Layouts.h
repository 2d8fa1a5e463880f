// Each file system's test of how well its layout fits a disk, and its reading of the disk into
// a volume; one file each (N88Basic.cpp, HuBasic.cpp, FBasic.cpp, Fat12.cpp), where its layout
// is written down.
#pragma once

#include "fs/SectorIndex.h"
#include "fs/Volume.h"
#include "fs/VolumeBuilder.h"

namespace fs {

Candidate fitN88Basic(const SectorIndex& index);
void readN88Basic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitHuBasic(const SectorIndex& index);
void readHuBasic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitFBasic(const SectorIndex& index);
void readFBasic(const SectorIndex& index, const Candidate& fit, Volume& volume);

Candidate fitFat12(const SectorIndex& index);
void readFat12(const SectorIndex& index, const Candidate& fit, Volume& volume);

// How many of the `count` clusters from `first` on have a link a sound table holds: of a kind
// the table knows, naming as the next cluster one of the table's other than its own.
template <typename LinkOf>
int soundLinks(int first, int count, LinkOf linkOf) {
    int sound = 0;
    for (int c = first; c < first + count; ++c) {
        const Link link = linkOf(c);
        if (link.kind == Link::kInvalid) continue;
        if (link.kind == Link::kNext &&
            (link.value < first || link.value >= first + count || link.value == c)) {
            continue;
        }
        ++sound;
    }
    return sound;
}

// What a directory entry is to a reader, by its first bytes.
enum class EntryUse {
    kUsed,      // a file's, or one that claims to be
    kPassOver,  // deleted, never used, or of no file (FAT12's long names and volume label)
    kEnd,       // the listing ends before it
};

// Of the `count` entries of `entrySize` bytes at `bytes`, those `useOf(e)` says are used, up to
// the end of the listing, and how many of them `sound(e)` says can be a file's.
template <typename UseOf, typename Sound>
void countEntries(const unsigned char* bytes, int count, int entrySize, UseOf useOf, Sound sound,
                  int& used, int& sounds) {
    used = sounds = 0;
    for (int n = 0; n < count; ++n) {
        const unsigned char* e = bytes + n * entrySize;
        const EntryUse use = useOf(e);
        if (use == EntryUse::kEnd) return;
        if (use == EntryUse::kPassOver) continue;
        ++used;
        if (sound(e)) ++sounds;
    }
}

// A layout's fit: `score` of 100, and the first of its own tests it failed ("" for none).
inline Candidate fitOf(System system, const char* variant, int score, const char* reason = "") {
    Candidate fit;
    fit.system = system;
    fit.variant = variant;
    fit.score = score;
    fit.reason = reason;
    return fit;
}
constexpr char kNoVariantFits[] = "the geometry is none of its variants";

// The score of a layout whose own tests the disk passed: 40, and 30 each for the shares of
// table entries and of directory entries that are sound (all of none counting as sound).
int fitScore(int tableSound, int tableEntries, int directorySound, int directoryEntries);

}  // namespace fs
