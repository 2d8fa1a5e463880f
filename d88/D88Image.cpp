#include "d88/D88Image.h"

#include <cstdint>
#include <cstring>

namespace d88 {

namespace {

// Largest size code whose nominal length 128 << n still fits an int.
constexpr int kMaxSizeCode = 23;

// A record as walked; whether its data is cut short is known once the walk has ended. Written
// field by field where it is kept: a whole SectorDetails made first and copied would be read
// back in pieces of other sizes than it was written in, which the processor does slowly, and
// the walk of 64 disks describes 167,936 records.
void describe(SectorDetails& details, const SectorRecord& record, std::int64_t dataOffset) {
    details.record = record;
    details.dataOffset = dataOffset;
    details.dataCutByDisk = false;
    details.dataCutByFile = false;
}

}  // namespace

bool D88Image::open(const char* path) {
    if (path == nullptr) return close();
    close();
    openError_ = 0;
    if (!stream_.open(path)) {
        openError_ = stream_.openError();
        return false;
    }
    fileSize_ = stream_.size();

    // Each header's disk size leads to the next. The offset is stored before the read, so when
    // the scan stops, diskOffsets_[diskCount_] holds where no whole header was found. A header
    // is read alone: the scan hops from disk to disk, and a window at each would read most of
    // a file of many disks once more before its disks are read.
    std::int64_t offset = 0;
    while (diskCount_ < kMaxDisks) {
        diskOffsets_[diskCount_] = std::int32_t(offset);
        DiskHeader header;
        stream_.seek(offset);
        if (stream_.readAlone(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) break;
        diskSizes_[diskCount_] = header.diskSize();
        ++diskCount_;
        offset += header.diskSize();
        if (offset < 0 || offset > kMaxDiskOffset) break;
    }
    if (stream_.readError() != 0) {
        openError_ = stream_.readError();
        close();
        return false;
    }
    return true;
}

bool D88Image::close() {
    stream_.close();
    diskCount_ = 0;
    fileSize_ = 0;
    // A later open must not read its file through this file's track table.
    forgetSelection();
    return true;
}

void D88Image::forgetSelection() {
    selection_ = Selection{};
    searchStart_ = SearchStart{};
}

bool D88Image::selectDisk(int k) {
    if (!stream_.isOpen()) return false;
    forgetSelection();
    if (k < 0 || k >= diskCount_) return false;

    DiskHeader header;
    stream_.seek(diskOffsets_[k]);
    // The scan read this header whole; it can only come up short if the file changed since.
    if (stream_.read(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) return false;

    for (int t = 0; t < kTrackCount; ++t) trackOffsets_[t] = header.trackOffset(t);
    DiskFacts& facts = selection_.facts;
    facts.offset = diskOffsets_[k];
    facts.size = header.diskSize();
    facts.mediaType = header.mediaType();
    facts.writeProtect = header.writeProtect();
    std::memcpy(facts.name, header.name(), kDiskNameSize);
    while (facts.nameLength < kDiskNameSize && facts.name[facts.nameLength] != 0) {
        selection_.name[facts.nameLength] = char(facts.name[facts.nameLength]);
        ++facts.nameLength;
    }
    facts.trackTableSize = kTrackCount;
    for (int t = 0; t < kShortTrackCount; ++t) {
        if (trackOffsets_[t] == kShortTableEnd) facts.trackTableSize = kShortTrackCount;
    }
    selection_.selected = true;
    return true;
}

void D88Image::setSectorRange(int first, int last) {
    firstSector_ = first;
    lastSector_ = last;
}

TrackEntry D88Image::trackEntryKind(int track) const {
    // Nothing selected leaves the table size 0, so every track is absent then.
    if (!stream_.isOpen()) return TrackEntry::kAbsent;
    const DiskFacts& facts = selection_.facts;
    if (track < 0 || track >= facts.trackTableSize) return TrackEntry::kAbsent;
    const std::int32_t entry = trackOffsets_[track];
    // Some tools mark an unused entry with the disk's size rather than 0: no record can lie
    // there, and other readers skip it too.
    if (entry == 0 || entry == facts.size) return TrackEntry::kAbsent;
    // Read as an offset, a negative entry lies beyond any disk.
    if (entry < 0 || entry > facts.size) return TrackEntry::kPastDiskEnd;
    const bool startsTheShortTable =
        facts.trackTableSize == kShortTrackCount && entry == kShortTableEnd;
    if (entry < kDiskHeaderSize && !startsTheShortTable) return TrackEntry::kInHeader;
    return TrackEntry::kPresent;
}

template <typename Visit>
D88Image::WalkResult D88Image::walkTrack(int track, Visit visit) {
    // walkTrackFrom finds an absent track absent, wherever it was asked to start.
    const std::int32_t entry = track >= 0 && track < kTrackCount ? trackOffsets_[track] : 0;
    return walkTrackFrom(track, WalkPoint{0, diskStart() + entry, 0}, visit);
}

template <typename Visit>
D88Image::WalkResult D88Image::walkTrackFrom(int track, WalkPoint from, Visit visit) {
    if (trackEntryKind(track) != TrackEntry::kPresent) return {WalkEnd::kNoTrack, 0, false, false};
    std::int64_t position = from.position;
    const std::int64_t end = diskEnd();
    int steppedOver = from.steppedOver;
    for (int i = from.index;; ++i) {
        // Records past the disk's end belong to whatever follows it, often the next disk.
        if (position + kSectorRecordSize > end) {
            return {WalkEnd::kDiskEnd, position, position < end, false};
        }
        SectorRecord record;
        // Mostly the window holds the record; else it is read, and moves the window there.
        // Past long data the record is read alone: a window there would hold little more, and
        // reading through data of any length would make a walk cost the bytes of its track.
        const unsigned char* bytes = stream_.peek(position, kSectorRecordSize);
        if (bytes != nullptr) {
            std::memcpy(record.bytes, bytes, kSectorRecordSize);
        } else {
            stream_.seek(position);
            const int got = steppedOver > ImageStream::kReadOnLimit
                                ? stream_.readAlone(record.bytes, kSectorRecordSize)
                                : stream_.read(record.bytes, kSectorRecordSize);
            // A record cut short by the end of the file ends the walk: its bytes never
            // arrived.
            if (got < kSectorRecordSize) return {WalkEnd::kFileEnd, position, got > 0, false};
            bytes = record.bytes;
        }
        // Where the next record lies, taken from the bytes where they lie rather than from the
        // copy, which the processor would have to store before it could load them back: every
        // step of the walk waits for these, and a walk of the 64-disk file takes 167,936 steps.
        const int dataSize = recordDataSize(bytes);
        const int sectorCount = recordSectorCount(bytes);
        position += kSectorRecordSize;
        if (!visit(record, position)) return {WalkEnd::kNoTrack, position, false, true};
        steppedOver = dataSize;
        position += steppedOver;
        if (i == sectorCount - 1) return {WalkEnd::kLastRecord, position, false, false};
    }
}

D88Image::SoughtSector D88Image::soughtSector(int track, int c, int h, int r) const {
    SoughtSector sector = {};
    sector.track = track;
    sector.c = c;
    sector.h = h;
    sector.r = r;
    sector.start = trackEntryKind(track) == TrackEntry::kPresent ? trackOffsets_[track] : 0;
    return sector;
}

void D88Image::findSectors(SoughtSector* sought, int count, int n) {
    // Tracks whose entries are the same are the same records walked from the same place, so
    // one walk answers for all of them.
    int pending[kRunBatch];
    int left = 0;
    for (int i = 0; i < count && left < kRunBatch; ++i) {
        if (sought[i].searched || sought[i].start != sought[0].start) continue;
        sought[i].searched = true;
        pending[left++] = i;
    }
    const std::int32_t start = sought[0].start;
    if (start == 0) return;
    // An earlier search of this track for size code n has shown where such a search begins.
    const bool known = searchStart_.start == start && searchStart_.n == n;
    if (known && searchStart_.noneThere) return;
    const WalkPoint from = known ? searchStart_.point : WalkPoint{0, diskStart() + start, 0};
    SearchStart shown = {start, n, true, from};
    WalkPoint at = from;
    const WalkResult result = walkTrackFrom(
        sought[0].track, from, [&](const SectorRecord& record, std::int64_t dataOffset) {
            // Until a record of size code n or of count 0, no record can end the search.
            if (shown.noneThere && (record.sectorCount() == 0 || record.id().n == n)) {
                shown.noneThere = false;
                shown.point = at;
            }
            at = {at.index + 1, dataOffset + record.dataSize(), record.dataSize()};
            if (record.sectorCount() == 0) return false;
            const SectorId id = record.id();
            for (int k = 0; k < left;) {
                SoughtSector& sector = sought[pending[k]];
                if (!id.matches(sector.c, sector.h, sector.r, n)) {
                    ++k;
                    continue;
                }
                // The first stored match is the one: the sector is looked for no further.
                sector.found = true;
                sector.record = record;
                sector.dataOffset = dataOffset;
                pending[k] = pending[--left];
            }
            return left > 0;
        });
    // A walk that the file's end stopped may have met a read error, which a later walk tries
    // again.
    const bool ended = result.end == WalkEnd::kLastRecord || result.end == WalkEnd::kDiskEnd;
    if (!known && (!shown.noneThere || ended)) searchStart_ = shown;
}

int D88Image::copySectorData(const SoughtSector& sector, unsigned char* dest, int maxLen) {
    // Data is delivered only up to the disk's end.
    const int dataSize = sector.record.dataSize();
    std::int64_t len = dataSize < maxLen ? dataSize : maxLen;
    if (len > diskEnd() - sector.dataOffset) len = diskEnd() - sector.dataOffset;
    stream_.seek(sector.dataOffset);
    return stream_.read(dest, int(len));
}

int D88Image::readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) {
    if (maxLen < 0) return 0;
    SoughtSector sector = soughtSector(track, c, h, r);
    findSectors(&sector, 1, n);
    return sector.found ? copySectorData(sector, dest, maxLen) : 0;
}

void D88Image::nextInRun(int& track, int& c, int& h, int& r) const {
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

int D88Image::readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total) {
    return readSectors(track, c, h, r, n, dest, total, nullptr);
}

int D88Image::readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total,
                          unsigned char* statuses) {
    if (total <= 0 || n < 0 || n > kMaxSizeCode) return 0;
    const int sectorSize = 128 << n;
    int done = 0;
    while (done < total) {
        // The next sectors of the run, as far as the batch holds them. Each track is walked
        // once for all it holds of them, when the run reaches its first one: what a run
        // delivers is what a lookup of each sector in turn would, at the cost of one walk.
        SoughtSector sought[kRunBatch];
        int count = 0;
        for (std::int64_t planned = done; planned < total && count < kRunBatch;
             planned += sectorSize) {
            sought[count++] = soughtSector(track, c, h, r);
            // No track beyond the table and no record with a number beyond a byte: the run
            // ends at this sector, and the numbers after it would only grow.
            if (track < 0 || track >= kTrackCount || c < 0 || c > 0xFF || h < 0 || h > 0xFF ||
                r < 0 || r > 0xFF) {
                break;
            }
            nextInRun(track, c, h, r);
        }
        for (int i = 0; i < count; ++i) {
            const int chunk = sectorSize < total - done ? sectorSize : total - done;
            if (!sought[i].searched) findSectors(sought + i, count - i, n);
            unsigned char* status = statuses != nullptr ? statuses++ : nullptr;
            if (!sought[i].found) return done;
            if (status != nullptr) *status = static_cast<unsigned char>(sought[i].record.status());
            if (copySectorData(sought[i], dest + done, chunk) < chunk) return done;
            done += chunk;
        }
    }
    return done;
}

int D88Image::listSectorIds(int track, unsigned char* out, int len) {
    constexpr int kEntrySize = 4;
    if (len < kEntrySize) return 0;
    int written = 0;
    // Unlike readSector, a sector count of 0 does not end the listing.
    walkTrack(track, [&](const SectorRecord& record, std::int64_t) {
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


int D88Image::readFileBytes(std::int64_t offset, unsigned char* dest, int count) {
    if (!stream_.isOpen() || count <= 0) return 0;
    stream_.seek(offset);
    return stream_.read(dest, count);
}

int D88Image::walkTrackRecords(int track, SectorDetails* out, int room, TrackWalk& walk) {
    walk = TrackWalk{};
    // Counted in locals: the records written could otherwise be taken to alias them, or the
    // object's fields.
    int written = 0;
    int records = 0;
    std::int64_t stop = 0;
    const WalkResult result = walkTrack(track, [&](const SectorRecord& record,
                                                   std::int64_t dataOffset) {
        ++records;
        if (written < room) describe(out[written++], record, dataOffset);
        if (record.sectorCount() == 0) {
            stop = dataOffset;
            return false;
        }
        stop = dataOffset + record.dataSize();
        return true;
    });
    if (result.end == WalkEnd::kNoTrack && !result.stoppedByVisitor) return 0;
    walk.start = diskStart() + trackOffsets_[track];
    walk.records = records;
    if (result.stoppedByVisitor) {
        walk.end = WalkEnd::kCountZero;
        walk.stop = stop;
    } else {
        walk.end = result.end;
        walk.stop = result.stop;
        walk.cutInsideRecord = result.cutInsideRecord;
    }
    // Data cut short by the disk's or the file's end leaves no room for a next record, so
    // only the last record walked can have it.
    if (written > 0 && written == records) {
        SectorDetails& last = out[written - 1];
        last.dataCutByDisk = stop > diskEnd();
        last.dataCutByFile = stop > fileSize_;
    }
    return written;
}

}  // namespace d88
