// The walk of a disk's tracks through the reader's window: record after record, from each
// track's first, handing each record where the window holds it to a visitor and skipping its
// data. Any number of walks go on together in one forward pass over the file, so that
// however the records of their tracks interleave, a byte is read once.
//
// A walk ends after its record at position sector count - 1, where the visitor says so, or
// where its next record does not lie whole before the disk's end or arrive whole from the
// file. The walk knows positions alone; which track starts where is the container's
// (d88/D88Image.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "d88/ImageStream.h"
#include "d88/Layout.h"

namespace d88 {

// Why the walk of a track's records ended.
enum class WalkEnd {
    kNoTrack,     // the track is not present
    kLastRecord,  // after the record at position sector count - 1
    kCountZero,   // at a record whose sector count is 0, which is listed
    kDiskEnd,     // the next record does not lie whole before the disk's end
    kFileEnd,     // the next record does not lie whole before the file's end
};

// How a walk ended, unless the visitor stopped it: then `end` is kNoTrack and
// `stoppedByVisitor` is set. `stop` is the file offset where it stopped; `cutInsideRecord`
// that kDiskEnd or kFileEnd falls inside the record there.
struct WalkResult {
    WalkEnd end;
    std::int64_t stop;
    bool cutInsideRecord;
    bool stoppedByVisitor;
};

// Where a walk stands before a record: the record's position in the track, its file offset
// and the data size of the record before it.
struct WalkPoint {
    int index;
    std::int64_t position;
    int previousDataSize;
};

// A record as a walk meets it: its bytes where the stream holds them (valid until the walk
// moves on; copied by a visitor that keeps them), the two fields that lead to the next record,
// where its data lies, and where the walk stood before it.
struct RecordAt {
    const unsigned char* bytes;
    int sectorCount;
    int dataSize;
    std::int64_t dataOffset;
    WalkPoint before;

    SectorId id() const { return SectorId{bytes[0], bytes[1], bytes[2], bytes[3]}; }
    void copyTo(SectorRecord& record) const {
        std::memcpy(record.bytes, bytes, kSectorRecordSize);
    }
};

// One track's walk among those that a pass walks together: where it stands, and once it has
// ended, how.
struct WalkCursor {
    WalkPoint at;
    bool ended;
    WalkResult result;

    // A walk from the record at file offset `start`.
    static WalkCursor from(std::int64_t start) {
        WalkCursor cursor = {};
        cursor.at = {0, start, 0};
        return cursor;
    }
    // A walk that has ended before it began, as `end` says.
    static WalkCursor endedAs(WalkEnd end) {
        WalkCursor cursor = {};
        cursor.ended = true;
        cursor.result = {end, 0, false, false};
        return cursor;
    }
};

class WindowWalk {
public:
    // Walks through `stream` the records of a disk that ends at file offset `diskEnd`.
    WindowWalk(ImageStream& stream, std::int64_t diskEnd) : stream_(&stream), diskEnd_(diskEnd) {}

    // Walks the records of every walk of `cursors` in stored order, all in one forward pass
    // over the file: each record that the stream's window holds is handed to
    // visit(k, record) for walk k (a RecordAt), which returns whether that walk goes on, and
    // its data is skipped. When no walk's next record is in the window, the window moves to
    // the nearest one, of the walks from half a window behind walk `target` on, so that walks
    // far behind it wait for their own turn: however the walks' records interleave, a byte is
    // read once. A record past data too long to read through is read alone, unless another
    // walk's record lies near. Returns when walk `target` has ended or done() holds, or with a
    // target of -1 when every walk has ended; false when a read failed, the walks standing
    // where they were.
    template <typename Visit, typename Done>
    bool walkTogether(WalkCursor* cursors, int count, int target, Visit visit, Done done);
    // walkTogether of every walk to its end, where a read error ends a walk as the file's end
    // does.
    template <typename Visit>
    void walkToTheEnd(WalkCursor* cursors, int count, Visit visit);

private:
    ImageStream* stream_;
    std::int64_t diskEnd_;
};

template <typename Visit, typename Done>
bool WindowWalk::walkTogether(WalkCursor* cursors, int count, int target, Visit visit,
                              Done done) {
    const std::int64_t end = diskEnd_;
    // The walks still going, in a list that shrinks as they end.
    int going[kTrackCount];
    int goingCount = 0;
    for (int k = 0; k < count && goingCount < kTrackCount; ++k) {
        if (!cursors[k].ended) going[goingCount++] = k;
    }
    for (;;) {
        // Every record that the window holds, walk by walk; nothing reads the file meanwhile.
        const ImageStream::View window = stream_->view();
        // Where the last record can start that lies whole before the disk's end, and the last
        // that lies whole in the window: a step of a walk weighs its place against the nearer
        // of the two alone. Records past the disk's end belong to whatever follows it, often
        // the next disk.
        const std::int64_t diskLast = end - kSectorRecordSize;
        const std::int64_t windowLast = window.start + window.length - kSectorRecordSize;
        const std::int64_t last = diskLast < windowLast ? diskLast : windowLast;
        for (int g = 0; g < goingCount;) {
            const int k = going[g];
            WalkCursor& cursor = cursors[k];
            // A walk whose next record lies before the window waits for a window of its own; a
            // walk only goes forward, so one that starts in the window stays past its start.
            if (cursor.at.position < window.start && cursor.at.position <= diskLast) {
                ++g;
                continue;
            }
            // Kept in locals while the walk steps: the records handed out could otherwise be
            // taken to alias them.
            WalkPoint at = cursor.at;
            bool ended = false;
            WalkResult result = {};
            for (;;) {
                // One comparison a step finds both ends (bench/README.md).
                if (at.position > last) {
                    if (at.position > diskLast) {
                        ended = true;
                        result = {WalkEnd::kDiskEnd, at.position, at.position < end, false};
                    }
                    break;
                }
                const unsigned char* bytes = window.bytes + (at.position - window.start);
                // Read where the stream holds them, not from a copy, which the processor
                // would have to store before it could load them back: every step of a walk
                // waits for where the next record lies.
                const int dataSize = recordDataSize(bytes);
                const int sectorCount = recordSectorCount(bytes);
                const WalkPoint before = at;
                const std::int64_t dataOffset = at.position + kSectorRecordSize;
                if (!visit(k, RecordAt{bytes, sectorCount, dataSize, dataOffset, before})) {
                    ended = true;
                    result = {WalkEnd::kNoTrack, dataOffset, false, true};
                    at = {before.index + 1, dataOffset, 0};
                    break;
                }
                at = {before.index + 1, dataOffset + dataSize, dataSize};
                if (before.index == sectorCount - 1) {
                    ended = true;
                    result = {WalkEnd::kLastRecord, at.position, false, false};
                    break;
                }
            }
            cursor.at = at;
            if (ended) {
                cursor.ended = true;
                cursor.result = result;
                going[g] = going[--goingCount];
            } else {
                ++g;
            }
        }
        if (target >= 0 ? cursors[target].ended || done() : goingCount == 0) return true;

        // The window holds no walk's next record: it moves to the nearest one.
        const std::int64_t floor = target >= 0
                                       ? cursors[target].at.position - ImageStream::kWindowSize / 2
                                       : INT64_MIN;
        int nearest = -1;
        for (int g = 0; g < goingCount; ++g) {
            const std::int64_t position = cursors[going[g]].at.position;
            if (position >= floor && (nearest < 0 || position < cursors[nearest].at.position)) {
                nearest = going[g];
            }
        }
        WalkCursor& next = cursors[nearest];
        const std::int64_t position = next.at.position;
        // Past long data a record is read alone: a window there would hold little more, and
        // reading through data of any length would make a walk cost the bytes of its track.
        // Not when another walk's record lies within the window: then the window serves both.
        bool othersNear = false;
        for (int g = 0; g < goingCount && !othersNear; ++g) {
            const std::int64_t other = cursors[going[g]].at.position;
            othersNear = going[g] != nearest && other >= position &&
                         other + kSectorRecordSize <= position + ImageStream::kWindowSize;
        }
        const bool alone = next.at.previousDataSize > ImageStream::kReadOnLimit && !othersNear;
        const std::int64_t failures = stream_->readFailures();
        const int got = stream_->hold(position, kSectorRecordSize,
                                     alone ? kSectorRecordSize : ImageStream::kWindowSize);
        if (stream_->readFailures() != failures) return false;
        // A record cut short by the end of the file ends the walk: its bytes never arrived.
        if (got < kSectorRecordSize) {
            next.ended = true;
            next.result = {WalkEnd::kFileEnd, position, got > 0, false};
            for (int g = 0; g < goingCount; ++g) {
                if (going[g] == nearest) going[g] = going[--goingCount];
            }
        }
    }
}

template <typename Visit>
void WindowWalk::walkToTheEnd(WalkCursor* cursors, int count, Visit visit) {
    if (walkTogether(cursors, count, -1, visit, [] { return false; })) return;
    // A walk that met a read error ends where it stood, as at the file's end.
    for (int k = 0; k < count; ++k) {
        if (cursors[k].ended) continue;
        cursors[k].ended = true;
        cursors[k].result = {WalkEnd::kFileEnd, cursors[k].at.position, false, false};
    }
}

}  // namespace d88
