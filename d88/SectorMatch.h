// The sectors of one track as the reader finds them, and the matching of the sectors of one
// track of two disks: the piece that comparing and merging dumps of a disk rest on.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"
#include "d88/Layout.h"
#include "d88/Limits.h"

namespace d88 {

// The sectors of one track of the selected disk, in stored order, as the reader's walk finds
// them. A record whose sector count is 0 ends the walk, as in an unformatted track; it is no
// sector and not among them.
// Where it lives: about 33 KB of storage inside, so best in static storage or made by
// d88::allocate (d88/Allocate.h): a few such locals use up a thread's 1 MiB stack on Windows.
struct TrackSectors {
    int track = 0;
    int count = 0;
    bool tooMany = false;  // the track holds more than kMaxDumpTrackRecords records; none are kept
    SectorDetails sectors[kMaxDumpTrackRecords + 1];  // room for the count-0 record that may end it

    SectorId id(int i) const { return sectors[i].id(); }
};

// Fills `out` with the sectors of `track` of the selected disk; count 0 for an absent track.
void loadTrackSectors(D88Image& image, int track, TrackSectors& out);

// The data bytes the image holds of `sector`: its data size, or fewer where the selected disk's
// or the file's end cuts its data.
int heldDataSize(const D88Image& image, const SectorDetails& sector);

// A sector's status as a dump marks it: sound (fine, or deleted data, as it was written), or
// an error the dumping tool met (a CRC error, a missing mark, a status it does not name).
inline bool markedSound(int status) {
    const SectorStatus kind = statusKind(status);
    return kind == SectorStatus::kFine || kind == SectorStatus::kDeletedData;
}

// Which occurrence of its ID in its track the sector at `position` is, counted from 1 (2 for
// the second sector of a track with that ID), where idAt(i) gives the ID stored at i.
template <typename IdAt>
int occurrenceOf(int position, IdAt idAt) {
    const SectorId id = idAt(position);
    int occurrence = 1;
    for (int i = 0; i < position; ++i) {
        if (idAt(i).matches(id.c, id.h, id.r, id.n)) ++occurrence;
    }
    return occurrence;
}

// Stands for "no sector of the other track matches".
constexpr int kNoMatch = -1;

// Matches the sectors of one track of two disks by their ID (C, H, R, N). An ID that a track
// holds more than once, as copy protection does, is matched by its occurrence: the first in
// stored order with the first, the second with the second, and so on; one occurrence more in
// one track than in the other is matched with nothing.
// Where it lives: about 25 KB of storage inside, so best in static storage or made by
// d88::allocate (d88/Allocate.h): a few such locals use up a thread's 1 MiB stack on Windows.
class SectorMatcher {
public:
    // For every sector i of `a`, writes into partnerOfA[i] the position in `b` of its match,
    // or kNoMatch. At most kMaxDumpTrackRecords IDs each.
    void match(const SectorId* a, int aCount, const SectorId* b, int bCount, int* partnerOfA);
    void match(const TrackSectors& a, const TrackSectors& b, int* partnerOfA);

private:
    // An ID and the position it is stored at, ordered by ID and then by position.
    static void sortKeys(const SectorId* ids, int count, std::uint64_t* keys);
    std::uint64_t keysA_[kMaxDumpTrackRecords + 1];
    std::uint64_t keysB_[kMaxDumpTrackRecords + 1];
    SectorId idsA_[kMaxDumpTrackRecords + 1];
    SectorId idsB_[kMaxDumpTrackRecords + 1];
};

}  // namespace d88
