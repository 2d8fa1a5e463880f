/*
 * Writes D88 disks to a sink in one forward pass, and copies a disk of an open image through that
 * writer. Offsets and size gather in a header kept in memory, which is written twice: as a
 * placeholder when the disk begins and over it when the disk ends. Misuse between those points is
 * noted in the sink and not returned, so it shows only in the result of finish().
 */
#include "d88/D88Writer.h"

#include <cstring>

#include "d88/SectorMatch.h"

namespace d88 {

DiskLabel labelOf(const DiskFacts& facts) {
    DiskLabel label = {};
    std::memcpy(label.name, facts.name, kDiskNameSize);
    label.writeProtect = facts.writeProtect;
    label.mediaType = facts.mediaType;
    return label;
}

// Takes what the selection holds, then reads the 10 bytes from 0x10 to 0x19 from the file; fewer
// than 10 count as failure.
bool readLabel(D88Image& image, DiskLabel& label) {
    label = labelOf(image.diskFacts());
    constexpr int kCount = int(sizeof label.afterName);
    return image.readFileBytes(image.diskFacts().offset + kDiskNameSize, label.afterName,
                               kCount) == kCount;
}

// The sink is set before the file is created, so finish() and abandon() act on file_ even when
// create fails.
int D88Writer::begin(const char* path, const FileIdentity* images, int imageCount) {
    begin(file_);
    return file_.create(path, images, imageCount);
}

void D88Writer::begin(ByteSink& sink) {
    sink_ = &sink;
    position_ = 0;
    inDisk_ = false;
    recordsLeft_ = 0;
}

void D88Writer::put(const unsigned char* bytes, std::int64_t count) {
    if (count <= 0) return;
    sink_->writeAt(position_, bytes, count);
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
    // An entry of 0 means the track is not yet placed: a real offset is never 0, as the header
    // comes first. The range test must precede the table lookup.
    const bool placed = track >= 0 && track < kTrackCount && header_.trackOffset(track) == 0;
    if (!inDisk_ || recordsLeft_ != 0 || !placed || recordCount < 1 || recordCount > 0xFFFF) {
        fail(kNotWritable);
        return;
    }
    // Relative to the disk, not the file. With a header of 688 bytes, a first track of two
    // 256-byte sectors starts at 688 and the next at 688 + 2 * (16 + 256) = 1232.
    const std::int64_t offset = position_ - diskStart_;
    if (offset > INT32_MAX) {
        fail(kNotWritable);
        return;
    }
    header_.setTrackOffset(track, std::int32_t(offset));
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
    written.setSectorCount(trackRecords_);
    written.setDataSize(dataSize);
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
    header_.setDiskSize(std::int32_t(size));
    // Bypasses put(), so position_ stays at the disk's end, where a next disk begins.
    sink_->writeAt(diskStart_, header_.bytes, kDiskHeaderSize);
}

int D88Writer::finish() {
    if (inDisk_) fail(kNotWritable);
    return sink_->finish();
}

// The static buffers are shared by all calls, so only one may run at a time. A read error left in
// `image` from before makes the result kReadError; clear it first.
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
            // `held` is already cut to what the disk and file hold, so a shorter read means an
            // error.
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
