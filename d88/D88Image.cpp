#include "d88/D88Image.h"

#include <cstdint>
#include <cstring>

namespace d88 {

namespace {

// Largest size code whose nominal length 128 << n still fits an int.
constexpr int kMaxSizeCode = 23;

}  // namespace

bool D88Image::open(const char* path) {
    if (path == nullptr) return close();
    close();
    if (!stream_.open(path)) return false;

    // Each header's disk size leads to the next. The offset is stored before the read, so when
    // the scan stops, diskOffsets_[diskCount_] holds where no whole header was found.
    std::int64_t offset = 0;
    while (diskCount_ < kMaxDisks) {
        diskOffsets_[diskCount_] = std::int32_t(offset);
        DiskHeader header;
        stream_.seek(offset);
        if (stream_.read(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) break;
        ++diskCount_;
        offset += header.diskSize();
        if (offset < 0 || offset > INT32_MAX) break;
    }
    return true;
}

bool D88Image::close() {
    stream_.close();
    diskCount_ = 0;
    // A later open must not read its file through this file's track table.
    forgetSelection();
    return true;
}

void D88Image::forgetSelection() {
    diskBase_ = -1;
    mediaType_ = -1;
    diskSize_ = 0;
    std::memset(diskName_, 0, sizeof diskName_);
}

bool D88Image::selectDisk(int k) {
    if (!stream_.isOpen()) return false;
    forgetSelection();
    if (k < 0 || k >= diskCount_) return false;

    DiskHeader header;
    stream_.seek(diskOffsets_[k]);
    // The scan read this header whole; it can only come up short if the file changed since.
    if (stream_.read(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) return false;

    diskBase_ = diskOffsets_[k];
    for (int t = 0; t < kTrackCount; ++t) trackOffsets_[t] = header.trackOffset(t);
    mediaType_ = header.mediaType();
    diskSize_ = header.diskSize();
    const unsigned char* name = header.name();
    for (int i = 0; i < kDiskNameSize && name[i] != 0; ++i) diskName_[i] = char(name[i]);
    return true;
}

void D88Image::setSectorRange(int first, int last) {
    firstSector_ = first;
    lastSector_ = last;
}

bool D88Image::seekTrack(int track) {
    if (!stream_.isOpen()) return false;
    if (track < 0 || track >= kTrackCount) return false;
    const std::int32_t entry = trackOffsets_[track];
    // A negative entry would pass the bound test and point before the disk image.
    if (entry <= 0) return false;
    if (entry > diskSize_) return false;
    stream_.seek(std::int64_t(diskBase_) + entry);
    return true;
}

template <typename Visit>
void D88Image::walkTrack(int track, Visit visit) {
    if (!seekTrack(track)) return;
    for (int i = 0;; ++i) {
        SectorRecord record;
        // A record cut short by the end of the file ends the walk: its bytes never arrived.
        if (stream_.read(record.bytes, kSectorRecordSize) < kSectorRecordSize) return;
        if (!visit(record)) return;
        stream_.skip(record.dataSize());
        if (i == record.sectorCount() - 1) return;
    }
}

int D88Image::readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) {
    if (maxLen < 0) return 0;
    int copied = 0;
    walkTrack(track, [&](const SectorRecord& record) {
        if (record.sectorCount() == 0) return false;
        if (!record.id().matches(c, h, r, n)) return true;
        const int len = record.dataSize() < maxLen ? record.dataSize() : maxLen;
        copied = stream_.read(dest, len);
        return false;
    });
    return copied;
}

int D88Image::readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total) {
    if (total <= 0 || n < 0 || n > kMaxSizeCode) return 0;
    int chunk = 128 << n;
    int done = 0;
    while (done < total) {
        if (chunk > total - done) chunk = total - done;
        if (readSector(track, c, h, r, n, dest + done, chunk) < chunk) return done;
        done += chunk;
        // A sector was found, so c, h and r are byte values here and cannot overflow.
        if (r == lastSector_) {
            ++track;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                ++c;
            }
            r = firstSector_;
        } else {
            ++r;
        }
    }
    return done;
}

int D88Image::listSectorIds(int track, unsigned char* out, int len) {
    constexpr int kEntrySize = 4;
    if (len < kEntrySize) return 0;
    int written = 0;
    // Unlike readSector, a sector count of 0 does not end the listing.
    walkTrack(track, [&](const SectorRecord& record) {
        const SectorId id = record.id();
        out[written + 0] = id.c;
        out[written + 1] = id.h;
        out[written + 2] = id.r;
        out[written + 3] = id.n;
        written += kEntrySize;
        return len - written >= kEntrySize;
    });
    return written;
}

}  // namespace d88
