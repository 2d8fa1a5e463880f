// Whether a disk of one dump and a disk of another are dumps of one disk, judged by what they
// hold: of the sectors both hold sound, on the tracks the second holds, the share that hold
// the same data. A sector of one byte value throughout, as a freshly formatted sector holds,
// counts for nothing: every blank disk holds those.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "merge/Merge.h"

namespace merge {

struct Likeness {
    std::int64_t compared = 0;  // sectors both hold sound, of one byte value aside
    std::int64_t equal = 0;     // of them, those whose data is the same

    // The rule: more than half of those compared hold the same data.
    bool sameDisk() const { return 2 * equal > compared; }
};

class DiskComparer {
public:
    // Compares the selected disk of `first` with that of `other`, track by track wherever
    // `other` holds the track, sectors matched by their ID. False when a read fails (the
    // images' readError() tells) or a track holds more than kMaxDumpTrackRecords records.
    bool compare(d88::D88Image& first, d88::D88Image& other, Likeness& likeness);
    // Forgets which tracks of the disks compared so far share their bytes: the images are
    // about to be opened anew.
    void forgetDisks() { knownCount_ = 0; }

private:
    // Which tracks of the selected disk of `image` share their bytes with another track
    // (d88::findOverlappingTracks), found once a disk.
    void overlappingOf(d88::D88Image& image, bool (&overlapping)[d88::kTrackCount]);

    bool readData(d88::D88Image& image, const d88::SectorDetails& sector, unsigned char* data,
                  int& held);

    d88::TrackSectors tracks_[2];
    bool overlapping_[2][d88::kTrackCount];
    struct Known {
        const d88::D88Image* image;
        std::int32_t offset;  // of the disk in its file
        bool overlapping[d88::kTrackCount];
    };
    static constexpr int kMaxKnown = kMaxInputs * d88::kMaxDisks;
    Known known_[kMaxKnown];
    int knownCount_ = 0;
    d88::SectorMatcher matcher_;
    int partners_[d88::kMaxDumpTrackRecords + 1];
    unsigned char data_[2][d88::kMaxDataSize];
};

// Whether all `count` bytes of `data` hold one value (also when there are none).
bool oneByteValue(const unsigned char* data, int count);

}  // namespace merge
