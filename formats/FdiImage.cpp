// The FDI header, eight little-endian 32-bit fields and then zeros up to its size (4,096
// bytes as written):
//
//   offset  size  field
//   0x00       4  0
//   0x04       4  drive type: 0x90 2HD, 0x10 2DD (not read)
//   0x08       4  header size: where the sectors start
//   0x0C       4  data size: the sectors' bytes
//   0x10       4  sector size
//   0x14       4  sectors a track
//   0x18       4  heads
//   0x1C       4  cylinders
//
// The sectors follow as in a raw image (formats/PlainSectors.h).
#include "formats/FdiImage.h"

#include <cstring>

#include "d88/Layout.h"
#include "formats/PlainSectors.h"

namespace formats {

namespace {

constexpr int kFieldsSize = 0x20;
constexpr int kWrittenHeaderSize = 4096;
constexpr std::uint32_t kType2HD = 0x90;
constexpr std::uint32_t kType2DD = 0x10;

struct FdiHeader {
    std::int64_t headerSize;
    std::int64_t dataSize;
    Geometry geometry;
};

std::int64_t field(const unsigned char* bytes, int offset) {
    return std::int64_t(std::uint32_t(d88::readLe32(bytes + offset)));
}

// Reads and checks the header; false with `problem` set when it does not hold together.
bool readHeader(InputReader& input, FdiHeader& header, const char*& problem) {
    std::int64_t size = 0;
    unsigned char bytes[kFieldsSize];
    problem = "the header is cut short";
    if (!input.size(size) || !input.read(0, bytes, kFieldsSize, problem)) return false;
    header.headerSize = field(bytes, 0x08);
    header.dataSize = field(bytes, 0x0C);
    header.geometry.sectorSize = int(field(bytes, 0x10) & 0xFFFFF);
    header.geometry.sectors = int(field(bytes, 0x14) & 0xFFFF);
    header.geometry.heads = int(field(bytes, 0x18) & 0xFFFF);
    header.geometry.cylinders = int(field(bytes, 0x1C) & 0xFFFF);
    if (field(bytes, 0) != 0 || field(bytes, 0x10) > 0xFFFFF || field(bytes, 0x14) > 0xFFFF ||
        field(bytes, 0x18) > 0xFFFF || field(bytes, 0x1C) > 0xFFFF) {
        problem = "the header's fields are not an FDI header's";
        return false;
    }
    if (!header.geometry.valid()) {
        problem = "the header's geometry is not one a D88 disk can hold";
        return false;
    }
    if (header.headerSize < kFieldsSize || header.dataSize != header.geometry.bytes()) {
        problem = "the header's sizes do not agree with its geometry";
        return false;
    }
    if (header.headerSize + header.dataSize > size) {
        problem = "the sectors end before the header's data size";
        return false;
    }
    return true;
}

}  // namespace

Sureness recogniseFdi(d88::ByteSource& source) {
    InputReader input(source);
    FdiHeader header;
    const char* problem = nullptr;
    return readHeader(input, header, problem) ? Sureness::kLikely : Sureness::kNot;
}

LoadResult loadFdi(d88::ByteSource& source, d88::D88Writer& writer) {
    InputReader input(source);
    FdiHeader header;
    const char* problem = nullptr;
    if (!readHeader(input, header, problem)) {
        return input.result().error == LoadError::kReadError ? input.result() : malformed(problem);
    }
    return loadPlainSectors(input, header.headerSize, header.geometry, writer);
}

WriteResult writeFdi(DiskTracks& tracks, const Geometry* geometry, d88::ByteSink& sink,
                     Losses& losses) {
    Geometry layout;
    const WriteResult laid = plainLayout(tracks, geometry, layout);
    if (laid != WriteResult::kWritten) return laid;
    static unsigned char header[kWrittenHeaderSize];
    std::memset(header, 0, sizeof header);
    const std::uint32_t type = mediaTypeFor(layout) == kMedia2HD ? kType2HD : kType2DD;
    d88::putLe32(header + 0x04, std::int32_t(type));
    d88::putLe32(header + 0x08, kWrittenHeaderSize);
    d88::putLe32(header + 0x0C, std::int32_t(layout.bytes()));
    d88::putLe32(header + 0x10, std::int32_t(layout.sectorSize));
    d88::putLe32(header + 0x14, std::int32_t(layout.sectors));
    d88::putLe32(header + 0x18, std::int32_t(layout.heads));
    d88::putLe32(header + 0x1C, std::int32_t(layout.cylinders));
    sink.writeAt(0, header, kWrittenHeaderSize);
    return writePlainSectors(tracks, layout, sink, kWrittenHeaderSize, losses);
}

}  // namespace formats
