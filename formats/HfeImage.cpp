// HFE (version 1): a header in the first 512-byte block, a track list, then the tracks.
//
// Header, the rest of its block 0xFF:
//
//   offset  size  field
//   0x00       8  "HXCPICFE"
//   0x08       1  format revision, 0
//   0x09       1  tracks (cylinders)
//   0x0A       1  sides, 1 or 2
//   0x0B       1  track encoding: 0 ISO MFM, 2 ISO FM (not read: each track says by its marks)
//   0x0C       2  bit rate, kbit/s, LE16 (250 for a double-density disk, 500 for 2HD)
//   0x0E       2  rotation, rpm, LE16
//   0x10       1  interface mode: 7 generic Shugart
//   0x11       1  1
//   0x12       2  track list offset, LE16, in 512-byte blocks
//   0x14       1  0xFF when the disk may be written; 0x00 write-protected
//   0x15       1  0xFF single step
//   0x16       4  0xFF: tracks 0 of both sides in the file's encoding
//
// Track list, one entry a cylinder: LE16 offset of its data in blocks, LE16 its length in bytes
// (both sides). A cylinder's data is blocks of 512 bytes, the first 256 of each side 0's, the
// next 256 side 1's; each byte holds 8 cells, the first in time in bit 0. Cells run at twice
// the bit rate: a track side at 250 kbit/s and 300 rpm holds 100,000 cells (12,500 bytes).
#include "formats/HfeImage.h"

#include <cstring>

#include "d88/Layout.h"
#include "d88/SectorMatch.h"
#include "formats/Geometry.h"
#include "formats/TrackCells.h"

namespace formats {

namespace {

constexpr char kSignature[] = "HXCPICFE";
constexpr int kBlock = 512;
constexpr int kHalfBlock = 256;
constexpr int kMaxHfeCylinders = 255;
constexpr int kInterfaceGenericShugart = 7;
constexpr int kEncodingMfm = 0;
constexpr int kEncodingFm = 2;

// The track's sides' cells in time order, with the 8 zero bytes the reader looks past.
unsigned char sideCells[2][kMaxSideBytes + 8];
unsigned char trackBlocks[2 * kMaxSideBytes + kBlock];

unsigned char reversed(unsigned char byte) {
    static const struct Table {
        unsigned char bits[256];
        Table() {
            for (int i = 0; i < 256; ++i) {
                int r = 0;
                for (int b = 0; b < 8; ++b) r |= (i >> b & 1) << (7 - b);
                bits[i] = static_cast<unsigned char>(r);
            }
        }
    } table;
    return table.bits[byte];
}

// The sectors of one track, as the reader finds them, for the D88 writer, which takes a
// track's record count first.
struct FoundTrack {
    int count = 0;
    bool tooMany = false;
    d88::SectorRecord records[d88::kMaxDumpTrackRecords];
    int dataStart[d88::kMaxDumpTrackRecords];
    int dataSize[d88::kMaxDumpTrackRecords];
    int dataUsed = 0;
    unsigned char data[kMaxSideBytes + (128 << 8)];

    void add(const TrackSector& sector) {
        if (count == d88::kMaxDumpTrackRecords || dataUsed + sector.dataSize > int(sizeof data)) {
            tooMany = true;
            return;
        }
        d88::SectorRecord record = {};
        record.bytes[0] = sector.id.c;
        record.bytes[1] = sector.id.h;
        record.bytes[2] = sector.id.r;
        record.bytes[3] = sector.id.n;
        if (sector.fm) record.bytes[d88::kDensityOffset] = d88::kSingleDensity;
        int status = d88::kStatusFine;
        if (sector.deleted) {
            record.bytes[d88::kDeletedMarkOffset] = 0x10;
            status = d88::kStatusDeletedData;
        }
        if (sector.dataCrcError) status = d88::kStatusDataCrcError;
        if (!sector.hasData) status = d88::kStatusNoDataMark;
        if (sector.idCrcError) status = d88::kStatusIdCrcError;
        record.bytes[d88::kStatusOffset] = static_cast<unsigned char>(status);
        const int size = sector.hasData ? sector.dataSize : 0;
        if (size > 0) std::memcpy(data + dataUsed, sector.data, std::size_t(size));
        records[count] = record;
        dataStart[count] = dataUsed;
        dataSize[count] = size;
        dataUsed += size;
        ++count;
    }
};

FoundTrack found;
TrackReader trackReader;

struct HfeHeader {
    int cylinders, sides, bitRate, listBlock;
    bool writeProtected;
};

bool readHeader(InputReader& input, HfeHeader& header, LoadResult& result) {
    unsigned char bytes[0x20];
    if (!input.read(0, bytes, int(sizeof bytes), "the header is cut short")) {
        result = input.result();
        return false;
    }
    if (std::memcmp(bytes, kSignature, 8) != 0) {
        result = malformed("it does not start with \"HXCPICFE\"");
        return false;
    }
    if (bytes[0x08] != 0) {
        result = unsupported("its format revision is not 0");
        return false;
    }
    header.cylinders = bytes[0x09];
    header.sides = bytes[0x0A];
    header.bitRate = d88::readLe16(bytes + 0x0C);
    header.listBlock = d88::readLe16(bytes + 0x12);
    header.writeProtected = bytes[0x14] == 0x00;
    if (header.cylinders == 0 || header.sides < 1 || header.sides > 2 || header.listBlock == 0) {
        result = malformed("its header's track count, side count or track list offset is out of range");
        return false;
    }
    return true;
}

}  // namespace

Sureness recogniseHfe(d88::ByteSource& source) {
    InputReader input(source);
    unsigned char bytes[8];
    if (input.readSome(0, bytes, 8) == 8 && std::memcmp(bytes, kSignature, 8) == 0) {
        return Sureness::kCertain;
    }
    return Sureness::kNot;
}

LoadResult loadHfe(d88::ByteSource& source, d88::D88Writer& writer) {
    InputReader input(source);
    std::int64_t size = 0;
    if (!input.size(size)) return input.result();
    LoadResult result;
    HfeHeader header;
    if (!readHeader(input, header, result)) return result;

    unsigned char list[kMaxHfeCylinders * 4];
    if (!input.read(std::int64_t(header.listBlock) * kBlock, list, header.cylinders * 4,
                    "its track list is cut short")) {
        return input.result();
    }
    // Every track's data lies in the file, and all of them together are no more than the
    // file: the decoding costs what the file is long, whatever the list says.
    std::int64_t total = 0;
    for (int c = 0; c < header.cylinders; ++c) {
        const std::int64_t offset = std::int64_t(d88::readLe16(list + 4 * c)) * kBlock;
        const int length = d88::readLe16(list + 4 * c + 2);
        total += length;
        if (offset + length > size || total > size) {
            return malformed("its track list points past the file's end or at more than it holds");
        }
        if (length / 2 > kMaxSideBytes) return unsupported("a track is longer than 64 KiB a side");
    }

    d88::DiskLabel label = {};
    label.writeProtect = header.writeProtected ? d88::kWriteProtected : 0;
    label.mediaType =
        header.bitRate >= 400 ? kMedia2HD : header.cylinders >= 60 ? kMedia2DD : kMedia2D;
    writer.beginDisk(label);
    for (int c = 0; c < header.cylinders; ++c) {
        const std::int64_t offset = std::int64_t(d88::readLe16(list + 4 * c)) * kBlock;
        const int length = d88::readLe16(list + 4 * c + 2);
        if (!input.read(offset, trackBlocks, length, "a track is cut short")) {
            return input.result();
        }
        const int sideBytes = length / 2;
        for (int at = 0; at < sideBytes; ++at) {
            const int block = at / kHalfBlock * kBlock + at % kHalfBlock;
            sideCells[0][at] = reversed(trackBlocks[block]);
            sideCells[1][at] = reversed(trackBlocks[block + kHalfBlock]);
        }
        for (int side = 0; side < header.sides; ++side) {
            std::memset(sideCells[side] + sideBytes, 0, 8);
            found.count = 0;
            found.dataUsed = 0;
            found.tooMany = false;
            trackReader.read(sideCells[side], std::int64_t(sideBytes) * 8,
                             [](const TrackSector& sector) {
                                 found.add(sector);
                                 return !found.tooMany;
                             });
            if (found.tooMany) return unsupported("a track holds more sectors than 1,024");
            if (found.count == 0) continue;
            const int track = 2 * c + side;
            if (track >= d88::kTrackCount) {
                return unsupported("a track past cylinder 81 holds sectors, beyond what D88 holds");
            }
            writer.beginTrack(track, found.count);
            for (int i = 0; i < found.count; ++i) {
                writer.writeSector(found.records[i], found.data + found.dataStart[i],
                                   found.dataSize[i]);
            }
        }
    }
    writer.endDisk();
    return LoadResult{};
}

namespace {

// Where the cylinders' data goes: at most 82 entries, within the track list's block.
constexpr int kListBlock = 1;
constexpr int kFirstTrackBlock = 2;

class BlockOutput {
public:
    explicit BlockOutput(d88::ByteSink& sink) : sink_(sink) {}
    void put(std::int64_t at, const unsigned char* bytes, std::int64_t count) {
        sink_.writeAt(at, bytes, count);
    }

private:
    d88::ByteSink& sink_;
};

}  // namespace

WriteResult writeHfe(DiskTracks& tracks, d88::ByteSink& sink, Losses& losses) {
    const d88::DiskFacts& facts = tracks.image().diskFacts();
    if (facts.nameLength > 0) losses.add(Loss::kDiskName);
    const bool highDensity = facts.mediaType == kMedia2HD;
    const int bitRate = highDensity ? 500 : 250;
    const int rpm = highDensity ? 360 : 300;
    const int nominalBytes = int(std::int64_t(bitRate) * 1000 * 2 * 60 / rpm / 8);

    // The cylinders and sides the disk's present tracks reach.
    int lastTrack = -1;
    bool secondSide = false;
    bool anyMfm = false;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        if (!tracks.load(t)) return tracks.failure();
        if (tracks.count() == 0) continue;
        lastTrack = t;
        if (t % 2 == 1) secondSide = true;
        for (int i = 0; i < tracks.count(); ++i) {
            if (tracks.sector(i).density() != d88::kSingleDensity) anyMfm = true;
        }
    }
    if (lastTrack < 0) return WriteResult::kNoLayout;
    const int cylinders = lastTrack / 2 + 1;
    const int sides = secondSide ? 2 : 1;
    const int expectedMedia = highDensity ? kMedia2HD : cylinders >= 60 ? kMedia2DD : kMedia2D;
    if (facts.mediaType != expectedMedia) losses.add(Loss::kMediaType);

    unsigned char header[kBlock];
    std::memset(header, 0xFF, sizeof header);
    std::memcpy(header, kSignature, 8);
    header[0x08] = 0;
    header[0x09] = static_cast<unsigned char>(cylinders);
    header[0x0A] = static_cast<unsigned char>(sides);
    header[0x0B] = anyMfm ? kEncodingMfm : kEncodingFm;
    d88::putLe16(header + 0x0C, bitRate);
    d88::putLe16(header + 0x0E, rpm);
    header[0x10] = kInterfaceGenericShugart;
    header[0x11] = 1;
    d88::putLe16(header + 0x12, kListBlock);
    header[0x14] = facts.writeProtect == d88::kWriteProtected ? 0x00 : 0xFF;
    sink.writeAt(0, header, kBlock);
    unsigned char list[kBlock];
    std::memset(list, 0xFF, sizeof list);
    sink.writeAt(kListBlock * kBlock, list, kBlock);

    static unsigned char padded[128 << 7];
    TrackWriter writer;
    int sideLength[2] = {0, 0};
    std::int64_t block = kFirstTrackBlock;
    for (int c = 0; c < cylinders; ++c) {
        for (int side = 0; side < 2; ++side) {
            const int t = 2 * c + side;
            if (side >= sides || !tracks.load(t)) {
                if (side < sides) return tracks.failure();
                sideLength[side] = 0;
                continue;
            }
            // Gap 3 as the sectors leave room for it in a track of the nominal length.
            bool trackFm = tracks.count() > 0;
            int cost = TrackWriter::indexCost();
            int written = 0;
            for (int i = 0; i < tracks.count(); ++i) {
                const d88::SectorDetails& sector = tracks.sector(i);
                if (sector.density() != d88::kSingleDensity) trackFm = false;
                if (sector.id().n > 7 ||
                    d88::statusKind(sector.status()) == d88::SectorStatus::kNoAddressMark) {
                    continue;
                }
                cost += TrackWriter::sectorCost(sector.density() == d88::kSingleDensity,
                                                128 << sector.id().n);
                ++written;
            }
            int gap3 = written > 0 ? (nominalBytes - cost - 16) / written : 0;
            if (gap3 > 84) gap3 = 84;
            if (gap3 < 8) gap3 = 8;
            writer.begin(sideCells[side], nominalBytes, trackFm, gap3);
            for (int i = 0; i < tracks.count(); ++i) {
                const d88::SectorDetails& details = tracks.sector(i);
                const d88::SectorStatus kind = d88::statusKind(details.status());
                if (details.id().n > 7 || kind == d88::SectorStatus::kNoAddressMark) {
                    if (kind == d88::SectorStatus::kNoAddressMark) losses.add(Loss::kNoAddressMark);
                    losses.add(Loss::kSectorDropped);
                    continue;
                }
                int held = 0;
                const unsigned char* data = tracks.data(i, held);
                if (data == nullptr) return tracks.failure();
                const int length = 128 << details.id().n;
                TrackSector sector;
                sector.id = details.id();
                sector.fm = details.density() == d88::kSingleDensity;
                sector.deleted =
                    details.deletedMark() == 0x10 || kind == d88::SectorStatus::kDeletedData;
                sector.idCrcError = kind == d88::SectorStatus::kIdCrcError;
                sector.dataCrcError = kind == d88::SectorStatus::kDataCrcError;
                sector.hasData = kind != d88::SectorStatus::kNoDataMark;
                if (kind == d88::SectorStatus::kUnknown) losses.add(Loss::kUnknownStatus);
                if (!sector.hasData) {
                    if (held > 0) losses.add(Loss::kNoDataMarkData);
                    if (sector.deleted) losses.add(Loss::kDeletedMark);
                } else if (held != length) {
                    losses.add(Loss::kSizeChanged);
                }
                const int take = held < length ? held : length;
                std::memcpy(padded, data, std::size_t(take));
                std::memset(padded + take, kFillerByte, std::size_t(length - take));
                sector.data = padded;
                sector.dataSize = length;
                if (!writer.add(sector)) return WriteResult::kTooLarge;
            }
            sideLength[side] = writer.finish();
        }
        // Both sides are as long as the longer; a shorter one is padded with its gap's cells,
        // the empty side with MFM gap.
        int sideBytes = sideLength[0] > sideLength[1] ? sideLength[0] : sideLength[1];
        for (int side = 0; side < 2; ++side) {
            if (sideLength[side] == 0) {
                writer.begin(sideCells[side], sideBytes, false, 0);
                sideLength[side] = writer.finish();
            }
            for (int at = sideLength[side]; at < sideBytes; ++at) {
                sideCells[side][at] = sideCells[side][at - 2];
            }
        }
        if (sideLength[0] > sideBytes || sideLength[1] > sideBytes) {
            sideBytes = sideLength[0] > sideLength[1] ? sideLength[0] : sideLength[1];
        }
        const int trackLength = 2 * sideBytes;
        const int blocks = (trackLength + kBlock - 1) / kBlock;
        std::memset(trackBlocks, 0, std::size_t(blocks) * kBlock);
        for (int at = 0; at < sideBytes; ++at) {
            const int where = at / kHalfBlock * kBlock + at % kHalfBlock;
            trackBlocks[where] = reversed(sideCells[0][at]);
            trackBlocks[where + kHalfBlock] = reversed(sideCells[1][at]);
        }
        if (block > 0xFFFF || trackLength > 0xFFFF) return WriteResult::kTooLarge;
        d88::putLe16(list + 4 * c, int(block));
        d88::putLe16(list + 4 * c + 2, trackLength);
        sink.writeAt(block * kBlock, trackBlocks, std::int64_t(blocks) * kBlock);
        block += blocks;
    }
    sink.writeAt(kListBlock * kBlock, list, kBlock);
    return WriteResult::kWritten;
}

}  // namespace formats
