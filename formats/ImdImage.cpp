// IMD: a header of text, "IMD " first, ending with the byte 0x1A; the first line is the
// writing program's, the next the comment, whose first line is taken as the disk's name. Then
// the tracks to the end of the file, each:
//
//   offset      size   field
//   0              1   mode: 0, 1, 2 FM at 500, 300, 250 kbit/s; 3, 4, 5 MFM at the same
//   1              1   cylinder
//   2              1   head (bit 0); bit 7: a cylinder map follows, bit 6: a head map follows
//   3              1   sector count S
//   4              1   size code N: sectors of 128 << N bytes, 0 to 6
//   5              S   sector numbers (R), in the track's order
//   5 + S          S   cylinder map (C of each ID), when head bit 7
//   ...            S   head map (H of each ID), when head bit 6
//   ...                each sector: a record byte, then its data
//
// The record byte: 0 the sector's data could not be read (none follows); else, of its value
// minus 1, bit 0: one byte follows that fills the whole sector instead of its data, bit 1:
// deleted data, bit 2: a data error.
#include "formats/ImdImage.h"

#include <cstring>

#include "d88/Layout.h"
#include "d88/SectorMatch.h"
#include "formats/DiskBuffer.h"
#include "formats/Geometry.h"

namespace formats {

namespace {

constexpr int kMaxSizeCode = 6;
constexpr int kHeadBitMask = 0x01;
constexpr int kCylinderMapFollows = 0x80;
constexpr int kHeadMapFollows = 0x40;
constexpr int kEndOfHeader = 0x1A;
constexpr int kCompressedBit = 1;
constexpr int kDeletedBit = 2;
constexpr int kErrorBit = 4;
constexpr int kMaxRecordByte = 8;
// Header bytes that may lead to its end: its text is a line and a comment.
constexpr int kMaxHeaderSize = 64 * 1024;
constexpr int kMaxSectors = 255;

struct ImdTrack {
    int mode, cylinder, head, count, sizeCode;
    unsigned char r[kMaxSectors], c[kMaxSectors], h[kMaxSectors];
    unsigned char record[kMaxSectors];  // record byte of each sector
    std::int64_t data[kMaxSectors];     // where its data or fill byte lies
};

ImdTrack track;
unsigned char sectorData[128 << kMaxSizeCode];

bool isFm(int mode) { return mode <= 2; }

// The header: where the tracks start, and the disk's name. False with the result set.
bool readHeader(InputReader& input, std::int64_t& tracksAt, unsigned char (&name)[16],
                LoadResult& result) {
    static unsigned char bytes[kMaxHeaderSize];
    const int got = input.readSome(0, bytes, kMaxHeaderSize);
    if (got < 0) {
        result = input.result();
        return false;
    }
    if (got < 4 || std::memcmp(bytes, "IMD ", 4) != 0) {
        result = malformed("it does not start with \"IMD \"");
        return false;
    }
    const void* end = std::memchr(bytes, kEndOfHeader, std::size_t(got));
    if (end == nullptr) {
        result = malformed("its header does not end with 0x1A within 64 KiB");
        return false;
    }
    const int headerEnd = int(static_cast<const unsigned char*>(end) - bytes);
    tracksAt = headerEnd + 1;
    std::memset(name, 0, sizeof name);
    int at = 0;
    while (at < headerEnd && bytes[at] != '\n') ++at;
    ++at;
    for (int i = 0; i < 16 && at < headerEnd && bytes[at] != '\r' && bytes[at] != '\n'; ++i) {
        name[i] = bytes[at++];
    }
    return true;
}

// Reads the track at `offset` into `track`; `offset` moves past it. False with the result set.
bool readTrack(InputReader& input, std::int64_t& offset, LoadResult& result) {
    constexpr const char* kCut = "a track is cut short";
    unsigned char head[5];
    if (!input.read(offset, head, 5, kCut)) {
        result = input.result();
        return false;
    }
    offset += 5;
    track.mode = head[0];
    track.cylinder = head[1];
    track.head = head[2] & kHeadBitMask;
    track.count = head[3];
    track.sizeCode = head[4];
    if (track.mode > 5 || (head[2] & ~(kHeadBitMask | kCylinderMapFollows | kHeadMapFollows))) {
        result = malformed("a track's mode or head byte is not one IMD writes");
        return false;
    }
    if (track.sizeCode == 0xFF) {
        result = unsupported("a track has a table of sector sizes");
        return false;
    }
    if (track.sizeCode > kMaxSizeCode) {
        result = malformed("a track's size code is above 6");
        return false;
    }
    if (2 * track.cylinder + track.head >= d88::kTrackCount) {
        result = unsupported("a track lies past cylinder 81, beyond what a D88 disk holds");
        return false;
    }
    const int count = track.count;
    if (!input.read(offset, track.r, count, kCut)) {
        result = input.result();
        return false;
    }
    offset += count;
    std::memset(track.c, track.cylinder, sizeof track.c);
    std::memset(track.h, head[2] & kHeadBitMask, sizeof track.h);
    if (head[2] & kCylinderMapFollows) {
        if (!input.read(offset, track.c, count, kCut)) {
            result = input.result();
            return false;
        }
        offset += count;
    }
    if (head[2] & kHeadMapFollows) {
        if (!input.read(offset, track.h, count, kCut)) {
            result = input.result();
            return false;
        }
        offset += count;
    }
    for (int i = 0; i < count; ++i) {
        if (!input.read(offset, &track.record[i], 1, kCut)) {
            result = input.result();
            return false;
        }
        ++offset;
        if (track.record[i] > kMaxRecordByte) {
            result = malformed("a sector's record byte is above 8");
            return false;
        }
        track.data[i] = offset;
        if (track.record[i] == 0) continue;
        offset += (track.record[i] - 1) & kCompressedBit ? 1 : 128 << track.sizeCode;
    }
    return true;
}

}  // namespace

Sureness recogniseImd(d88::ByteSource& source) {
    InputReader input(source);
    std::int64_t tracksAt = 0;
    unsigned char name[16];
    LoadResult result;
    return readHeader(input, tracksAt, name, result) ? Sureness::kCertain : Sureness::kNot;
}

LoadResult loadImd(d88::ByteSource& source, d88::D88Writer& writer) {
    InputReader input(source);
    std::int64_t size = 0;
    if (!input.size(size)) return input.result();
    LoadResult result;
    std::int64_t tracksAt = 0;
    d88::DiskLabel label = {};
    if (!readHeader(input, tracksAt, label.name, result)) return result;

    // A first pass checks every track and finds the disk's media type, which the header holds.
    // It also adds up the D88 disk's size, so that one of more than a converted disk may
    // hold costs no more than this pass over the input, however its fill bytes multiply.
    bool seen[d88::kTrackCount] = {};
    bool highDensity = false;
    int cylinders = 0;
    std::int64_t diskBytes = d88::kDiskHeaderSize;
    for (std::int64_t offset = tracksAt; offset < size;) {
        if (!readTrack(input, offset, result)) return result;
        const int index = 2 * track.cylinder + track.head;
        if (seen[index]) return malformed("a track is given twice");
        seen[index] = true;
        for (int i = 0; i < track.count; ++i) {
            const int data = track.record[i] == 0 ? 0 : 128 << track.sizeCode;
            diskBytes += d88::kSectorRecordSize + data;
        }
        if (diskBytes > DiskBuffer::kMaxDiskBytes) return LoadResult{LoadError::kTooLarge, 0, ""};
        if (track.mode == 0 || track.mode == 3) highDensity = true;
        if (track.cylinder + 1 > cylinders) cylinders = track.cylinder + 1;
    }
    label.mediaType = highDensity ? kMedia2HD : cylinders >= 60 ? kMedia2DD : kMedia2D;

    writer.beginDisk(label);
    for (std::int64_t offset = tracksAt; offset < size;) {
        if (!readTrack(input, offset, result)) return result;
        if (track.count == 0) continue;
        writer.beginTrack(2 * track.cylinder + track.head, track.count);
        const int length = 128 << track.sizeCode;
        for (int i = 0; i < track.count; ++i) {
            d88::SectorRecord record = {};
            record.bytes[0] = track.c[i];
            record.bytes[1] = track.h[i];
            record.bytes[2] = track.r[i];
            record.bytes[3] = static_cast<unsigned char>(track.sizeCode);
            if (isFm(track.mode)) record.bytes[d88::kDensityOffset] = d88::kSingleDensity;
            if (track.record[i] == 0) {
                record.bytes[d88::kStatusOffset] = d88::kStatusNoDataMark;
                writer.writeSector(record, sectorData, 0);
                continue;
            }
            const int kind = track.record[i] - 1;
            if (kind & kDeletedBit) {
                record.bytes[d88::kDeletedMarkOffset] = 0x10;
                record.bytes[d88::kStatusOffset] = d88::kStatusDeletedData;
            }
            if (kind & kErrorBit) record.bytes[d88::kStatusOffset] = d88::kStatusDataCrcError;
            if (kind & kCompressedBit) {
                unsigned char fill = 0;
                if (!input.read(track.data[i], &fill, 1, "a sector is cut short")) {
                    return input.result();
                }
                std::memset(sectorData, fill, std::size_t(length));
            } else if (!input.read(track.data[i], sectorData, length, "a sector is cut short")) {
                return input.result();
            }
            writer.writeSector(record, sectorData, length);
        }
    }
    writer.endDisk();
    return LoadResult{};
}

namespace {

// The track's size code: the most common of its sectors' that IMD can say, -1 for none.
int trackSizeCode(DiskTracks& tracks) {
    int counts[kMaxSizeCode + 1] = {};
    for (int i = 0; i < tracks.count(); ++i) {
        const int n = tracks.sector(i).id().n;
        if (n <= kMaxSizeCode) ++counts[n];
    }
    int best = -1;
    for (int n = 0; n <= kMaxSizeCode; ++n) {
        if (counts[n] > 0 && (best < 0 || counts[n] > counts[best])) best = n;
    }
    return best;
}

bool allEqual(const unsigned char* data, int size) {
    for (int i = 1; i < size; ++i) {
        if (data[i] != data[0]) return false;
    }
    return true;
}

class Output {
public:
    explicit Output(d88::ByteSink& sink) : sink_(sink) {}
    void put(const unsigned char* bytes, int count) {
        sink_.writeAt(at_, bytes, count);
        at_ += count;
    }
    void put(int byte) {
        const unsigned char value = static_cast<unsigned char>(byte);
        put(&value, 1);
    }

private:
    d88::ByteSink& sink_;
    std::int64_t at_ = 0;
};

}  // namespace

WriteResult writeImd(DiskTracks& tracks, d88::ByteSink& sink, Losses& losses) {
    const d88::DiskFacts& facts = tracks.image().diskFacts();
    if (facts.writeProtect == d88::kWriteProtected) losses.add(Loss::kWriteProtect);
    const bool highDensity = facts.mediaType == kMedia2HD;
    Output out(sink);
    static const char kFirstLine[] = "IMD 1.18: written by d88conv\r\n";
    out.put(reinterpret_cast<const unsigned char*>(kFirstLine), int(sizeof kFirstLine - 1));
    out.put(facts.name, facts.nameLength);
    out.put(kEndOfHeader);

    static int kept[kMaxSectors];  // positions in the track of the sectors written
    int cylinders = 0;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        if (!tracks.load(t)) return tracks.failure();
        if (tracks.count() == 0) continue;
        cylinders = t / 2 + 1;
        const int n = trackSizeCode(tracks);
        int count = 0;
        for (int i = 0; i < tracks.count(); ++i) {
            if (tracks.sector(i).id().n == n && count < kMaxSectors) {
                kept[count++] = i;
            } else {
                losses.add(Loss::kSectorDropped);
            }
        }
        if (count == 0) continue;
        const d88::SectorDetails& first = tracks.sector(kept[0]);
        const bool fm = first.density() == d88::kSingleDensity;
        const int mode = (fm ? 0 : 3) + (highDensity ? 0 : 2);
        bool cylinderMap = false;
        bool headMap = false;
        for (int k = 0; k < count; ++k) {
            const d88::SectorId id = tracks.sector(kept[k]).id();
            if (id.c != t / 2) cylinderMap = true;
            if (id.h != t % 2) headMap = true;
        }
        out.put(mode);
        out.put(t / 2);
        out.put((t % 2) | (cylinderMap ? kCylinderMapFollows : 0) |
                (headMap ? kHeadMapFollows : 0));
        out.put(count);
        out.put(n);
        for (int k = 0; k < count; ++k) out.put(tracks.sector(kept[k]).id().r);
        if (cylinderMap) {
            for (int k = 0; k < count; ++k) out.put(tracks.sector(kept[k]).id().c);
        }
        if (headMap) {
            for (int k = 0; k < count; ++k) out.put(tracks.sector(kept[k]).id().h);
        }
        const int length = 128 << n;
        for (int k = 0; k < count; ++k) {
            const d88::SectorDetails& sector = tracks.sector(kept[k]);
            if ((sector.density() == d88::kSingleDensity) != fm) losses.add(Loss::kMixedDensity);
            const d88::SectorStatus kind = d88::statusKind(sector.status());
            int held = 0;
            const unsigned char* data = tracks.data(kept[k], held);
            if (data == nullptr) return tracks.failure();
            if (kind == d88::SectorStatus::kNoDataMark || held == 0) {
                // No data: the sector's record says it could not be read.
                if (held > 0) losses.add(Loss::kNoDataMarkData);
                if (kind != d88::SectorStatus::kNoDataMark) losses.add(Loss::kSizeChanged);
                if (sector.deletedMark() == 0x10) losses.add(Loss::kDeletedMark);
                out.put(0);
                continue;
            }
            if (kind == d88::SectorStatus::kIdCrcError) losses.add(Loss::kIdCrcMark);
            if (kind == d88::SectorStatus::kNoAddressMark) losses.add(Loss::kNoAddressMark);
            if (kind == d88::SectorStatus::kUnknown) losses.add(Loss::kUnknownStatus);
            const bool deleted =
                sector.deletedMark() == 0x10 || kind == d88::SectorStatus::kDeletedData;
            const bool error = kind == d88::SectorStatus::kDataCrcError;
            if (held != length) {
                losses.add(Loss::kSizeChanged);
                static unsigned char padded[128 << kMaxSizeCode];
                const int take = held < length ? held : length;
                std::memcpy(padded, data, std::size_t(take));
                std::memset(padded + take, kFillerByte, std::size_t(length - take));
                data = padded;
            }
            const bool compressed = allEqual(data, length);
            out.put(1 + (compressed ? kCompressedBit : 0) + (deleted ? kDeletedBit : 0) +
                    (error ? kErrorBit : 0));
            if (compressed) {
                out.put(data[0]);
            } else {
                out.put(data, length);
            }
        }
    }
    const int expected = highDensity ? kMedia2HD : cylinders >= 60 ? kMedia2DD : kMedia2D;
    if (facts.mediaType != expected) losses.add(Loss::kMediaType);
    return WriteResult::kWritten;
}

}  // namespace formats
