// The on-disk layout of a D88 floppy-disk image file, and the decoders for its records.
//
// A D88 file holds one or more disk images back to back; the first starts at file offset 0 and
// each disk's size field tells where the next one begins.
//
// DiskHeader, 688 bytes (0x2B0), at the start of every disk image:
//
//   offset  size  field
//   0x00      16  disk name, zero-padded (no terminator when all 16 bytes are used)
//   0x10      10  (not read)
//   0x1A       1  write protect: 0x10 = protected, 0x00 = not
//   0x1B       1  media type, unsigned byte, kept as read
//   0x1C       4  disk size, LE32: bytes in this disk image, header included
//   0x20     656  TrackTable: 164 LE32 entries, the offset of each track's first
//                 SectorRecord from the start of this disk image; 0 = track absent,
//                 as is an entry equal to the disk size, which some tools write instead
//
// Older tools write a table of 160 entries, so that the first track starts at 0x2A0 where
// entries 160 to 163 would be. A table entry of 0x2A0 on one of tracks 0 to 159 marks that
// layout; entries 160 to 163 are then the first bytes of that track, not entries. Any other
// entry below 0x2B0 points inside the header and stands for no track.
//
// Track index t = 2 * cylinder + head, so the track after head 1 of cylinder c is head 0 of
// cylinder c + 1.
//
// A track is a sequence of sectors, each a SectorRecord followed directly by its data.
// SectorRecord, 16 bytes:
//
//   offset  size  field
//   0x00       1  C, cylinder of the sector's ID
//   0x01       1  H, head of the sector's ID
//   0x02       1  R, sector number of the sector's ID
//   0x03       1  N, size code of the sector's ID; nominal data length 128 << N
//   0x04       2  sector count, LE16: sectors in this track (every record repeats it)
//   0x06       1  density: 0x00 double density (MFM), 0x40 single density (FM)
//   0x07       1  deleted mark: 0x10 = the sector carries a deleted-data address mark
//   0x08       1  status the dumping tool saw; its high nibble: 0x00 fine, 0x10 deleted
//                 data, 0xA0 ID CRC error, 0xB0 data CRC error, 0xE0 no address mark,
//                 0xF0 no data mark
//   0x09       5  (not read)
//   0x0E       2  data size, LE16: data bytes that follow this record
//
// Multi-byte fields are little-endian whatever the host; offsets and sizes are signed 32-bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace d88 {

constexpr int kDiskHeaderSize = 0x2B0;
constexpr int kDiskNameSize = 16;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kTrackCount = 164;
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kWriteProtected = 0x10;

// The older track table of 160 entries, which ends where the first track then starts.
constexpr int kShortTrackCount = 160;
constexpr int kShortTableEnd = kTrackTableOffset + 4 * kShortTrackCount;  // 0x2A0

constexpr int kSectorRecordSize = 16;
constexpr int kSectorCountOffset = 0x04;
constexpr int kDensityOffset = 0x06;
constexpr int kDeletedMarkOffset = 0x07;
constexpr int kStatusOffset = 0x08;
constexpr int kDataSizeOffset = 0x0E;

constexpr int kSingleDensity = 0x40;
// The status byte's high nibble, as dumping tools write it.
constexpr int kStatusKindMask = 0xF0;
constexpr int kStatusFine = 0x00;
constexpr int kStatusDeletedData = 0x10;
constexpr int kStatusIdCrcError = 0xA0;
constexpr int kStatusDataCrcError = 0xB0;
constexpr int kStatusNoAddressMark = 0xE0;
constexpr int kStatusNoDataMark = 0xF0;

// Two bytes, least significant first.
inline int readLe16(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

// The low 16 bits of `value` as two bytes, least significant first.
inline void putLe16(unsigned char* bytes, int value) {
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

// `value` as four bytes, least significant first (two's complement).
inline void putLe32(unsigned char* bytes, std::int32_t value) {
    const std::uint32_t bits = std::uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i) & 0xFF);
}

// Eight bytes as one value in the host's byte order, for comparing records a word at a time:
// a mask loaded the same way from an array of bytes picks the same bytes on any host.
inline std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Four bytes, least significant first, as a signed 32-bit value (two's complement).
inline std::int32_t readLe32(const unsigned char* bytes) {
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    // Spelled out so that the conversion does not depend on implementation-defined behaviour.
    return value <= 0x7FFFFFFFu ? std::int32_t(value)
                                : -std::int32_t(~value) - 1;
}

// What a record's status byte says, by its high nibble.
enum class SectorStatus {
    kFine,
    kDeletedData,
    kIdCrcError,
    kDataCrcError,
    kNoAddressMark,
    kNoDataMark,
    kUnknown,
};

inline SectorStatus statusKind(int status) {
    switch (status & kStatusKindMask) {
        case kStatusFine: return SectorStatus::kFine;
        case kStatusDeletedData: return SectorStatus::kDeletedData;
        case kStatusIdCrcError: return SectorStatus::kIdCrcError;
        case kStatusDataCrcError: return SectorStatus::kDataCrcError;
        case kStatusNoAddressMark: return SectorStatus::kNoAddressMark;
        case kStatusNoDataMark: return SectorStatus::kNoDataMark;
        default: return SectorStatus::kUnknown;
    }
}

// The ID that a sector carries: cylinder, head, sector number and size code.
struct SectorId {
    unsigned char c;
    unsigned char h;
    unsigned char r;
    unsigned char n;

    bool matches(int cylinder, int head, int sector, int sizeCode) const {
        return c == cylinder && h == head && r == sector && n == sizeCode;
    }
};

// The two fields that lead a walk from a record to the next, read from the record's bytes
// wherever they lie: a walk reads them where the stream holds them, before its copy is made.
inline int recordSectorCount(const unsigned char* record) {
    return readLe16(record + kSectorCountOffset);
}
inline int recordDataSize(const unsigned char* record) {
    return readLe16(record + kDataSizeOffset);
}

struct SectorRecord {
    unsigned char bytes[kSectorRecordSize];

    SectorId id() const { return SectorId{bytes[0], bytes[1], bytes[2], bytes[3]}; }
    int sectorCount() const { return recordSectorCount(bytes); }
    int density() const { return bytes[kDensityOffset]; }
    int deletedMark() const { return bytes[kDeletedMarkOffset]; }
    int status() const { return bytes[kStatusOffset]; }
    int dataSize() const { return recordDataSize(bytes); }

    // The encoder of a record, as the writer and the image builder write one.
    void setId(const SectorId& id) {
        bytes[0] = id.c;
        bytes[1] = id.h;
        bytes[2] = id.r;
        bytes[3] = id.n;
    }
    // The low 16 bits of `count`, of `size`: what the field can hold.
    void setSectorCount(int count) { putLe16(bytes + kSectorCountOffset, count); }
    void setDataSize(int size) { putLe16(bytes + kDataSizeOffset, size); }
};

struct DiskHeader {
    unsigned char bytes[kDiskHeaderSize];

    const unsigned char* name() const { return bytes; }
    int writeProtect() const { return bytes[kWriteProtectOffset]; }
    int mediaType() const { return bytes[kMediaTypeOffset]; }
    std::int32_t diskSize() const { return readLe32(bytes + kDiskSizeOffset); }
    std::int32_t trackOffset(int track) const {
        return readLe32(bytes + kTrackTableOffset + 4 * track);
    }
    void setDiskSize(std::int32_t size) { putLe32(bytes + kDiskSizeOffset, size); }
    void setTrackOffset(int track, std::int32_t offset) {
        putLe32(bytes + kTrackTableOffset + 4 * track, offset);
    }
    // kShortTrackCount when one of the first 160 entries is kShortTableEnd, where the first
    // track of the older table starts; else kTrackCount.
    int trackTableSize() const {
        for (int t = 0; t < kShortTrackCount; ++t) {
            if (trackOffset(t) == kShortTableEnd) return kShortTrackCount;
        }
        return kTrackCount;
    }
};

}  // namespace d88
