/*
 * Counts, for two selected disks, the sectors worth comparing and those whose data is equal. The
 * compare method walks the tracks, pairs sectors through matcher_ and reads each pair into data_,
 * while overlappingOf supplies the tracks to skip and remembers them per disk. That memory is
 * keyed by image address and disk offset, so forgetDisks must be called before an image object is
 * opened on another file.
 */
#include "merge/Likeness.h"

#include <cstring>

#include "d88/Analysis.h"

namespace merge {

bool oneByteValue(const unsigned char* data, int count) {
    // Comparing the data with itself shifted by one byte checks each neighbouring pair: 5,5,5
    // compares 5,5 with 5,5. The test for zero comes first because data[count - 1] would otherwise
    // lie before the buffer.
    return count == 0 || (data[0] == data[count - 1] &&
                          std::memcmp(data, data + 1, std::size_t(count - 1)) == 0);
}

bool DiskComparer::readData(d88::D88Image& image, const d88::SectorDetails& sector,
                            unsigned char* data, int& held) {
    held = d88::heldDataSize(image, sector);
    return image.readFileBytes(sector.dataOffset, data, held) == held;
}

void DiskComparer::overlappingOf(d88::D88Image& image, bool (&overlapping)[d88::kTrackCount]) {
    // A disk is compared with many others when the disks are paired: it is walked for this once.
    const std::int32_t offset = image.diskFacts().offset;
    for (int i = 0; i < knownCount_; ++i) {
        if (known_[i].image == &image && known_[i].offset == offset) {
            std::memcpy(overlapping, known_[i].overlapping, sizeof overlapping);
            return;
        }
    }
    d88::findOverlappingTracks(image, overlapping);
    // With the table full the result is still handed back, only not remembered, so the disk is
    // walked again next time.
    if (knownCount_ == kMaxKnown) return;
    Known& known = known_[knownCount_++];
    known.image = &image;
    known.offset = offset;
    std::memcpy(known.overlapping, overlapping, sizeof overlapping);
}

bool DiskComparer::compare(d88::D88Image& first, d88::D88Image& other, Likeness& likeness) {
    likeness = Likeness{};
    // Tracks that share their bytes are compared no more than they are merged, and the others
    // are walked each once.
    overlappingOf(other, overlapping_[1]);
    overlappingOf(first, overlapping_[0]);
    for (int track = 0; track < d88::kTrackCount; ++track) {
        if (overlapping_[0][track] || overlapping_[1][track]) continue;
        d88::loadTrackSectors(other, track, tracks_[1]);
        if (tracks_[1].tooMany) return false;
        // Testing the other disk's track first saves loading the first disk's track when there is
        // nothing to compare.
        if (tracks_[1].count == 0) continue;
        d88::loadTrackSectors(first, track, tracks_[0]);
        if (tracks_[0].tooMany) return false;
        matcher_.match(tracks_[0], tracks_[1], partners_);
        for (int s = 0; s < tracks_[0].count; ++s) {
            if (partners_[s] == d88::kNoMatch) continue;
            const d88::SectorDetails& a = tracks_[0].sectors[s];
            const d88::SectorDetails& b = tracks_[1].sectors[partners_[s]];
            if (!d88::markedSound(a.status()) || !d88::markedSound(b.status())) continue;
            int heldA = 0;
            int heldB = 0;
            if (!readData(first, a, data_[0], heldA) || !readData(other, b, data_[1], heldB)) {
                return false;
            }
            if (oneByteValue(data_[0], heldA) || oneByteValue(data_[1], heldB)) continue;
            // Sectors of different length count as compared but not equal: 256 bytes held against
            // 128 lowers the share.
            ++likeness.compared;
            if (heldA == heldB && std::memcmp(data_[0], data_[1], std::size_t(heldA)) == 0) {
                ++likeness.equal;
            }
        }
    }
    // The track loads above return nothing that is checked here, so a read error they met is
    // caught at the end.
    return first.readError() == 0 && other.readError() == 0;
}

}  // namespace merge
