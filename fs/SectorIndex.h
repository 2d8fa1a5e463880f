// Every sector record of one disk, walked once, and the disk's geometry as its records show it,
// so that a file system's logical sectors can be found by their IDs: wherever a track stores
// them, in whatever order.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"

namespace fs {

// Records of a track that the index keeps; a track of more (no format of these machines has
// them) keeps its first ones.
constexpr int kMaxTrackRecords = 64;
constexpr int kMaxIndexedSectors = d88::kTrackCount * kMaxTrackRecords;

struct IndexedSector {
    d88::SectorId id;
    int track;     // the track it is stored in
    int position;  // of its record in that track, 0 for the first stored
    int status;    // the record's status byte
    int dataSize;  // data bytes that follow its record, as far as the disk holds them
    std::int64_t dataOffset;
};

// What the records say of the disk: the size code most of them carry, how many such sectors a
// track holds, on how many sides and cylinders. Never the media byte, which lies.
struct Geometry {
    int sizeCode = 1;
    int sectorSize = 256;
    int sectorsPerTrack = 0;
    int sides = 0;
    int cylinders = 0;

    // Logical sectors of the disk, LSN 0 to this - 1.
    int logicalSectors() const { return sectorsPerTrack * sides * cylinders; }
};

// A logical sector's address: track = LSN / sectors a track, cylinder = track / sides,
// head = track % sides, R = LSN % sectors a track + 1.
struct LogicalPlace {
    int cylinder;
    int head;
    int r;
};

class SectorIndex {
public:
    // Walks every track of the selected disk of `image` in one pass. False when a read of the
    // image failed (image.readError() says why); the index is then empty.
    bool build(d88::D88Image& image);

    const Geometry& geometry() const { return geometry_; }
    int sectorCount() const { return count_; }
    const IndexedSector& sector(int i) const { return sectors_[i]; }

    LogicalPlace place(int lsn) const;
    // The track a logical sector belongs on, as a double-sided image numbers its tracks
    // (2 x cylinder + head); the track its cylinder is stored at on a single-sided one.
    int homeTrack(int lsn) const;
    // The sector that holds logical sector `lsn` at the disk's size code: the first stored
    // record of its ID in its home track; on a single-sided image stored one cylinder a track,
    // in track `cylinder`; where both sides carry head 0, the record of its cylinder and R in
    // its home track. -1 when none does.
    int find(int lsn) const;
    // Copies up to `room` data bytes of sector `i` to `dest`; returns the bytes copied, fewer
    // than the sector holds when a read of the image fails.
    int read(int i, unsigned char* dest, int room) const;
    // The data of logical sector `lsn`, a whole sector (geometry().sectorSize bytes) into
    // `dest`: zeros where the disk holds none. Returns the bytes the disk held.
    int readLogical(int lsn, unsigned char* dest) const;

private:
    int findIn(int track, int c, int h, int r, bool anyHead) const;

    d88::D88Image* image_ = nullptr;
    Geometry geometry_;
    // A single-sided image that stores cylinder c at track c rather than 2c.
    bool storedByCylinder_ = false;
    int count_ = 0;
    int firstOfTrack_[d88::kTrackCount + 1] = {};
    IndexedSector sectors_[kMaxIndexedSectors];
};

}  // namespace fs
