// The geometry of a disk laid out as plain sectors: cylinders, heads, sectors a track and the
// sector size, every track alike. Raw sector images and FDI hold nothing else.
#pragma once

#include <cstdint>

namespace formats {

struct Geometry {
    int cylinders = 0;
    int heads = 0;
    int sectors = 0;      // a track, numbered from 1
    int sectorSize = 0;   // 128 << N bytes

    bool valid() const;
    std::int64_t trackBytes() const { return std::int64_t(sectors) * sectorSize; }
    std::int64_t bytes() const { return std::int64_t(cylinders) * heads * trackBytes(); }
    // N of the sector size: 128 << N.
    int sizeCode() const;
};

// The most a plain-sector layout may hold, within what a D88 disk keeps: 82 cylinders of two
// heads (164 tracks), 64 sectors a track, sectors of 128 to 8192 bytes, 64 KiB a track.
constexpr int kMaxCylinders = 82;
constexpr int kMaxHeads = 2;
constexpr int kMaxSectorsPerTrack = 64;
constexpr int kMaxSectorSize = 8192;
constexpr int kMaxTrackBytes = 64 * 1024;

// Reads "CYLxHEADSxSECTORSxSIZE" (for example "77x2x8x1024") into `out`; false when the text
// is not of that form or the geometry is not valid.
bool parseGeometry(const char* text, Geometry& out);

// The geometry of a raw sector image of `size` bytes whose file is named `name` (its
// extension chooses between the layouts of one size: a 327,680-byte ".2d" is 40x2x16x256,
// an MSX ".dsk" of that size 80x1x8x512). False when no layout of the table has that size.
//
//   size       extension        geometry       disk
//   327,680    .2d (default)    40x2x16x256    2D
//   327,680    .dsk             80x1x8x512     MSX 1DD
//   368,640    any              80x1x9x512     MSX 1DD
//   655,360    .2dd (default)   80x2x16x256    2DD
//   655,360    .dsk             80x2x8x512     MSX 2DD
//   737,280    any              80x2x9x512     2DD (MSX, PC)
//   1,025,024  any              77x2x26x256    2HD (X1, PC-8801)
//   1,228,800  any              80x2x15x512    2HD (PC 1.2 MB)
//   1,261,568  any              77x2x8x1024    2HD (PC-98 .hdm, X68000 .xdf)
//   1,474,560  any              80x2x18x512    2HD (PC 1.44 MB)
bool geometryForSize(std::int64_t size, const char* name, Geometry& out);

// The D88 media type of a disk of this geometry: 0x20 (2HD) when a track holds more data
// than a double-density track can (over 5,400 bytes), else 0x10 (2DD) from 60 cylinders on,
// else 0x00 (2D).
int mediaTypeFor(const Geometry& geometry);

// The media types D88 headers carry.
constexpr int kMedia2D = 0x00;
constexpr int kMedia2DD = 0x10;
constexpr int kMedia2HD = 0x20;

// The extension of `name` (after its last dot, in its last part), lowered, into `out` (room
// for `room`); empty when it has none or it does not fit.
void extensionOf(const char* name, char* out, int room);

}  // namespace formats
