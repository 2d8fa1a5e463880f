/*
 * Lists a disk's sector records track by track, votes on the geometry from their IDs, then answers
 * lookups by logical sector number. build must succeed before the rest is of use: it fills
 * sectors_ and firstOfTrack_, whose neighbouring entries bound each track's records. A lookup
 * turns the number into cylinder, head and R, picks the track these should be on, and scans only
 * that track's range. The listing buffer is shared by all indexes, so two builds must not run at
 * once.
 */
#include "fs/SectorIndex.h"

#include <cstring>

namespace fs {

namespace {

// The walk's own listing, kMaxTrackRecords a track.
d88::SectorDetails walked[kMaxIndexedSectors];

// A record that stands for no sector: the placeholders some tools write past the last
// cylinder (C0 H0 R0 N0, no data).
bool isPlaceholder(const d88::SectorDetails& s) {
    return s.dataSize() == 0 && s.id().r == 0;
}

}  // namespace

bool SectorIndex::build(d88::D88Image& image) {
    image_ = &image;
    count_ = 0;
    geometry_ = Geometry{};
    int tracks[d88::kTrackCount];
    int trackCount = 0;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        if (image.trackEntryKind(t) == d88::TrackEntry::kPresent) tracks[trackCount++] = t;
    }
    d88::TrackWalk walks[d88::kTrackCount];
    int firstRecords[d88::kTrackCount];
    const int earlierError = image.readError();
    image.walkTracksRecords(tracks, trackCount, walked, kMaxTrackRecords, walks, firstRecords);
    // Only an error that first appears during the walk fails the build; one set earlier does not.
    if (earlierError == 0 && image.readError() != 0) {
        for (int t = 0; t <= d88::kTrackCount; ++t) firstOfTrack_[t] = 0;
        return false;
    }

    int w = 0;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        firstOfTrack_[t] = count_;
        // `tracks` is ascending, so one cursor is enough; a track that is not present gets an
        // empty range.
        if (w >= trackCount || tracks[w] != t) continue;
        const int kept = walks[w].records < kMaxTrackRecords ? walks[w].records : kMaxTrackRecords;
        for (int i = 0; i < kept; ++i) {
            const d88::SectorDetails& s = walked[firstRecords[w] + i];
            if (isPlaceholder(s)) continue;
            const std::int64_t end = image.diskFacts().offset + std::int64_t(image.diskSize());
            std::int64_t size = s.dataSize();
            // Clips data that runs past the disk's end, so that read() can trust dataSize; a
            // record starting beyond the end keeps 0 bytes.
            if (s.dataOffset + size > end) size = end - s.dataOffset;
            if (size < 0) size = 0;
            sectors_[count_++] = IndexedSector{s.id(), t, i, s.status(), int(size), s.dataOffset};
        }
        ++w;
    }
    firstOfTrack_[d88::kTrackCount] = count_;

    // The size code most records carry.
    int bySize[256] = {};
    for (int i = 0; i < count_; ++i) ++bySize[sectors_[i].id.n];
    int n = 0;
    // The strict comparison gives a tie to the smaller size code.
    for (int k = 1; k < 256; ++k) {
        if (bySize[k] > bySize[n]) n = k;
    }
    // Sectors a track: the count of such records most tracks hold.
    int byCount[kMaxTrackRecords + 1] = {};
    int lastTrack = -1;
    bool headOne = false;
    int oddByCylinder = 0;  // odd tracks whose records say cylinder track / 2
    int oddByTrack = 0;     // odd tracks whose records say cylinder track
    for (int t = 0; t < d88::kTrackCount; ++t) {
        int here = 0;
        for (int i = firstOfTrack_[t]; i < firstOfTrack_[t + 1]; ++i) {
            const IndexedSector& s = sectors_[i];
            if (s.id.n != n) continue;
            ++here;
            if (s.id.h == 1) headOne = true;
            // The first matching record of each odd track votes: on track 5, C = 2 means two
            // sides, C = 5 means one cylinder a track.
            if (here == 1 && (t & 1) != 0) {
                if (s.id.c == t / 2) ++oddByCylinder;
                if (s.id.c == t) ++oddByTrack;
            }
        }
        if (here > 0) {
            ++byCount[here];
            lastTrack = t;
        }
    }
    if (lastTrack < 0) return true;
    int perTrack = 1;
    for (int k = 1; k <= kMaxTrackRecords; ++k) {
        if (byCount[k] > byCount[perTrack]) perTrack = k;
    }
    storedByCylinder_ = !headOne && oddByTrack > oddByCylinder;
    geometry_.sizeCode = n;
    geometry_.sectorSize = n <= 7 ? 128 << n : 0;
    geometry_.sectorsPerTrack = perTrack;
    geometry_.sides = headOne || oddByCylinder > 0 ? 2 : 1;
    // With last track 79 this gives 80 cylinders when stored by cylinder, else 40.
    geometry_.cylinders = storedByCylinder_ ? lastTrack + 1 : lastTrack / 2 + 1;
    return true;
}

// Divides by the geometry, so sectorsPerTrack and sides must not be 0. With 16 sectors and 2
// sides, LSN 40 is on track 2: cylinder 1, head 0, R 9.
LogicalPlace SectorIndex::place(int lsn) const {
    const int track = lsn / geometry_.sectorsPerTrack;
    return LogicalPlace{track / geometry_.sides, track % geometry_.sides,
                        lsn % geometry_.sectorsPerTrack + 1};
}

int SectorIndex::homeTrack(int lsn) const {
    const LogicalPlace at = place(lsn);
    if (geometry_.sides == 2) return 2 * at.cylinder + at.head;
    return storedByCylinder_ ? at.cylinder : 2 * at.cylinder;
}

int SectorIndex::findIn(int track, int c, int h, int r, bool anyHead) const {
    if (track < 0 || track >= d88::kTrackCount) return -1;
    for (int i = firstOfTrack_[track]; i < firstOfTrack_[track + 1]; ++i) {
        const d88::SectorId id = sectors_[i].id;
        // The size code must match too, so a record with the right C, H and R but another size is
        // passed over. Of duplicates, the first stored wins.
        if (id.c == c && (anyHead || id.h == h) && id.r == r && id.n == geometry_.sizeCode) {
            return i;
        }
    }
    return -1;
}

int SectorIndex::find(int lsn) const {
    if (lsn < 0 || geometry_.sectorsPerTrack == 0 || lsn >= geometry_.logicalSectors()) return -1;
    const LogicalPlace at = place(lsn);
    const int home = homeTrack(lsn);
    int found = findIn(home, at.cylinder, at.head, at.r, false);
    // A single-sided disk may mix both ways of numbering, so the track the other way would use is
    // tried as well.
    if (found < 0 && geometry_.sides == 1) {
        found = findIn(storedByCylinder_ ? 2 * at.cylinder : at.cylinder, at.cylinder, at.head,
                       at.r, false);
    }
    // The home track already belongs to side 1, so ignoring the head cannot pick up side 0's
    // sector from its own track.
    if (found < 0 && at.head == 1) found = findIn(home, at.cylinder, 0, at.r, true);
    return found;
}

int SectorIndex::read(int i, unsigned char* dest, int room) const {
    const IndexedSector& s = sectors_[i];
    const int count = s.dataSize < room ? s.dataSize : room;
    if (count <= 0) return 0;
    return image_->readFileBytes(s.dataOffset, dest, count);
}

int SectorIndex::readLogical(int lsn, unsigned char* dest) const {
    const int size = geometry_.sectorSize;
    // Cleared first, so that a missing sector or a short read leaves zeros after whatever was
    // copied.
    std::memset(dest, 0, std::size_t(size));
    const int i = find(lsn);
    return i < 0 ? 0 : read(i, dest, size);
}

}  // namespace fs
