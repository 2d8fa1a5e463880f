#include "d88/D88Writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88/ImageFile.h"
#include "d88/SectorMatch.h"

namespace d88 {

namespace {

void putLe16(unsigned char* bytes, int value) {
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

void putLe32(unsigned char* bytes, std::int32_t value) {
    const std::uint32_t bits = std::uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i) & 0xFF);
}

}  // namespace

DiskLabel labelOf(const DiskFacts& facts) {
    DiskLabel label = {};
    std::memcpy(label.name, facts.name, kDiskNameSize);
    label.writeProtect = facts.writeProtect;
    label.mediaType = facts.mediaType;
    return label;
}

bool readLabel(D88Image& image, DiskLabel& label) {
    label = labelOf(image.diskFacts());
    constexpr int kCount = int(sizeof label.afterName);
    return image.readFileBytes(image.diskFacts().offset + kDiskNameSize, label.afterName,
                               kCount) == kCount;
}

int D88Writer::begin(const char* path, const FileIdentity* images, int imageCount) {
    position_ = 0;
    inDisk_ = false;
    recordsLeft_ = 0;
    const int error = file_.create(path, images, imageCount);
    if (error == 0) std::setvbuf(file_.stream(), buffer_, _IOFBF, sizeof buffer_);
    return error;
}

void D88Writer::put(const unsigned char* bytes, std::int64_t count) {
    std::FILE* stream = file_.stream();
    if (stream == nullptr || count <= 0) return;
    errno = 0;
    if (std::fwrite(bytes, 1, std::size_t(count), stream) != std::size_t(count)) {
        fail(errno != 0 ? errno : EIO);
    }
    position_ += count;
}

void D88Writer::beginDisk(const DiskLabel& label) {
    if (inDisk_) fail(kNotWritable);
    inDisk_ = true;
    recordsLeft_ = 0;
    diskStart_ = position_;
    header_ = DiskHeader{};
    std::memcpy(header_.bytes, label.name, kDiskNameSize);
    std::memcpy(header_.bytes + kDiskNameSize, label.afterName, sizeof label.afterName);
    header_.bytes[kWriteProtectOffset] = static_cast<unsigned char>(label.writeProtect);
    header_.bytes[kMediaTypeOffset] = static_cast<unsigned char>(label.mediaType);
    // Its size and table are known once the disk ends; until then the header's place is held.
    put(header_.bytes, kDiskHeaderSize);
}

void D88Writer::beginTrack(int track, int recordCount) {
    const bool placed = track >= 0 && track < kTrackCount && header_.trackOffset(track) == 0;
    if (!inDisk_ || recordsLeft_ != 0 || !placed || recordCount < 1 || recordCount > 0xFFFF) {
        fail(kNotWritable);
        return;
    }
    const std::int64_t offset = position_ - diskStart_;
    if (offset > INT32_MAX) {
        fail(kNotWritable);
        return;
    }
    putLe32(header_.bytes + kTrackTableOffset + 4 * track, std::int32_t(offset));
    recordsLeft_ = recordCount;
    trackRecords_ = recordCount;
}

void D88Writer::writeSector(const SectorRecord& record, const unsigned char* data,
                            int dataSize) {
    if (recordsLeft_ == 0 || dataSize < 0 || dataSize > kMaxDataSize) {
        fail(kNotWritable);
        return;
    }
    --recordsLeft_;
    SectorRecord written = record;
    putLe16(written.bytes + kSectorCountOffset, trackRecords_);
    putLe16(written.bytes + kDataSizeOffset, dataSize);
    put(written.bytes, kSectorRecordSize);
    put(data, dataSize);
}

void D88Writer::endDisk() {
    const std::int64_t size = position_ - diskStart_;
    if (!inDisk_ || recordsLeft_ != 0 || size > INT32_MAX) {
        fail(kNotWritable);
        return;
    }
    inDisk_ = false;
    putLe32(header_.bytes + kDiskSizeOffset, std::int32_t(size));
    std::FILE* stream = file_.stream();
    if (stream == nullptr) return;
    const std::int64_t end = position_;
    if (!seekImageFile(stream, diskStart_)) {
        fail(errno != 0 ? errno : EIO);
        return;
    }
    position_ = diskStart_;
    put(header_.bytes, kDiskHeaderSize);
    position_ = end;
    if (!seekImageFile(stream, end)) fail(errno != 0 ? errno : EIO);
}

int D88Writer::finish() {
    if (inDisk_) fail(kNotWritable);
    return file_.commit();
}

CopyResult copyDisk(D88Image& image, int k, D88Writer& writer) {
    static TrackSectors track;
    static unsigned char data[kMaxDataSize];
    if (!image.selectDisk(k)) {
        return image.readError() != 0 ? CopyResult::kReadError : CopyResult::kNoDisk;
    }
    DiskLabel label;
    if (!readLabel(image, label)) return CopyResult::kReadError;
    writer.beginDisk(label);
    for (int t = 0; t < kTrackCount; ++t) {
        loadTrackSectors(image, t, track);
        if (track.tooMany) return CopyResult::kTooManyRecords;
        if (track.count == 0) continue;
        writer.beginTrack(t, track.count);
        for (int i = 0; i < track.count; ++i) {
            const SectorDetails& sector = track.sectors[i];
            const int held = heldDataSize(image, sector);
            if (image.readFileBytes(sector.dataOffset, data, held) < held) {
                return CopyResult::kReadError;
            }
            writer.writeSector(sector.record, data, held);
        }
    }
    // A walk that met a read error ends as at the file's end, which only this tells.
    if (image.readError() != 0) return CopyResult::kReadError;
    writer.endDisk();
    return CopyResult::kCopied;
}

}  // namespace d88
