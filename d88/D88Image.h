// D88Image: reads a D88 file: finds the disk images it holds, selects one, finds sectors by their
// ID and reads runs of consecutive sectors across tracks and cylinders.
//
// The reader never prints. Failures travel as results: false from open and selectDisk, a byte
// count from the reads, where 0 means nothing was found and a short count that a run stopped.
// Every read seeks the one image stream, so an object serves one thread at a time.
//
// No walk of a track leaves the selected disk: a record that does not lie whole before the
// disk's end ends it. A track is absent when its table entry is 0 or the disk size (as some
// tools mark an unused entry), points inside the header (0x2A0 of the older 160-entry table
// aside) or lies beyond the disk size.
#pragma once

#include <cstdint>
#include <cstring>

#include "d88/ByteSource.h"
#include "d88/FileFacts.h"
#include "d88/ImageStream.h"
#include "d88/Layout.h"
#include "d88/Limits.h"

namespace d88 {

// What the header of the selected disk holds, as stored.
struct DiskFacts {
    std::int32_t offset;    // where the disk starts in the file
    std::int32_t size;      // its disk-size field
    int mediaType;          // 0 to 255
    int writeProtect;       // 0 to 255; kWriteProtected marks a protected disk
    unsigned char name[kDiskNameSize];
    int nameLength;         // name bytes before the first zero byte
    int trackTableSize;     // kTrackCount, or kShortTrackCount for the older table
};

// How the selected disk's track-table entry for a track stands.
enum class TrackEntry {
    kAbsent,      // 0 or the disk size, or not an entry at all (160 to 163 of the older table)
    kInHeader,    // points inside the disk header
    kPastDiskEnd, // beyond the disk size; negative entries read as offsets lie there too
    kPresent,     // the track starts there
};

// One sector record of a track, with everything it holds: the record's bytes as stored,
// read through its decoders, and where its data lies.
struct SectorDetails {
    SectorRecord record;
    std::int64_t dataOffset;  // file offset of its data
    bool dataCutByDisk;       // the data runs past the disk's end; only the part before counts
    bool dataCutByFile;       // the data runs past the end of the file

    SectorId id() const { return record.id(); }
    int sectorCount() const { return record.sectorCount(); }
    int density() const { return record.density(); }
    int deletedMark() const { return record.deletedMark(); }
    int status() const { return record.status(); }
    int dataSize() const { return record.dataSize(); }
};

// Why the walk of a track's records ended.
enum class WalkEnd {
    kNoTrack,     // the track is not present
    kLastRecord,  // after the record at position sector count - 1
    kCountZero,   // at a record whose sector count is 0, which is listed
    kDiskEnd,     // the next record does not lie whole before the disk's end
    kFileEnd,     // the next record does not lie whole before the file's end
};

// The walk of one track as a whole.
struct TrackWalk {
    WalkEnd end = WalkEnd::kNoTrack;
    int records = 0;          // whole records walked, also those beyond the caller's room
    std::int64_t start = 0;   // file offset of the track's first record
    // File offset where the walk stopped: past the last record's data, past the record itself
    // when its count is 0 (kCountZero: its data size stands for nothing), or at the record
    // that did not fit (kDiskEnd, kFileEnd).
    std::int64_t stop = 0;
    bool cutInsideRecord = false;  // kDiskEnd or kFileEnd falls inside the record at `stop`
};

// Why a run read stopped.
enum class RunStop {
    kComplete,       // every byte asked was delivered
    kSectorMissing,  // the track is absent, or its walk ended without a record of the ID
    kSectorShort,    // the sector's record holds fewer data bytes than the run asked of it
    kDiskEnd,        // the disk's end came first: inside the sector's data, or in the walk
                     // of its track before a record of the ID
    kFileEnd,        // the file's end did
    kReadError,      // a read of the image failed, in this run or before it and not cleared:
                     // what the run delivered is not known to be what the image holds
    kNoDisk,         // no disk is selected, or the sector's track lies beyond its table
};

// "complete", "sector-missing", ...: the name programs print for each, in the order of RunStop.
constexpr const char* kRunStopNames[] = {"complete",   "sector-missing", "sector-short",
                                         "disk-end",   "file-end",       "read-error",
                                         "no-disk"};
static_assert(sizeof kRunStopNames / sizeof kRunStopNames[0] == int(RunStop::kNoDisk) + 1,
              "a name for every way a run stops");
constexpr const char* runStopName(RunStop stop) { return kRunStopNames[int(stop)]; }

// One sector that a run read took bytes from, in run order.
struct RunSector {
    int track;     // the track the run asked it of
    int position;  // of its record in that track's walk, 0 for the first stored
    SectorId id;
    int status;    // the record's status byte
};

// Where a run stood when it stopped: the sector it was reading or looking for.
struct RunPlace {
    int track;
    int c;
    int h;
    int r;
};

// What one run read did, as plain data: the one account of a run that callers word, draw or
// hand on.
// Where it lives: about 20 KB of storage inside, so best in static storage or made by
// d88::allocate (d88/Allocate.h): a few such locals use up a thread's 1 MiB stack on Windows.
struct RunAccount {
    int asked = 0;  // bytes asked
    int held = 0;   // bytes delivered, what readSectors returns
    RunStop stop = RunStop::kComplete;
    RunPlace stoppedAt = {-1, -1, -1, -1};  // track -1 when complete
    int readError = 0;    // the image's readError() after the run, when stop is kReadError
    int sectorsRead = 0;  // sectors the run took bytes from, or tried to
    RunSector sectors[kMaxRunSectors];  // the first kMaxRunSectors of them

    int sectorsListed() const {
        return sectorsRead < kMaxRunSectors ? sectorsRead : kMaxRunSectors;
    }
};

// A run read that a caller means to make: readSectors(track, c, h, r, n, dest, total).
struct RunRequest {
    int track;
    int c;
    int h;
    int r;
    int n;
    int total;
};

// Where it lives: about 240 KB of storage inside, so static storage or d88::allocate
// (d88/Allocate.h), never a local variable: a thread's stack is 1 MiB on Windows.
class D88Image {
public:
    D88Image() = default;
    ~D88Image() { close(); }
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // Opens the file at `path` for reading and scans it for disk images. False if it cannot be
    // opened, is not a regular file (the reader goes back and forth in the file, so a pipe or
    // a device would be misread), its size cannot be told or a read of the scan fails (the
    // disks after it would go unseen: both are read errors); true otherwise, also when no
    // whole disk header is found. A stream already open is closed first. A null path closes,
    // like close().
    bool open(const char* path);
    // Reads `source` as open(path) reads a file: the caller keeps it open, and its bytes as
    // they are, until close() or the next open.
    bool open(ByteSource& source);
    // Why the last open failed: an errno value, or kNotRegularFile (d88/FileFacts.h) for a
    // pipe, FIFO, socket, terminal or device; 0 after an open that succeeded.
    int openError() const { return openError_; }

    // The errno value of the first read of the image that failed since the last open or
    // clearReadError(); 0 while none has. A read error is not the end of the file: the read
    // that met it delivers nothing (selectDisk fails, a lookup finds no sector, a run stops,
    // a walk ends as at the file's end), and only this tells the two apart. After an open
    // that a read error made fail, it is that error.
    int readError() const { return stream_.readError(); }
    void clearReadError() { stream_.clearReadError(); }

    // Sets `identity` to which file is open, as it was when it was opened, for a caller that
    // must not write over the image it reads (isSameFile tells a name of it). 0, or why that
    // cannot be told: an errno value, EBADF when none is open.
    int fileIdentity(FileIdentity& identity) const { return stream_.identity(identity); }

    // Closes the image stream and forgets the scan and the selection. Always true.
    bool close();

    // Loads the header of disk image `k` (0-based). On false nothing is selected.
    bool selectDisk(int k);

    // The sector numbers R of the first and last sector of every track, for the run read.
    void setSectorRange(int first, int last);

    // Finds in `track` of the selected disk the first stored sector with ID (c, h, r, n) and
    // copies at most `maxLen` of its data bytes to `dest`. Returns the bytes copied; 0 when the
    // track or sector is missing. Fewer than the sector holds when the file's or the disk's
    // end falls inside it: no byte beyond the selected disk is delivered.
    int readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen);

    // Reads `total` bytes of consecutive sectors of size code `n`, starting at (c, h, r, n) of
    // `track`, in chunks of 128 << n bytes. After the last sector of a track the run goes on at
    // the first sector of the next track (head 1, then head 0 of the next cylinder). Returns
    // the bytes delivered before the first missing or short sector, or `total`.
    int readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total);

    // As readSectors, and tells in `account` what the run did: every sector it took bytes
    // from (also the one that came up short) and why it stopped.
    int readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total,
                    RunAccount& account);

    // Announces the runs that are to be read next, so that they share one forward pass over
    // the file: each readSectors of a run that equals one of them then finds its sectors
    // through searches of all their tracks at once, which go on together in whatever window
    // a search reads for the run being read. Every run still delivers, and accounts for,
    // exactly what it would alone, and reads the file only for what it needs itself, so that
    // a read error falls to the run that meets it. False when they do not fit a plan
    // (kMaxPlannedRuns runs, kMaxRunSectors sectors, a search a track start and size code) or
    // no disk is selected: they are then read one by one. A plan lasts until the next
    // planRuns, selectDisk, setSectorRange or close.
    bool planRuns(const RunRequest* runs, int count);

    // Moves (track, c, h, r) on to the sector that a run read takes after it.
    void nextInRun(int& track, int& c, int& h, int& r) const;

    // Writes the ID of every sector of `track` in stored order, 4 bytes (C, H, R, N) each, into
    // `out` of `len` bytes, as many whole entries as fit; unlike the lookup, a sector count of 0
    // does not end the listing, which runs on to the disk's end. Returns the bytes written.
    int listSectorIds(int track, unsigned char* out, int len);

    // Disk images found by the last scan; 0 after close.
    int diskCount() const { return diskCount_; }
    // Media-type byte of the selected disk (0 to 255), or -1 when none is selected.
    int mediaType() const { return selection_.selected ? selection_.facts.mediaType : -1; }
    // Name of the selected disk, zero-terminated, up to 16 characters; the object's own
    // storage, changed by the next selectDisk. Empty when nothing is selected or after close.
    const char* diskName() const { return selection_.name; }

    // File offset of disk image k as found by the scan (0 <= k < diskCount()), else -1.
    std::int32_t diskOffset(int k) const {
        return k >= 0 && k < diskCount_ ? diskOffsets_[k] : -1;
    }
    // Disk-size field of the selected disk; 0 when none is selected.
    std::int32_t diskSize() const { return selection_.facts.size; }

    // Bytes in the file when it was opened; 0 when none is open.
    std::int64_t fileSize() const { return fileSize_; }
    // Copies up to `count` bytes of the file from file offset `offset` on into `dest`, as
    // stored, whatever disk they belong to. Returns the bytes copied: fewer at the end of the
    // file or on a read error (readError() tells); 0 when none is open.
    int readFileBytes(std::int64_t offset, unsigned char* dest, int count);
    // Bytes taken from the file since it was opened: what the reads have cost.
    std::int64_t bytesRead() const { return stream_.bytesRead(); }
    // Read calls those reads made of the file.
    std::int64_t readCalls() const { return stream_.readCalls(); }
    // Disk-size field of disk image k as the scan read it (0 <= k < diskCount()), else 0.
    std::int32_t scannedDiskSize(int k) const {
        return k >= 0 && k < diskCount_ ? diskSizes_[k] : 0;
    }

    // The header of the selected disk; meaningful only while one is selected.
    const DiskFacts& diskFacts() const { return selection_.facts; }
    // The selected disk's track-table entry for `track` as stored (0 <= track < kTrackCount).
    std::int32_t trackEntry(int track) const { return trackOffsets_[track]; }
    // How that entry stands; kAbsent when nothing is selected or `track` is out of range.
    TrackEntry trackEntryKind(int track) const;

    // Walks `track` of the selected disk as the sector lookup does and describes every whole
    // record it passes, in stored order, into `out` (room for `room`). The walk ends after the
    // record at position sector count - 1, at a record whose count is 0 (listed), or where the
    // next record does not lie whole before the disk's or the file's end. Returns the records
    // written; `walk` tells how the track ended, also beyond `room`.
    int walkTrackRecords(int track, SectorDetails* out, int room, TrackWalk& walk);
    // walkTrackRecords for each of `tracks` (`count` of them, at most kTrackCount), with
    // room for `room` records of each in `out`, which holds count * room: track i's walk goes
    // to walks[i] and its records to out + firstRecords[i] on. All in one forward pass over
    // the file, which reads a byte once however their records interleave.
    void walkTracksRecords(const int* tracks, int count, SectorDetails* out, int room,
                           TrackWalk* walks, int* firstRecords);

private:
    // How a walk ended, unless the visitor stopped it: then `end` is kNoTrack and
    // `stoppedByVisitor` is set.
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
    // A record as a walk meets it: its bytes where the stream holds them (valid until the
    // walk moves on; copied by a visitor that keeps them), the two fields that lead to the
    // next record, where its data lies, and where the walk stood before it.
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
    // One track's walk among those that a pass walks together: where it stands, and once it
    // has ended, how.
    struct WalkCursor {
        WalkPoint at;
        bool ended;
        WalkResult result;
    };
    // The walk of `track` from its first record; ended at once when the track is not present.
    WalkCursor cursorOf(int track) const;
    // Walks the records of every walk of `cursors` in stored order, all in one forward pass
    // over the file: each record that the stream's window holds is handed to
    // visit(k, record) for walk k (a RecordAt), which returns whether that walk goes
    // on, and its data is skipped; a walk ends after its record at position sector count - 1,
    // or where its next record does not lie whole before the disk's end or arrive whole from
    // the file. When no walk's next record is in the window, the window moves to the nearest
    // one, of the walks from half a window behind walk `target` on, so that walks far behind
    // it wait for their own turn: however the walks' records interleave, a byte is read once.
    // A record past data too long to read through is read alone, unless another walk's
    // record lies near. Returns when walk `target` has ended or done() holds, or with a
    // target of -1 when every walk has ended; false when a read failed, the walks standing
    // where they were. On an image whose 164 entries lead to interleaved chains of records
    // (bench/budget.sh, interleaved) d88info took some 650 times cat's wall time with every
    // entry walked alone, and takes under 3 times with the walks together.
    template <typename Visit, typename Done>
    bool walkTogether(WalkCursor* cursors, int count, int target, Visit visit, Done done);
    // walkTogether for walks that end at a read error as at the file's end.
    template <typename Visit>
    void walkToTheEnd(WalkCursor* cursors, int count, Visit visit);

    // A sector that a read looks for, and the record the search found for it.
    struct SoughtSector {
        int track;
        int c;
        int h;
        int r;
        std::int32_t start;  // the track's table entry; 0 when the track is not present
        bool searched;       // found, or its search has ended
        bool found;
        SectorRecord record;      // the first stored record with the sector's ID
        std::int64_t dataOffset;  // file offset of its data
        int position;             // of the record in the track
        WalkEnd searchEnd;        // how the walk that did not find it ended
        int search;               // of a planned run: the search that looks for it
    };
    // Where a search of a track for sectors of a size code first meets a record that can end
    // it: one of that size code, or one whose count is 0. A track may begin with many records
    // of another size code, which every later search of it would walk again. Kept for the
    // last track searched, and forgotten with the selection.
    struct SearchStart {
        std::int32_t start;  // the track's table entry; 0 when nothing is kept
        int n;
        bool noSuchRecord;   // the walk ended before such a record
        WalkEnd end;         // and ended so
        WalkPoint point;     // else the first such record
    };
    // One walk's search for sectors of size code n on a track: the sought sectors it has yet
    // to find, pending[first] to pending[first + left - 1] of its pending list.
    struct TrackSearch {
        int n;
        int first;
        int left;
        bool known;          // it began where searchStart_ said
        bool finished;       // its end has been handed to its sectors
        SearchStart beginning;  // where searches of this track for size code n can begin
    };
    // Begins the search of `track` (whose entry is `start`, not 0) for sectors of size code n.
    void beginSearch(int track, std::int32_t start, int n, WalkCursor& cursor,
                     TrackSearch& search) const;
    // The visitor of a search's walk: finds the first stored record of each pending ID
    // (C, H, R, n); a record of count 0 ends the walk.
    struct SearchVisit {
        SoughtSector* sought;
        int* pending;
        TrackSearch* searches;
        bool operator()(int k, const RecordAt& record) const;
    };
    // Hands how a search's walk ended to the sectors it did not find, and keeps where later
    // searches of the track may begin.
    void finishSearch(const WalkCursor& cursor, TrackSearch& search, SoughtSector* sought,
                      const int* pending);

    // The sectors a run read looks for in one go, four tracks of 16; a longer run takes more.
    static constexpr int kRunBatch = 64;
    SoughtSector soughtSector(int track, int c, int h, int r) const;
    // Walks the track of sought[0] once, and finds in it for sought[0] and for every other of
    // the `count` whose track starts at the same place the first stored record with its ID
    // (C, H, R, n), as a lookup of each alone would: a record whose count is 0 ends the search.
    // Marks them searched. Begins where an earlier search of the track for size code n first
    // met a record that could end it, when one has.
    void findSectors(SoughtSector* sought, int count, int n);
    // Searches for planned sector s, walking all the plan's searches together as far as that
    // takes.
    void findPlanned(int s);
    // Copies at most `maxLen` of a found sector's data to `dest`, none beyond the disk's end.
    int copySectorData(const SoughtSector& sector, unsigned char* dest, int maxLen);
    // The run read of readSectors; `account` may be null.
    int readRun(int track, int c, int h, int r, int n, unsigned char* dest, int total,
                RunAccount* account);
    // Why a run stopped at `sector`, which was not found or came up short of `chunk` bytes.
    RunStop stopAt(const SoughtSector& sector, int chunk) const;
    // File offsets where the selected disk starts, and where it ends by its size field.
    std::int64_t diskStart() const { return selection_.facts.offset; }
    std::int64_t diskEnd() const { return diskStart() + selection_.facts.size; }
    void forgetSelection();

    // The file that open(path) reads through.
    FileSource fileSource_;
    ImageStream stream_;
    int openError_ = 0;
    int diskCount_ = 0;
    int firstSector_ = 1;
    int lastSector_ = 16;
    std::int32_t diskOffsets_[kMaxDisks] = {};
    std::int32_t diskSizes_[kMaxDisks] = {};
    std::int64_t fileSize_ = 0;
    std::int32_t trackOffsets_[kTrackCount] = {};
    // The selected disk: set by a selection that succeeds, cleared by every other, and the one
    // place its facts are kept.
    struct Selection {
        bool selected;
        DiskFacts facts;
        char name[kDiskNameSize + 1];  // the name's bytes before its first zero, then zeros
    };
    Selection selection_ = {};
    SearchStart searchStart_ = {};
    // Runs announced by planRuns, their sectors and the searches for them, one a track start
    // and size code; forgotten with the selection and the sector range.
    struct PlannedRun {
        RunRequest request;
        int firstSought;
        int soughtCount;
    };
    struct Plan {
        int runCount = 0;
        PlannedRun runs[kMaxPlannedRuns];
        int soughtCount;
        SoughtSector sought[kMaxRunSectors];
        int pending[kMaxRunSectors];
        int searchCount;
        WalkCursor cursors[kTrackCount];
        TrackSearch searches[kTrackCount];
    };
    // Left as it is until a plan is made: its storage is touched only by the runs planned.
    Plan plan_;
    // The planned run that (track, c, h, r, n, total) is, or -1.
    int plannedRun(int track, int c, int h, int r, int n, int total) const;
};

}  // namespace d88
