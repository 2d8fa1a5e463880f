// Builds D88 image files of any layout, well-formed or not, for tests, fuzzing seeds,
// benchmarks and the sample image.
//
// A Disk lists its tracks and their sectors in stored order; buildImage lays them out as the
// format does and fills every field it is not told otherwise. Overrides write any value into
// the disk-size field, a track-table entry, a record's sector count or its data size, so a
// damaged image is as easy to make as a sound one. Truncate the result to cut the file short.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "d88/Layout.h"

namespace d88test {

using Bytes = std::vector<unsigned char>;

struct Sector {
    d88::SectorId id;
    Bytes data;
    std::optional<int> sectorCount;  // the sector-count field; default: sectors in the track
    std::optional<int> dataSize;     // the data-size field; default: data.size()
    unsigned char density = 0;       // 0x40: single density (FM)
    unsigned char deletedMark = 0;
    unsigned char status = 0;        // as a dumping tool writes it, e.g. 0xB0 data CRC error
};

struct Track {
    std::vector<Sector> sectors;  // in stored order
};

struct Disk {
    std::string name;  // raw bytes; the first 16 are stored
    unsigned char mediaType = 0x10;
    unsigned char writeProtect = 0;  // 0x10: protected
    // The older header of 0x2A0 bytes with a table of 160 entries: the first track starts
    // where entries 160 to 163 would be, and tracks 160 to 163 cannot be given.
    bool shortTrackTable = false;
    std::map<int, Track> tracks;  // by track index; a missing index is an absent track
    std::optional<std::int32_t> diskSize;              // default: the disk image's real size
    std::map<int, std::int32_t> trackEntryOverrides;   // raw track-table entries
    Bytes trailingBytes;  // written after the disk image, outside its size
};

// A sector's ID as plain numbers, for tables of them.
struct IdNumbers {
    int c, h, r, n;
};

// A track of sectors with these IDs in this stored order, each with `dataSize` bytes of
// sectorData(0, C, R, dataSize).
Track trackOf(const std::vector<IdNumbers>& ids, int dataSize = 128);
// The same for the sectors numbered `numbers` of size code `sizeCode` of `track` (cylinder
// track / 2, head track % 2).
Track trackOf(int track, const std::vector<int>& numbers, int sizeCode, int dataSize);

// The bytes of `a`, then those of `b`.
Bytes concat(Bytes a, const Bytes& b);

// A track as emulators write an unformatted one: `size` bytes of zeros, whose first 16 read
// as a record of sector count 0 and data size 0.
Track unformattedTrack(int size);

// The bytes of the disks, back to back, each with its header.
Bytes buildImage(const std::vector<Disk>& disks);
Bytes buildImage(const Disk& disk);

// Distinct, reproducible content for every sector: its first bytes name the disk, the track
// and the sector number, so a misplaced sector is recognisable in a dump.
unsigned char patternByte(int disk, int track, int sector, int offset);
Bytes sectorData(int disk, int track, int sector, int size);

// A two-sided disk of `trackCount` tracks, each with sectors 1 to `sectorsPerTrack` of size
// code `sizeCode`, IDs following track = 2 * cylinder + head, filled by sectorData(disk, ...).
// With a non-zero `shuffleSeed`, every track stores its sectors in a different scrambled order.
Disk standardDisk(int trackCount, int sectorsPerTrack, int sizeCode, std::uint32_t shuffleSeed,
                  int disk = 0);

// A standard disk of 60 tracks named "DAMAGED" with what real damaged images show: marked
// sectors of every kind on track 4 (data CRC, ID CRC, no address mark, no data mark, an
// unknown status, then a deleted and an FM sector), a size mismatch on track 10, tracks 20
// and 36 absent, and sector 3 of track 5 missing, which cuts DRIVER's run short.
Disk damagedDisk();

// Dump `dump` (1 to 3) of one full 2D disk (40 cylinders, two sides, 16 sectors of 256 bytes,
// stored out of order), each damaged in other places as real dumps are: every seventh sector
// from the dump's number on marked as a data CRC error with wrong data, the last stored
// sector of track 10 x dump missing, and track 10 x dump + 1 cut short after 8 records.
// Merged, the three give the clean disk, dump 0, back.
Disk twoDDump(int dump);

// The data of a standard disk's run of `length` bytes from sector 1 of `track` on, in sector
// number order: what a correct reader delivers.
Bytes expectedRun(int disk, int track, int sectorsPerTrack, int sectorSize, int length);

// A disk whose track-table entries each point at the head of a chain of records of their own,
// the heads `spacing` bytes apart, so that the chains interleave: record i of chain t lies at
// kDiskHeaderSize + spacing * t + (16 + dataSize) * i. Every record says `sectorCount` and
// carries an ID that no cut asks for; the chains hold `records` records each, and the disk
// ends with the last one's data. With `sharedFrom` >= 0 the odd tracks' entries point into
// the chain of the even track before them, at its record sharedFrom, so that the two walk the
// same records from there. A reader that walks each entry alone reads the disk once a chain.
struct InterleavedForm {
    int chains = d88::kTrackCount;
    int spacing = 16;
    int dataSize = 4097;
    int sectorCount = 0xFFFF;
    int records = 0xFFFF;
    int sharedFrom = -1;
    int disks = 1;  // copies back to back
};

// The bytes of that image in pieces, first to last, handed to `sink`, which returns false to
// stop (then so does this).
bool writeInterleaved(const InterleavedForm& form,
                      const std::function<bool(const unsigned char*, std::size_t)>& sink);
Bytes interleavedImage(const InterleavedForm& form);

// Writes `bytes` to `path`; false on any failure.
bool writeFile(const std::string& path, const Bytes& bytes);

}  // namespace d88test
