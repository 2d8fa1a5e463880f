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
    fileSource_.close();
    diskCount_ = 0;
    fileSize_ = 0;
    // A later open must not read its file through this file's track table.
    forgetSelection();
    return true;
}

void D88Image::forgetSelection() {
    selection_ = Selection{};
    searchStart_ = SearchStart{};
    plan_.runCount = 0;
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

void D88Image::setSectorRange(int first, int last) {
    firstSector_ = first;
    lastSector_ = last;
    // The plan's sectors follow the range it was made with.
    plan_.runCount = 0;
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

D88Image::WalkCursor D88Image::cursorOf(int track) const {
    WalkCursor cursor = {};
    if (trackEntryKind(track) != TrackEntry::kPresent) {
        cursor.ended = true;
        cursor.result = {WalkEnd::kNoTrack, 0, false, false};
        return cursor;
    }
    cursor.at = {0, diskStart() + trackOffsets_[track], 0};
    return cursor;
}

template <typename Visit, typename Done>
bool D88Image::walkTogether(WalkCursor* cursors, int count, int target, Visit visit, Done done) {
    const std::int64_t end = diskEnd();
    // The walks still going, in a list that shrinks as they end.
    int going[kTrackCount];
    int goingCount = 0;
    for (int k = 0; k < count && goingCount < kTrackCount; ++k) {
        if (!cursors[k].ended) going[goingCount++] = k;
    }
    for (;;) {
        // Every record that the window holds, walk by walk; nothing reads the file meanwhile.
        const ImageStream::View window = stream_.view();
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
                // One comparison a step finds both ends; on interleaved-64 of bench/budget.sh
                // (10.5 million records) the walk took 13% fewer instructions than with one
                // for each end.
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
        const std::int64_t failures = stream_.readFailures();
        const int got = stream_.hold(position, kSectorRecordSize,
                                     alone ? kSectorRecordSize : ImageStream::kWindowSize);
        if (stream_.readFailures() != failures) return false;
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
void D88Image::walkToTheEnd(WalkCursor* cursors, int count, Visit visit) {
    if (walkTogether(cursors, count, -1, visit, [] { return false; })) return;
    // A walk that met a read error ends where it stood, as at the file's end.
    for (int k = 0; k < count; ++k) {
        if (cursors[k].ended) continue;
        cursors[k].ended = true;
        cursors[k].result = {WalkEnd::kFileEnd, cursors[k].at.position, false, false};
    }
}

D88Image::SoughtSector D88Image::soughtSector(int track, int c, int h, int r) const {
    SoughtSector sector = {};
    sector.track = track;
    sector.c = c;
    sector.h = h;
    sector.r = r;
    sector.start = trackEntryKind(track) == TrackEntry::kPresent ? trackOffsets_[track] : 0;
    // A sector of no track is found nowhere: its search is over before it begins.
    sector.searched = sector.start == 0;
    return sector;
}

void D88Image::beginSearch(int track, std::int32_t start, int n, WalkCursor& cursor,
                           TrackSearch& search) const {
    // An earlier search of this track for size code n has shown where such a search begins.
    search.n = n;
    search.known = searchStart_.start == start && searchStart_.n == n;
    search.finished = false;
    cursor = cursorOf(track);
    if (search.known && searchStart_.noSuchRecord) {
        cursor.ended = true;
        cursor.result = {searchStart_.end, 0, false, false};
        search.beginning = searchStart_;
        return;
    }
    if (search.known) cursor.at = searchStart_.point;
    search.beginning = {start, n, true, WalkEnd::kNoTrack, cursor.at};
}

bool D88Image::SearchVisit::operator()(int k, const RecordAt& record) const {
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

void D88Image::finishSearch(const WalkCursor& cursor, TrackSearch& search, SoughtSector* sought,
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

void D88Image::findSectors(SoughtSector* sought, int count, int n) {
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
    if (!cursor.ended) walkToTheEnd(&cursor, 1, SearchVisit{sought, pending, &search});
    finishSearch(cursor, search, sought, pending);
}

bool D88Image::planRuns(const RunRequest* runs, int count) {
    plan_.runCount = 0;
    plan_.soughtCount = 0;
    plan_.searchCount = 0;
    if (!selection_.selected || count < 0 || count > kMaxPlannedRuns) return false;
    const auto refuse = [this] {
        plan_.runCount = 0;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const RunRequest& run = runs[i];
        PlannedRun& planned = plan_.runs[i];
        planned = {run, plan_.soughtCount, 0};
        if (run.total <= 0 || run.n < 0 || run.n > kMaxSizeCode) continue;
        int track = run.track;
        int c = run.c;
        int h = run.h;
        int r = run.r;
        for (std::int64_t at = 0; at < run.total; at += 128 << run.n) {
            if (plan_.soughtCount == kMaxRunSectors) return refuse();
            SoughtSector& sector = plan_.sought[plan_.soughtCount++];
            sector = soughtSector(track, c, h, r);
            ++planned.soughtCount;
            // As in readRun: the run ends at a sector beyond the table or a byte's range.
            if (track < 0 || track >= kTrackCount || c < 0 || c > 0xFF || h < 0 || h > 0xFF ||
                r < 0 || r > 0xFF) {
                break;
            }
            nextInRun(track, c, h, r);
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
                if (k == kTrackCount) return refuse();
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
    plan_.runCount = count;
    return true;
}

int D88Image::plannedRun(int track, int c, int h, int r, int n, int total) const {
    for (int i = 0; i < plan_.runCount; ++i) {
        const RunRequest& run = plan_.runs[i].request;
        if (run.track == track && run.c == c && run.h == h && run.r == r && run.n == n &&
            run.total == total) {
            return i;
        }
    }
    return -1;
}

void D88Image::findPlanned(int s) {
    SoughtSector& sector = plan_.sought[s];
    if (sector.searched) return;
    const int k = sector.search;
    WalkCursor& cursor = plan_.cursors[k];
    if (!cursor.ended) {
        walkTogether(plan_.cursors, plan_.searchCount, k,
                     SearchVisit{plan_.sought, plan_.pending, plan_.searches},
                     [&sector] { return sector.found; });
    }
    // A read that failed leaves the sector to be looked for again.
    if (cursor.ended) finishSearch(cursor, plan_.searches[k], plan_.sought, plan_.pending);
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

RunStop D88Image::stopAt(const SoughtSector& sector, int chunk) const {
    const bool inTable = sector.track >= 0 && sector.track < selection_.facts.trackTableSize;
    if (!selection_.selected || !inTable) return RunStop::kNoDisk;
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

int D88Image::readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total) {
    return readRun(track, c, h, r, n, dest, total, nullptr);
}

int D88Image::readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total,
                          RunAccount& account) {
    return readRun(track, c, h, r, n, dest, total, &account);
}

int D88Image::readRun(int track, int c, int h, int r, int n, unsigned char* dest, int total,
                      RunAccount* account) {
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
        if (readError() != 0) {
            account->stop = RunStop::kReadError;
            account->readError = readError();
        }
        return done;
    };
    if (total <= 0) return stopped(RunStop::kComplete, RunPlace{-1, -1, -1, -1}, 0);
    // No record's size code is beyond a byte; one beyond kMaxSizeCode has no chunk size.
    if (n < 0 || n > kMaxSizeCode) {
        return stopped(selection_.selected ? RunStop::kSectorMissing : RunStop::kNoDisk,
                       RunPlace{track, c, h, r}, 0);
    }
    const int sectorSize = 128 << n;
    // A planned run finds its sectors through the plan's searches, which go on together.
    const int planned = plannedRun(track, c, h, r, n, total);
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
            // No track beyond the table and no record with a number beyond a byte: the run
            // ends at this sector, and the numbers after it would only grow.
            if (track < 0 || track >= kTrackCount || c < 0 || c > 0xFF || h < 0 || h > 0xFF ||
                r < 0 || r > 0xFF) {
                break;
            }
            nextInRun(track, c, h, r);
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

int D88Image::listSectorIds(int track, unsigned char* out, int len) {
    constexpr int kEntrySize = 4;
    if (len < kEntrySize) return 0;
    int written = 0;
    // Unlike readSector, a sector count of 0 does not end the listing.
    WalkCursor cursor = cursorOf(track);
    walkToTheEnd(&cursor, 1, [&](int, const RecordAt& record) {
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
    // another, as the tracks of most disks do, lie side by side, and the records of a disk
    // stay in few cache lines: with a track's whole room each, d88info --json on the 64 disks
    // of bench/budget.sh took 3 to 5% longer, on the row whose target is the tightest. Walks
    // that go on together take their whole room each.
    int top = 0;
    int last = -1;
    // A walk's cursor counts its records and tells where the last one's data ends, so the
    // visitor only writes those that fit.
    walkToTheEnd(cursors, count, [&](int k, const RecordAt& record) {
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
