#include "d88/D88Image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace d88 {

// What a D88Image keeps between calls.
struct D88Image::State {
    // The file that open(path) reads through.
    FileSource fileSource;
    ImageStream stream;
    int openError = 0;
    int diskCount = 0;
    std::uint64_t selectionCount = 0;
    std::int32_t diskOffsets[kMaxDisks] = {};
    std::int32_t diskSizes[kMaxDisks] = {};
    std::int64_t fileSize = 0;
    std::int32_t trackOffsets[kTrackCount] = {};
    // The selected disk: set by a selection that succeeds, cleared by every other, and the one
    // place its facts are kept.
    struct Selection {
        bool selected;
        DiskFacts facts;
        char name[kDiskNameSize + 1];  // the name's bytes before its first zero, then zeros
    };
    Selection selection = {};

    // File offsets where the selected disk starts, and where it ends by its size field.
    std::int64_t diskStart() const { return selection.facts.offset; }
    std::int64_t diskEnd() const { return diskStart() + selection.facts.size; }
    void forgetSelection() {
        selection = Selection{};
        ++selectionCount;
    }
};

D88Image::D88Image() {
    static_assert(sizeof(State) <= kStateRoom, "a D88Image's room is too small for its state");
    static_assert(alignof(State) <= alignof(std::max_align_t),
                  "a D88Image's room is not aligned for its state");
    // Default-initialized: the window is filled before it is read, and zeroing it would cost a
    // pass over 128 KB at every construction.
    new (state_) State;
}

// The file source and the stream close themselves.
D88Image::~D88Image() { state().~State(); }

D88Image::State& D88Image::state() { return *std::launder(reinterpret_cast<State*>(state_)); }

const D88Image::State& D88Image::state() const {
    return *std::launder(reinterpret_cast<const State*>(state_));
}

int D88Image::openError() const { return state().openError; }
int D88Image::readError() const { return state().stream.readError(); }
void D88Image::clearReadError() { state().stream.clearReadError(); }
int D88Image::fileIdentity(FileIdentity& identity) const {
    return state().stream.identity(identity);
}
int D88Image::diskCount() const { return state().diskCount; }
bool D88Image::diskSelected() const { return state().selection.selected; }
int D88Image::mediaType() const {
    const State& s = state();
    return s.selection.selected ? s.selection.facts.mediaType : -1;
}
const char* D88Image::diskName() const { return state().selection.name; }
std::int32_t D88Image::diskOffset(int k) const {
    const State& s = state();
    return k >= 0 && k < s.diskCount ? s.diskOffsets[k] : -1;
}
std::int32_t D88Image::diskSize() const { return state().selection.facts.size; }
std::int64_t D88Image::fileSize() const { return state().fileSize; }
std::int64_t D88Image::bytesRead() const { return state().stream.bytesRead(); }
std::int64_t D88Image::readCalls() const { return state().stream.readCalls(); }
std::int32_t D88Image::scannedDiskSize(int k) const {
    const State& s = state();
    return k >= 0 && k < s.diskCount ? s.diskSizes[k] : 0;
}
const DiskFacts& D88Image::diskFacts() const { return state().selection.facts; }
std::int32_t D88Image::trackEntry(int track) const { return state().trackOffsets[track]; }
std::uint64_t D88Image::selectionCount() const { return state().selectionCount; }
WindowWalk D88Image::windowWalk() {
    State& s = state();
    return WindowWalk(s.stream, s.diskEnd());
}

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
    State& s = state();
    if (path == nullptr) return close();
    close();
    s.openError = s.fileSource.open(path);
    if (s.openError != 0) return false;
    return open(s.fileSource);
}

bool D88Image::open(ByteSource& source) {
    State& s = state();
    if (&source != &s.fileSource) close();
    s.openError = 0;
    if (!s.stream.open(source)) {
        s.openError = s.stream.readError();
        close();
        return false;
    }
    s.fileSize = s.stream.size();

    // Each header's disk size leads to the next. A header is read alone: the scan hops from
    // disk to disk, and a window at each would read most of a file of many disks once more
    // before its disks are read.
    std::int64_t offset = 0;
    while (s.diskCount < kMaxDisks) {
        DiskHeader header;
        s.stream.seek(offset);
        if (s.stream.readAlone(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) break;
        s.diskOffsets[s.diskCount] = std::int32_t(offset);
        s.diskSizes[s.diskCount] = header.diskSize();
        ++s.diskCount;
        // A disk whose size is below the header (the analysis's size-below-header) is the
        // last: added to the offset, its size would find the same disk again, or take bytes
        // inside it for more disks.
        if (header.diskSize() < kDiskHeaderSize) break;
        offset += header.diskSize();
        if (offset > kMaxDiskOffset) break;
    }
    if (s.stream.readError() != 0) {
        s.openError = s.stream.readError();
        close();
        return false;
    }
    return true;
}

bool D88Image::close() {
    State& s = state();
    s.stream.close();
    s.fileSource.close();
    s.diskCount = 0;
    s.fileSize = 0;
    // A later open must not read its file through this file's track table.
    s.forgetSelection();
    return true;
}

bool D88Image::selectDisk(int k) {
    State& s = state();
    if (!s.stream.isOpen()) return false;
    s.forgetSelection();
    if (k < 0 || k >= s.diskCount) return false;

    DiskHeader header;
    s.stream.seek(s.diskOffsets[k]);
    // The scan read this header whole; it can only come up short if the file changed since.
    if (s.stream.read(header.bytes, kDiskHeaderSize) < kDiskHeaderSize) return false;

    for (int t = 0; t < kTrackCount; ++t) s.trackOffsets[t] = header.trackOffset(t);
    DiskFacts& facts = s.selection.facts;
    facts.offset = s.diskOffsets[k];
    facts.size = header.diskSize();
    facts.mediaType = header.mediaType();
    facts.writeProtect = header.writeProtect();
    std::memcpy(facts.name, header.name(), kDiskNameSize);
    while (facts.nameLength < kDiskNameSize && facts.name[facts.nameLength] != 0) {
        s.selection.name[facts.nameLength] = char(facts.name[facts.nameLength]);
        ++facts.nameLength;
    }
    facts.trackTableSize = header.trackTableSize();
    s.selection.selected = true;
    return true;
}

TrackEntry D88Image::trackEntryKind(int track) const {
    const State& s = state();
    // Nothing selected leaves the table size 0, so every track is absent then.
    if (!s.stream.isOpen()) return TrackEntry::kAbsent;
    const DiskFacts& facts = s.selection.facts;
    if (track < 0 || track >= facts.trackTableSize) return TrackEntry::kAbsent;
    const std::int32_t entry = s.trackOffsets[track];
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
    const State& s = state();
    if (trackEntryKind(track) != TrackEntry::kPresent) {
        return WalkCursor::endedAs(WalkEnd::kNoTrack);
    }
    return WalkCursor::from(s.diskStart() + s.trackOffsets[track]);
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
    State& s = state();
    if (!s.stream.isOpen() || count <= 0) return 0;
    s.stream.seek(offset);
    return s.stream.read(dest, count);
}

int D88Image::walkTrackRecords(int track, SectorDetails* out, int room, TrackWalk& walk) {
    int first;
    walkTracksRecords(&track, 1, out, room, &walk, &first);
    return walk.records < room ? walk.records : room > 0 ? room : 0;
}

void D88Image::walkTracksRecords(const int* tracks, int count, SectorDetails* out, int room,
                                 TrackWalk* walks, int* firstRecords) {
    const State& s = state();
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
        walk.start = s.diskStart() + s.trackOffsets[tracks[k]];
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
            lastRecord.dataCutByDisk = walk.stop > s.diskEnd();
            lastRecord.dataCutByFile = walk.stop > s.fileSize;
        }
    }
}

}  // namespace d88
