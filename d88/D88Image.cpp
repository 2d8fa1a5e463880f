#include "d88/D88Image.h"

#include <cstdint>
#include <cstring>

namespace d88 {

namespace {

// A record as walked; whether its data is cut short is known once the walk has ended. Written
// field by field where it is kept, never as a whole SectorDetails made first and copied
// (bench/README.md).
void describe(SectorDetails& details, const unsigned char* record, std::int64_t dataOffset) {
    std::memcpy(details.record.bytes, record, kSectorRecordSize);
    details.dataOffset = dataOffset;
    details.dataCutByDisk = false;
    details.dataCutByFile = false;
}

}  // namespace

bool D88Image::open(const char* path) {
    if (path == nullptr) return close();
    close();
    openError_ = fileSource_.open(path);
    if (openError_ != 0) return false;
    return open(fileSource_);
}

bool D88Image::open(ByteSource& source) {
    if (&source != &fileSource_) close();
    openError_ = 0;
    if (!stream_.open(source)) {
        openError_ = stream_.readError();
        close();
        return false;
    }
    fileSize_ = stream_.size();

    // Each header's disk size leads to the next. A header is read alone: the scan hops from
    // disk to disk, and a window at each would read most of a file of many disks once more
    // before its disks are read.
    std::int64_t offset = 0;
    while (diskCount_ < kMaxDisks) {
        DiskHeader header;
        stream_.seek(offset);
        if (stream_.readAlone(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) break;
        diskOffsets_[diskCount_] = std::int32_t(offset);
        diskSizes_[diskCount_] = header.diskSize();
        ++diskCount_;
        // A disk whose size is below the header (the analysis's size-below-header) is the
        // last: added to the offset, its size would find the same disk again, or take bytes
        // inside it for more disks.
        if (header.diskSize() < kDiskHeaderSize) break;
        offset += header.diskSize();
        if (offset > kMaxDiskOffset) break;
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
    fileSource_.close();
    diskCount_ = 0;
    fileSize_ = 0;
    // A later open must not read its file through this file's track table.
    forgetSelection();
    return true;
}

void D88Image::forgetSelection() {
    selection_ = Selection{};
    ++selectionCount_;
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
    facts.trackTableSize = header.trackTableSize();
    selection_.selected = true;
    return true;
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

WalkCursor D88Image::cursorOf(int track) const {
    if (trackEntryKind(track) != TrackEntry::kPresent) {
        return WalkCursor::endedAs(WalkEnd::kNoTrack);
    }
    return WalkCursor::from(diskStart() + trackOffsets_[track]);
}

int D88Image::listSectorIds(int track, unsigned char* out, int len) {
    constexpr int kEntrySize = 4;
    if (len < kEntrySize) return 0;
    int written = 0;
    // Unlike readSector, a sector count of 0 does not end the listing.
    WalkCursor cursor = cursorOf(track);
    windowWalk().walkToTheEnd(&cursor, 1, [&](int, const RecordAt& record) {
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
    int first;
    walkTracksRecords(&track, 1, out, room, &walk, &first);
    return walk.records < room ? walk.records : room > 0 ? room : 0;
}

void D88Image::walkTracksRecords(const int* tracks, int count, SectorDetails* out, int room,
                                 TrackWalk* walks, int* firstRecords) {
    if (count > kTrackCount) count = kTrackCount;
    if (room < 0) room = 0;
    WalkCursor cursors[kTrackCount];
    for (int k = 0; k < count; ++k) {
        cursors[k] = cursorOf(tracks[k]);
        firstRecords[k] = 0;
    }
    // A walk takes room for its records when it meets its first one. The room of the walk
    // that took room last shrinks to what it wrote once it has ended: walks that follow one
    // another, as the tracks of most disks do, lie side by side, so that the records of a
    // disk stay close together (bench/README.md). Walks that go on together take their whole
    // room each.
    int top = 0;
    int last = -1;
    // A walk's cursor counts its records and tells where the last one's data ends, so the
    // visitor only writes those that fit.
    windowWalk().walkToTheEnd(cursors, count, [&](int k, const RecordAt& record) {
        const int index = record.before.index;
        if (index < room) {
            if (index == 0) {
                if (last >= 0 && cursors[last].ended) {
                    const int written = cursors[last].at.index;
                    top = firstRecords[last] + (written < room ? written : room);
                }
                firstRecords[k] = top;
                top += room;
                last = k;
            }
            describe(out[firstRecords[k] + index], record.bytes, record.dataOffset);
        }
        return record.sectorCount != 0;
    });
    for (int k = 0; k < count; ++k) {
        TrackWalk& walk = walks[k];
        const WalkCursor& cursor = cursors[k];
        const WalkResult& result = cursor.result;
        walk = TrackWalk{};
        if (result.end == WalkEnd::kNoTrack && !result.stoppedByVisitor) continue;
        walk.start = diskStart() + trackOffsets_[tracks[k]];
        walk.records = cursor.at.index;
        walk.end = result.stoppedByVisitor ? WalkEnd::kCountZero : result.end;
        walk.stop = result.stop;
        walk.cutInsideRecord = result.cutInsideRecord;
        // Data cut short by the disk's or the file's end leaves no room for a next record,
        // so only the last record walked can have it. Past a record of count 0 the walk
        // stops at its data, whose size stands for nothing.
        const int written = walk.records < room ? walk.records : room;
        if (written > 0 && written == walk.records) {
            SectorDetails& lastRecord = out[firstRecords[k] + written - 1];
            lastRecord.dataCutByDisk = walk.stop > diskEnd();
            lastRecord.dataCutByFile = walk.stop > fileSize_;
        }
    }
}

}  // namespace d88
