// RunReader: finds sectors of the selected disk of a D88Image by their ID and reads runs of
// consecutive sectors across tracks and cylinders, each run with the rules it follows and an
// account of what it did.
//
// A lookup walks its track in stored order and takes the first record with the ID; a record
// whose sector count is 0 ends the track. No byte beyond the selected disk is delivered.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"
#include "d88/Layout.h"
#include "d88/Limits.h"
#include "d88/WindowWalk.h"

namespace d88 {

// The sector numbers R of the first and last sector of every track of a run: after the last,
// the run goes on at the first of the next track.
struct SectorRange {
    int first;
    int last;
};

// A run read: `total` bytes of consecutive sectors of size code `n`, starting at sector
// (c, h, r, n) of `track`, in chunks of 128 << n bytes, following `range`. After the last
// sector of a track the run goes on at the first sector of the next track: head 1, then head 0
// of the next cylinder.
struct RunRequest {
    int track;
    int c;
    int h;
    int r;
    int n;
    int total;
    SectorRange range;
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
    int held = 0;   // bytes delivered, what readRun returns
    RunStop stop = RunStop::kComplete;
    RunPlace stoppedAt = {-1, -1, -1, -1};  // track -1 when complete
    int readError = 0;    // the image's readError() after the run, when stop is kReadError
    int sectorsRead = 0;  // sectors the run took bytes from, or tried to
    RunSector sectors[kMaxRunSectors];  // the first kMaxRunSectors of them

    int sectorsListed() const {
        return sectorsRead < kMaxRunSectors ? sectorsRead : kMaxRunSectors;
    }
};

// Moves (track, c, h, r) on to the sector that a run following `range` takes after it.
void nextInRun(const SectorRange& range, int& track, int& c, int& h, int& r);

// Where it lives: about 100 KB of storage inside (the plan of a readRuns), so static storage or
// d88::allocate (d88/Allocate.h), never a local variable: a thread's stack is 1 MiB on Windows.
class RunReader {
public:
    // Reads the selected disk of `image`, whichever it is at the time of each read.
    explicit RunReader(D88Image& image) : image_(image) {}
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // The image it reads.
    D88Image& image() const { return image_; }

    // Finds in `track` of the selected disk the first stored sector with ID (c, h, r, n) and
    // copies at most `maxLen` of its data bytes to `dest`. Returns the bytes copied; 0 when the
    // track or sector is missing. Fewer than the sector holds when the file's or the disk's
    // end falls inside it.
    int readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen);

    // Reads `run` into `dest` (run.total bytes). Returns the bytes delivered before the first
    // missing or short sector, or run.total; `account`, when given, tells what the run did:
    // every sector it took bytes from (also the one that came up short) and why it stopped.
    int readRun(const RunRequest& run, unsigned char* dest);
    int readRun(const RunRequest& run, unsigned char* dest, RunAccount& account);

    // Reads the `count` runs of `runs` in turn, each into `buffer` (which holds the longest),
    // its account into accounts[i], and calls afterEach(i) while `buffer` holds run i's bytes
    // (it may clear the image's read error; a disk it selects is read without the plan).
    // The runs share one forward pass over the file: each finds its sectors through searches
    // of all their tracks at once, which go on together in whatever window a search reads for
    // the run being read. Every run still delivers, and accounts for, exactly what it would
    // alone, and reads the file only for what it needs itself, so that a read error falls to
    // the run that meets it. Runs that do not fit one pass (kMaxPlannedRuns runs,
    // kMaxRunSectors sectors, a search a track start and size code) are read one by one.
    template <typename AfterEach>
    void readRuns(const RunRequest* runs, int count, unsigned char* buffer, RunAccount* accounts,
                  AfterEach afterEach);
    void readRuns(const RunRequest* runs, int count, unsigned char* buffer,
                  RunAccount* accounts) {
        readRuns(runs, count, buffer, accounts, [](int) {});
    }

private:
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
    // The visitor of a search's walk: finds the first stored record of each pending ID
    // (C, H, R, n); a record of count 0 ends the walk.
    struct SearchVisit {
        SoughtSector* sought;
        int* pending;
        TrackSearch* searches;
        bool operator()(int k, const RecordAt& record) const;
    };

    // Forgets where searches begin once the image's selection has changed.
    void followSelection();
    SoughtSector soughtSector(int track, int c, int h, int r) const;
    // Begins the search of `track` (whose entry is `start`, not 0) for sectors of size code n.
    void beginSearch(int track, std::int32_t start, int n, WalkCursor& cursor,
                     TrackSearch& search) const;
    // Hands how a search's walk ended to the sectors it did not find, and keeps where later
    // searches of the track may begin.
    void finishSearch(const WalkCursor& cursor, TrackSearch& search, SoughtSector* sought,
                      const int* pending);
    // Walks the track of sought[0] once, and finds in it for sought[0] and for every other of
    // the `count` whose track starts at the same place the first stored record with its ID
    // (C, H, R, n), as a lookup of each alone would: a record whose count is 0 ends the search.
    // Marks them searched. Begins where an earlier search of the track for size code n first
    // met a record that could end it, when one has.
    void findSectors(SoughtSector* sought, int count, int n);
    // Plans the runs for one pass; false when they do not fit.
    bool plan(const RunRequest* runs, int count);
    // Searches for planned sector s, walking all the plan's searches together as far as that
    // takes.
    void findPlanned(int s);
    // Copies at most `maxLen` of a found sector's data to `dest`, none beyond the disk's end.
    int copySectorData(const SoughtSector& sector, unsigned char* dest, int maxLen);
    // The run read of `run`, planned run `planned` (or -1 for one alone); `account` may be
    // null.
    int read(const RunRequest& run, int planned, unsigned char* dest, RunAccount* account);
    // Why a run stopped at `sector`, which was not found or came up short of `chunk` bytes.
    RunStop stopAt(const SoughtSector& sector, int chunk) const;
    std::int64_t diskEnd() const {
        return std::int64_t(image_.diskFacts().offset) + image_.diskFacts().size;
    }

    D88Image& image_;
    std::uint64_t selection_ = 0;
    SearchStart searchStart_ = {};

    // The sectors a run read looks for in one go, four tracks of 16; a longer run takes more.
    static constexpr int kRunBatch = 64;
    // The runs of one readRuns, their sectors and the searches for them, one a track start
    // and size code.
    struct PlannedRun {
        int firstSought;
        int soughtCount;
    };
    struct Plan {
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
};

template <typename AfterEach>
void RunReader::readRuns(const RunRequest* runs, int count, unsigned char* buffer,
                         RunAccount* accounts, AfterEach afterEach) {
    const bool planned = plan(runs, count);
    const std::uint64_t plannedFor = image_.selectionCount();
    for (int i = 0; i < count; ++i) {
        followSelection();
        // A plan holds the tracks of the disk selected when it was made.
        const bool stillPlanned = planned && image_.selectionCount() == plannedFor;
        read(runs[i], stillPlanned ? i : -1, buffer, &accounts[i]);
        afterEach(i);
    }
}

}  // namespace d88
