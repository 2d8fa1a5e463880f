#include "d88/RunReader.h"

#include <cstdint>

namespace d88 {

namespace {

// Largest size code whose nominal length 128 << n still fits an int.
constexpr int kMaxSizeCode = 23;

// No track beyond the table and no record with a number beyond a byte: a run ends at such a
// sector, and the numbers after it would only grow.
bool endsTheRun(int track, int c, int h, int r) {
    return track < 0 || track >= kTrackCount || c < 0 || c > 0xFF || h < 0 || h > 0xFF ||
           r < 0 || r > 0xFF;
}

}  // namespace

void RunReader::followSelection() {
    if (selection_ == image_.selectionCount()) return;
    selection_ = image_.selectionCount();
    searchStart_ = SearchStart{};
}

RunReader::SoughtSector RunReader::soughtSector(int track, int c, int h, int r) const {
    SoughtSector sector = {};
    sector.track = track;
    sector.c = c;
    sector.h = h;
    sector.r = r;
    const bool present = image_.trackEntryKind(track) == TrackEntry::kPresent;
    sector.start = present ? image_.trackEntry(track) : 0;
    // A sector of no track is found nowhere: its search is over before it begins.
    sector.searched = sector.start == 0;
    return sector;
}

void RunReader::beginSearch(int track, std::int32_t start, int n, WalkCursor& cursor,
                           TrackSearch& search) const {
    // An earlier search of this track for size code n has shown where such a search begins.
    search.n = n;
    search.known = searchStart_.start == start && searchStart_.n == n;
    search.finished = false;
    cursor = image_.cursorOf(track);
    if (search.known && searchStart_.noSuchRecord) {
        cursor.ended = true;
        cursor.result = {searchStart_.end, 0, false, false};
        search.beginning = searchStart_;
        return;
    }
    if (search.known) cursor.at = searchStart_.point;
    search.beginning = {start, n, true, WalkEnd::kNoTrack, cursor.at};
}

bool RunReader::SearchVisit::operator()(int k, const RecordAt& record) const {
    TrackSearch& search = searches[k];
    const SectorId id = record.id();
    // Until a record of size code n or of count 0, no record can end the search.
    if (search.beginning.noSuchRecord && (record.sectorCount == 0 || id.n == search.n)) {
        search.beginning.noSuchRecord = false;
        search.beginning.point = record.before;
    }
    if (record.sectorCount == 0) return false;
    // Every sector sought has size code n: a record of another is passed at once.
    if (id.n != search.n) return true;
    int* left = pending + search.first;
    for (int j = 0; j < search.left;) {
        SoughtSector& sector = sought[left[j]];
        if (!id.matches(sector.c, sector.h, sector.r, search.n)) {
            ++j;
            continue;
        }
        // The first stored match is the one: the sector is looked for no further.
        sector.found = true;
        sector.searched = true;
        record.copyTo(sector.record);
        sector.dataOffset = record.dataOffset;
        sector.position = record.before.index;
        left[j] = left[--search.left];
    }
    return search.left > 0;
}

void RunReader::finishSearch(const WalkCursor& cursor, TrackSearch& search, SoughtSector* sought,
                            const int* pending) {
    if (search.finished) return;
    search.finished = true;
    // A record of count 0 stops the walk in the visitor: the track ends there.
    const WalkEnd end = cursor.result.stoppedByVisitor ? WalkEnd::kCountZero : cursor.result.end;
    for (int j = 0; j < search.left; ++j) {
        SoughtSector& sector = sought[pending[search.first + j]];
        sector.searched = true;
        sector.searchEnd = end;
    }
    // A walk that the file's end stopped may have met a read error, which a later walk tries
    // again.
    const bool ended = cursor.result.end == WalkEnd::kLastRecord ||
                       cursor.result.end == WalkEnd::kDiskEnd;
    search.beginning.end = cursor.result.end;
    if (!search.known && (!search.beginning.noSuchRecord || ended)) searchStart_ = search.beginning;
}

void RunReader::findSectors(SoughtSector* sought, int count, int n) {
    if (sought[0].searched) return;
    // Tracks whose entries are the same are the same records walked from the same place, so
    // one walk answers for all of them.
    int pending[kRunBatch];
    TrackSearch search = {};
    for (int i = 0; i < count && search.left < kRunBatch; ++i) {
        if (sought[i].searched || sought[i].start != sought[0].start) continue;
        pending[search.left++] = i;
    }
    WalkCursor cursor;
    beginSearch(sought[0].track, sought[0].start, n, cursor, search);
    if (!cursor.ended) {
        image_.windowWalk().walkToTheEnd(&cursor, 1, SearchVisit{sought, pending, &search});
    }
    finishSearch(cursor, search, sought, pending);
}

bool RunReader::plan(const RunRequest* runs, int count) {
    followSelection();
    plan_.soughtCount = 0;
    plan_.searchCount = 0;
    if (!image_.diskSelected() || count < 0 || count > kMaxPlannedRuns) return false;
    for (int i = 0; i < count; ++i) {
        const RunRequest& run = runs[i];
        PlannedRun& planned = plan_.runs[i];
        planned = {plan_.soughtCount, 0};
        if (run.total <= 0 || run.n < 0 || run.n > kMaxSizeCode) continue;
        int track = run.track;
        int c = run.c;
        int h = run.h;
        int r = run.r;
        for (std::int64_t at = 0; at < run.total; at += 128 << run.n) {
            if (plan_.soughtCount == kMaxRunSectors) return false;
            SoughtSector& sector = plan_.sought[plan_.soughtCount++];
            sector = soughtSector(track, c, h, r);
            ++planned.soughtCount;
            // As in read(): the run ends at a sector beyond the table or a byte's range.
            if (endsTheRun(track, c, h, r)) break;
            nextInRun(run.range, track, c, h, r);
        }
        // One search a track start and size code, for all the runs' sectors there.
        for (int s = planned.firstSought; s < plan_.soughtCount; ++s) {
            SoughtSector& sector = plan_.sought[s];
            if (sector.searched) continue;
            int k = 0;
            while (k < plan_.searchCount && !(plan_.searches[k].beginning.start == sector.start &&
                                              plan_.searches[k].n == run.n)) {
                ++k;
            }
            if (k == plan_.searchCount) {
                if (k == kTrackCount) return false;
                // Afresh: the plan's storage holds what an earlier plan left, or whatever was
                // there when the reader was made (on the stack, on the heap).
                plan_.searches[k] = TrackSearch{};
                beginSearch(sector.track, sector.start, run.n, plan_.cursors[k], plan_.searches[k]);
                ++plan_.searchCount;
            }
            sector.search = k;
            ++plan_.searches[k].left;
        }
    }
    // Each search's pending sectors side by side.
    int first = 0;
    for (int k = 0; k < plan_.searchCount; ++k) {
        plan_.searches[k].first = first;
        first += plan_.searches[k].left;
        plan_.searches[k].left = 0;
    }
    for (int s = 0; s < plan_.soughtCount; ++s) {
        const SoughtSector& sector = plan_.sought[s];
        if (sector.searched) continue;
        TrackSearch& search = plan_.searches[sector.search];
        plan_.pending[search.first + search.left++] = s;
    }
    return true;
}

void RunReader::findPlanned(int s) {
    SoughtSector& sector = plan_.sought[s];
    if (sector.searched) return;
    const int k = sector.search;
    WalkCursor& cursor = plan_.cursors[k];
    if (!cursor.ended) {
        image_.windowWalk().walkTogether(plan_.cursors, plan_.searchCount, k,
                     SearchVisit{plan_.sought, plan_.pending, plan_.searches},
                     [&sector] { return sector.found; });
    }
    // A read that failed leaves the sector to be looked for again.
    if (cursor.ended) finishSearch(cursor, plan_.searches[k], plan_.sought, plan_.pending);
}

int RunReader::copySectorData(const SoughtSector& sector, unsigned char* dest, int maxLen) {
    // Data is delivered only up to the disk's end.
    const int dataSize = sector.record.dataSize();
    std::int64_t len = dataSize < maxLen ? dataSize : maxLen;
    if (len > diskEnd() - sector.dataOffset) len = diskEnd() - sector.dataOffset;
    return image_.readFileBytes(sector.dataOffset, dest, int(len));
}

int RunReader::readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) {
    followSelection();
    if (maxLen < 0) return 0;
    SoughtSector sector = soughtSector(track, c, h, r);
    findSectors(&sector, 1, n);
    return sector.found ? copySectorData(sector, dest, maxLen) : 0;
}

void nextInRun(const SectorRange& range, int& track, int& c, int& h, int& r) {
    if (r == range.last) {
        ++track;
        if (h == 0) {
            h = 1;
        } else {
            h = 0;
            ++c;
        }
        r = range.first;
    } else {
        ++r;
    }
}

RunStop RunReader::stopAt(const SoughtSector& sector, int chunk) const {
    const bool inTable = sector.track >= 0 && sector.track < image_.diskFacts().trackTableSize;
    if (!image_.diskSelected() || !inTable) return RunStop::kNoDisk;
    if (!sector.found) {
        switch (sector.searchEnd) {
            case WalkEnd::kDiskEnd: return RunStop::kDiskEnd;
            case WalkEnd::kFileEnd: return RunStop::kFileEnd;
            default: return RunStop::kSectorMissing;
        }
    }
    if (sector.record.dataSize() < chunk) return RunStop::kSectorShort;
    if (diskEnd() - sector.dataOffset < chunk) return RunStop::kDiskEnd;
    return RunStop::kFileEnd;
}

int RunReader::readRun(const RunRequest& run, unsigned char* dest) {
    followSelection();
    return read(run, -1, dest, nullptr);
}

int RunReader::readRun(const RunRequest& run, unsigned char* dest, RunAccount& account) {
    followSelection();
    return read(run, -1, dest, &account);
}

int RunReader::read(const RunRequest& run, int planned, unsigned char* dest,
                    RunAccount* account) {
    int track = run.track;
    int c = run.c;
    int h = run.h;
    int r = run.r;
    const int n = run.n;
    const int total = run.total;
    if (account != nullptr) {
        account->asked = total;
        account->sectorsRead = 0;
    }
    const auto stopped = [&](RunStop why, const RunPlace& where, int done) {
        if (account == nullptr) return done;
        account->held = done;
        account->stop = why;
        account->stoppedAt = where;
        account->readError = 0;
        // Whatever else stopped the run, a read that failed makes its bytes untrusted.
        if (image_.readError() != 0) {
            account->stop = RunStop::kReadError;
            account->readError = image_.readError();
        }
        return done;
    };
    if (total <= 0) return stopped(RunStop::kComplete, RunPlace{-1, -1, -1, -1}, 0);
    // No record's size code is beyond a byte; one beyond kMaxSizeCode has no chunk size.
    if (n < 0 || n > kMaxSizeCode) {
        return stopped(image_.diskSelected() ? RunStop::kSectorMissing : RunStop::kNoDisk,
                       RunPlace{track, c, h, r}, 0);
    }
    const int sectorSize = 128 << n;
    // A planned run finds its sectors through the plan's searches, which go on together.
    int done = 0;
    while (done < total) {
        // The next sectors of the run, as far as the batch holds them. Each track is walked
        // once for all it holds of them, when the run reaches its first one: what a run
        // delivers is what a lookup of each sector in turn would, at the cost of one walk.
        SoughtSector batch[kRunBatch];
        SoughtSector* sought = batch;
        int count = 0;
        if (planned >= 0) {
            sought = plan_.sought + plan_.runs[planned].firstSought;
            count = plan_.runs[planned].soughtCount;
        }
        for (std::int64_t at = done; planned < 0 && at < total && count < kRunBatch;
             at += sectorSize) {
            sought[count++] = soughtSector(track, c, h, r);
            if (endsTheRun(track, c, h, r)) break;
            nextInRun(run.range, track, c, h, r);
        }
        for (int i = 0; i < count; ++i) {
            const SoughtSector& sector = sought[i];
            const int chunk = sectorSize < total - done ? sectorSize : total - done;
            if (planned >= 0) {
                findPlanned(plan_.runs[planned].firstSought + i);
            } else if (!sector.searched) {
                findSectors(sought + i, count - i, n);
            }
            const RunPlace place = {sector.track, sector.c, sector.h, sector.r};
            if (!sector.found) return stopped(stopAt(sector, chunk), place, done);
            if (account != nullptr) {
                if (account->sectorsRead < kMaxRunSectors) {
                    account->sectors[account->sectorsRead] =
                        RunSector{sector.track, sector.position, sector.record.id(),
                                  sector.record.status()};
                }
                ++account->sectorsRead;
            }
            if (copySectorData(sector, dest + done, chunk) < chunk) {
                return stopped(stopAt(sector, chunk), place, done);
            }
            done += chunk;
        }
    }
    return stopped(RunStop::kComplete, RunPlace{-1, -1, -1, -1}, done);
}

}  // namespace d88
