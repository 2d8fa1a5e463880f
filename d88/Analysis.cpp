#include "d88/Analysis.h"

#include <cstring>

namespace d88 {

namespace {

// C, H, R and N in one value, for comparing IDs.
constexpr std::uint32_t packId(const SectorId& id) {
    return (std::uint32_t(id.c) << 24) | (std::uint32_t(id.h) << 16) |
           (std::uint32_t(id.r) << 8) | id.n;
}

// Size codes above this give a nominal length that no 16-bit data size can match.
constexpr int kLargestMatchableSizeCode = 9;

constexpr int kSectorNumberOffset = 2;
const unsigned char kSharedLowBytes[8] = {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
const unsigned char kSharedHighBytes[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
const unsigned char kTroubleBytes[8] = {0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// What all records of a sound track share: C, H, N and the sector count (record bytes 0 to
// 7), the data size (bytes 8 to 15); and status bits other than fine and deleted data, which
// none of them has.
const std::uint64_t kSharedLow = loadWord(kSharedLowBytes);
const std::uint64_t kSharedHigh = loadWord(kSharedHighBytes);
const std::uint64_t kTrouble = loadWord(kTroubleBytes);
static_assert(kSectorCountOffset == 4 && kStatusOffset == 8 && kDataSizeOffset == 14,
              "the masks above follow the record's layout");
static_assert((kStatusFine & 0xE0) == 0 && (kStatusDeletedData & 0xE0) == 0,
              "fine and deleted data are no trouble");

template <int Capacity>
bool addProblem(Problem (&problems)[Capacity], int& count, const Problem& problem) {
    // The capacities hold every problem the checks can find; this only guards them.
    if (count >= Capacity) return false;
    problems[count++] = problem;
    return true;
}

// The sector numbers that a track's records carry, and whether one repeats.
struct SectorNumbers {
    std::uint64_t bits[4] = {};  // a bit for every number carried
    std::uint64_t repeated = 0;  // non-zero when a number was noted twice
    int distinct = 0;            // numbers carried
    int lowest = 256;
    int highest = -1;

    void note(int r) {
        const std::uint64_t bit = std::uint64_t(1) << (r & 63);
        const std::uint64_t seen = bits[r >> 6] & bit;
        repeated |= seen;
        distinct += int(seen == 0);
        bits[r >> 6] |= bit;
        if (r < lowest) lowest = r;
        if (r > highest) highest = r;
    }
    bool carried(int r) const { return (bits[r >> 6] >> (r & 63)) & 1; }
};

// Where a track's bytes within its disk end: at the end of the last record's data (of the
// record itself for a count-0 record), no further than the disk's end, and at the disk's end
// when a record crosses it.
std::int64_t trackReach(const TrackWalk& walk, std::int64_t diskEnd) {
    const bool recordCrossesDiskEnd = walk.end == WalkEnd::kDiskEnd && walk.cutInsideRecord;
    return recordCrossesDiskEnd || walk.stop > diskEnd ? diskEnd : walk.stop;
}

// A record whose sector count is 0 marks a track that holds no sectors: its ID and size are
// zero bytes, not a sector's, and it shows as count-zero alone.
bool isSector(const SectorDetails& record) { return record.sectorCount() != 0; }

// A track's checks: one pass over its records gathers what they show, then the problems are
// added in a fixed order, the track's own before its sectors'.
class TrackChecks {
public:
    TrackChecks(DiskReport& report, TrackReport& track, std::int64_t fileSize)
        : report_(report), track_(track), fileSize_(fileSize) {}

    void run() {
        survey();
        checkEnd();
        checkCounts();
        checkIds();
        if (sectorProblems_) checkSectors();
    }

private:
    void add(const Problem& problem) {
        if (addProblem(report_.trackProblems, report_.trackProblemCount, problem)) {
            ++track_.problemCount;
        }
    }
    const SectorDetails& record(int i) const { return report_.sectors[track_.firstRecord + i]; }
    int kept() const { return track_.recordsKept; }
    std::int64_t diskEnd() const {
        return std::int64_t(report_.facts.offset) + report_.facts.size;
    }

    static bool sizeMismatch(const SectorDetails& r) { return sizeMismatch(r.record); }
    static bool sizeMismatch(const SectorRecord& r) {
        return r.id().n > kLargestMatchableSizeCode || r.dataSize() != (128 << r.id().n);
    }
    // The first record of a sound track: a sector of the track's cylinder and head whose
    // data size fits its size code.
    static bool soundFirst(const SectorRecord& r, int cylinder, int head) {
        return r.sectorCount() != 0 && r.id().c == cylinder && r.id().h == head &&
               !sizeMismatch(r);
    }

    // Gathered in locals, then kept: the records read could otherwise be taken to alias the
    // members, which would then be stored at every record.
    void survey() {
        const int cylinder = track_.track >> 1;
        const int head = track_.track & 1;
        int kept = this->kept();
        const SectorDetails* records = report_.sectors + track_.firstRecord;
        int countDisagrees = -1;
        int sectors = 0;
        int mismatched = 0;
        int firstMismatch = -1;
        SectorNumbers numbers;
        bool sectorProblems = false;
        // A sound track is every record like the first in all but R, and the first as it
        // should be: taken in one pass over the records' bytes, with few branches. Anything
        // else takes the pass below, record by record, which finds the same (bench/README.md
        // says what the quick pass is for).
        if (kept > 0 && soundFirst(records[0].record, cylinder, head)) {
            const std::uint64_t low = loadWord(records[0].record.bytes) & kSharedLow;
            const std::uint64_t high = loadWord(records[0].record.bytes + 8) & kSharedHigh;
            std::uint64_t odd = 0;
            for (int i = 0; i < kept; ++i) {
                const unsigned char* bytes = records[i].record.bytes;
                const std::uint64_t w0 = loadWord(bytes);
                const std::uint64_t w1 = loadWord(bytes + 8);
                odd |= ((w0 & kSharedLow) ^ low) | ((w1 & kSharedHigh) ^ high) | (w1 & kTrouble);
                numbers.note(bytes[kSectorNumberOffset]);
            }
            if (odd == 0) {
                sectors = kept;
                kept = 0;  // the pass below has nothing left to do
            } else {
                numbers = SectorNumbers{};
            }
        }
        for (int i = 0; i < kept; ++i) {
            const SectorDetails& r = records[i];
            if (!isSector(r)) continue;
            ++sectors;
            // The first record's count is the track's: only a later record can disagree.
            if (countDisagrees < 0 && r.sectorCount() != records[0].sectorCount()) {
                countDisagrees = i;
            }
            if (r.id().c != cylinder || r.id().h != head) {
                if (firstMismatch < 0) firstMismatch = i;
                ++mismatched;
            }
            numbers.note(r.id().r);
            ProblemValues status;
            sectorProblems =
                sectorProblems || sizeMismatch(r) || statusProblem(r.id().r, r.status(), status);
        }
        countDisagrees_ = countDisagrees;
        sectors_ = sectors;
        mismatched_ = mismatched;
        firstMismatch_ = firstMismatch;
        numbers_ = numbers;
        sectorProblems_ = sectorProblems;
    }

    // How the walk ended, from every record walked, listed or not: a count-0 record's own
    // problem aside, which needs the record.
    void checkEnd() {
        const TrackWalk& walk = track_.walk;
        const int last = walk.records - 1;
        if (walk.end == WalkEnd::kCountZero && last < kept()) {
            add(problem::CountZero{last, record(last).id().r});
        }
        // The file ends inside the track where the track's bytes within the disk reach past
        // it, which they cannot where the file ends at or after the disk's end; the disk's
        // end crossed as well is past-disk-end besides.
        if (walk.end == WalkEnd::kFileEnd || trackReach(walk, diskEnd()) > fileSize_) {
            using Form = problem::CutShort::Form;
            const bool before = walk.records == 0 && walk.start >= fileSize_;
            add(problem::CutShort{before ? Form::kBeforeTrack : Form::kInsideTrack, fileSize_});
        }
        using Form = problem::PastDiskEnd::Form;
        const std::int32_t size = report_.facts.size;
        // Data cut short leaves no room for a next record, so only the last record walked can
        // have it. The walk stops at the end of its data, which is past the disk's end only
        // then: a count-0 record and a track's start lie before it.
        const bool dataCrosses = walk.stop > diskEnd();
        if (walk.end == WalkEnd::kDiskEnd && walk.records == 0) {
            add(problem::PastDiskEnd{Form::kNoRecordFits, 0, 0, 0, size});
        } else if (walk.end == WalkEnd::kDiskEnd && walk.cutInsideRecord) {
            add(problem::PastDiskEnd{Form::kRecordCrosses, 0, 0, 0, size});
        } else if (dataCrosses && last < kept()) {
            add(problem::PastDiskEnd{Form::kDataCrosses, record(last).id().r, last,
                                     walk.stop - diskEnd(), size});
        } else if (dataCrosses) {
            add(problem::PastDiskEnd{Form::kUnlistedDataCrosses, 0, last, walk.stop - diskEnd(),
                                     size});
        }
    }

    void checkCounts() {
        if (kept() == 0) return;
        using Form = problem::CountMismatch::Form;
        const int count = record(0).sectorCount();
        if (countDisagrees_ >= 0) {
            const SectorDetails& r = record(countDisagrees_);
            add(problem::CountMismatch{Form::kRecordDisagrees, r.id().r, r.sectorCount(), 0,
                                       count});
        }
        const WalkEnd end = track_.walk.end;
        if ((end == WalkEnd::kDiskEnd || end == WalkEnd::kFileEnd) &&
            track_.walk.records < count) {
            add(problem::CountMismatch{
                end == WalkEnd::kDiskEnd ? Form::kFewerBeforeDiskEnd : Form::kFewerBeforeFileEnd,
                0, 0, track_.walk.records, count});
        }
    }

    void checkIds() {
        // Only a sector number that repeats can be a duplicate ID.
        if (numbers_.repeated != 0) checkDuplicates();
        if (mismatched_ > 0) {
            add(problem::IdMismatch{track_.track, mismatched_, sectors_,
                                    record(firstMismatch_).id()});
        }
        // Every number from the lowest to the highest is there when there are as many
        // distinct ones as that span holds.
        if (numbers_.distinct == numbers_.highest - numbers_.lowest + 1) return;
        for (int r = numbers_.lowest; r <= numbers_.highest; ++r) {
            if (numbers_.carried(r)) continue;
            int last = r;
            while (last + 1 <= numbers_.highest && !numbers_.carried(last + 1)) ++last;
            add(problem::MissingSector{r, last});
            r = last;
        }
    }

    // Each ID that more than one record carries, once, with how many carry it.
    void checkDuplicates() {
        bool counted[kMaxTrackSectors] = {};
        for (int i = 0; i < kept(); ++i) {
            if (counted[i] || !isSector(record(i))) continue;
            int carriers = 1;
            for (int j = i + 1; j < kept(); ++j) {
                if (!counted[j] && isSector(record(j)) &&
                    packId(record(j).id()) == packId(record(i).id())) {
                    counted[j] = true;
                    ++carriers;
                }
            }
            if (carriers > 1) add(problem::DuplicateId{record(i).id(), carriers});
        }
    }

    void checkSectors() {
        for (int i = 0; i < kept(); ++i) {
            const SectorDetails& r = record(i);
            if (!isSector(r)) continue;
            if (sizeMismatch(r)) add(Problem(problem::SizeMismatch{r.id().r, r.dataSize(), r.id().n}, i));
            Problem status;
            if (statusProblem(r.id().r, r.status(), status.values)) {
                status.record = i;
                add(status);
            }
        }
    }

    DiskReport& report_;
    TrackReport& track_;
    const std::int64_t fileSize_;

    // What the survey found.
    int countDisagrees_ = -1;   // the first record whose count is not the first record's
    int sectors_ = 0;
    int mismatched_ = 0;
    int firstMismatch_ = -1;
    SectorNumbers numbers_;
    bool sectorProblems_ = false;
};

void analyzeTracks(D88Image& image, DiskReport& report) {
    // Every distinct track start is walked once, into room of its own, all in one pass over
    // the disk. Entries mostly grow from track to track, and one beyond `furthest`, the
    // largest so far, is new.
    int walkOf[kTrackCount];  // each present track's walk
    int walked[kTrackCount];  // the first track of each walk
    int walkCount = 0;
    std::int32_t furthest = 0;
    for (int t = 0; t < kTrackCount; ++t) {
        if (image.trackEntryKind(t) != TrackEntry::kPresent) continue;
        const std::int32_t entry = image.trackEntry(t);
        int w = 0;
        if (entry <= furthest) {
            while (w < walkCount && image.trackEntry(walked[w]) != entry) ++w;
        } else {
            furthest = entry;
            w = walkCount;
        }
        if (w == walkCount) walked[walkCount++] = t;
        walkOf[t] = w;
    }
    TrackWalk walks[kTrackCount];
    int firstRecords[kTrackCount];
    image.walkTracksRecords(walked, walkCount, report.sectors, kMaxTrackSectors, walks,
                            firstRecords);

    for (int t = 0; t < kTrackCount; ++t) {
        if (image.trackEntryKind(t) != TrackEntry::kPresent) continue;
        TrackReport& track = report.tracks[report.trackCount++];
        track.track = t;
        track.walk = walks[walkOf[t]];
        track.firstRecord = firstRecords[walkOf[t]];
        // The disk's listing keeps kMaxDiskSectors records, in track order.
        int room = kMaxDiskSectors - report.recordsKept;
        if (room > kMaxTrackSectors) room = kMaxTrackSectors;
        track.recordsKept = track.walk.records < room ? track.walk.records : room;
        report.recordsKept += track.recordsKept;
        track.listingFull = track.walk.records > track.recordsKept;
        track.firstProblem = report.trackProblemCount;
        track.problemCount = 0;
        TrackChecks(report, track, image.fileSize()).run();
    }
}

void checkEntries(const D88Image& image, DiskReport& report) {
    for (int t = 0; t < report.facts.trackTableSize; ++t) {
        const TrackEntry kind = image.trackEntryKind(t);
        const std::int32_t entry = image.trackEntry(t);
        if (kind == TrackEntry::kInHeader) {
            addProblem(report.problems, report.problemCount, problem::EntryInHeader{t, entry});
        } else if (kind == TrackEntry::kPastDiskEnd) {
            addProblem(report.problems, report.problemCount,
                       problem::EntryPastDiskEnd{t, std::uint32_t(entry), report.facts.size});
        }
    }
}

// Where a track's bytes end: bytes past the file's end are no track's, so a walk the file's
// end stopped reaches as far as it read, the file's end, and data that runs past it no
// further.
std::int64_t trackEnd(const TrackWalk& walk, std::int64_t diskEnd, std::int64_t fileSize) {
    const std::int64_t reach = trackReach(walk, diskEnd);
    return walk.end == WalkEnd::kFileEnd || reach > fileSize ? fileSize : reach;
}

// Puts the `count` walks, each start(i), in order of where they start into `order`.
template <typename Start>
void orderByStart(int count, Start start, int* order) {
    for (int i = 0; i < count; ++i) {
        int at = i;
        while (at > 0 && start(order[at - 1]) > start(i)) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
}

// Tracks in order of where they start; each must end before the next one starts.
void checkOverlaps(DiskReport& report, std::int64_t fileSize) {
    const std::int64_t diskEnd = std::int64_t(report.facts.offset) + report.facts.size;
    int order[kTrackCount];
    std::int64_t ends[kTrackCount];
    for (int i = 0; i < report.trackCount; ++i) {
        ends[i] = trackEnd(report.tracks[i].walk, diskEnd, fileSize);
    }
    orderByStart(report.trackCount, [&report](int i) { return report.tracks[i].walk.start; },
                 order);
    for (int i = 0; i + 1 < report.trackCount; ++i) {
        const TrackReport& track = report.tracks[order[i]];
        const TrackReport& next = report.tracks[order[i + 1]];
        const std::int64_t overlap = ends[order[i]] - next.walk.start;
        if (overlap > 0 || track.walk.start == next.walk.start) {
            addProblem(report.problems, report.problemCount,
                       problem::TracksOverlap{track.track, next.track, overlap > 0 ? overlap : 0});
        }
    }
}

// How far past where a disk was expected a sound header is looked for.
constexpr int kShiftedHeaderReach = 4096;

// The lowest file offset from expected + 1 to expected + kShiftedHeaderReach, and no further
// than a disk can start, at which a sound header lies whole within the file; -1 if there is
// none.
std::int64_t findShiftedHeader(D88Image& image, std::int64_t expected) {
    unsigned char bytes[kShiftedHeaderReach + kDiskHeaderSize - 1];
    const std::int64_t from = expected + 1;
    const std::int64_t left = image.fileSize() - from;
    if (left < kDiskHeaderSize || from > kMaxDiskOffset) return -1;
    const int wanted = left < std::int64_t(sizeof bytes) ? int(left) : int(sizeof bytes);
    const int got = image.readFileBytes(from, bytes, wanted);
    const std::int64_t lastStart = kMaxDiskOffset - from;
    DiskHeader header;
    for (int at = 0; at + kDiskHeaderSize <= got && at <= lastStart; ++at) {
        std::memcpy(header.bytes, bytes + at, kDiskHeaderSize);
        if (lookOfHeader(header, image.fileSize() - (from + at)) == HeaderLook::kSound) {
            return from + at;
        }
    }
    return -1;
}

}  // namespace

HeaderLook lookOfHeader(const DiskHeader& header, std::int64_t room) {
    const std::int32_t size = header.diskSize();
    const int entries = header.trackTableSize();
    // The first track starts right after the table in use.
    const std::uint32_t firstTrack = std::uint32_t(
        entries == kShortTrackCount ? kShortTableEnd : kDiskHeaderSize);
    bool sound = size >= kDiskHeaderSize && size <= room;
    for (int t = 0; sound && t < entries; ++t) {
        const std::uint32_t entry = std::uint32_t(header.trackOffset(t));
        sound = entry == 0 || (entry >= firstTrack && entry <= std::uint32_t(size));
    }
    if (sound) return HeaderLook::kSound;
    // Entries that no table of any D88 disk holds: inside the header before the earliest
    // place a track can start, or beyond 2 GiB.
    int impossible = 0;
    for (int t = 0; t < kTrackCount; ++t) {
        const std::int32_t entry = header.trackOffset(t);
        if (entry != 0 && entry < kShortTableEnd) ++impossible;
    }
    return 4 * impossible > kTrackCount ? HeaderLook::kNotDiskHeader : HeaderLook::kFlawed;
}

bool statusProblem(int r, int status, ProblemValues& values) {
    const problem::MarkedStatus marked{r, status};
    switch (statusKind(status)) {
        case SectorStatus::kFine:
        case SectorStatus::kDeletedData: return false;
        case SectorStatus::kIdCrcError: values = problem::IdCrcError{marked}; return true;
        case SectorStatus::kDataCrcError: values = problem::DataCrcError{marked}; return true;
        case SectorStatus::kNoAddressMark: values = problem::NoAddressMark{marked}; return true;
        case SectorStatus::kNoDataMark: values = problem::NoDataMark{marked}; return true;
        case SectorStatus::kUnknown: break;
    }
    values = problem::UnknownStatus{marked};
    return true;
}

void analyzeFile(D88Image& image, FileReport& report) {
    report.fileSize = image.fileSize();
    report.problemCount = 0;
    // The scan ends at a disk whose size is below the header: no disk follows it.
    report.diskCount = image.diskCount();
    if (report.diskCount == 0) return;
    const int last = report.diskCount - 1;
    const std::int64_t start = image.diskOffset(last);
    const std::int32_t size = image.scannedDiskSize(last);
    const std::int64_t end = start + size;
    // After a size below the header the scan's offsets mean nothing: no bytes trail it.
    if (size >= kDiskHeaderSize) {
        if (report.diskCount == kMaxDisks && end + kDiskHeaderSize <= report.fileSize) {
            addProblem(report.problems, report.problemCount, problem::MoreDisks{end});
        } else if (end < report.fileSize) {
            addProblem(report.problems, report.problemCount,
                       problem::TrailingBytes{report.fileSize - end, end});
        }
    }
    // Only the last disk shown can be one that no sound header starts: the scan ends past
    // the file's end, and no disk after a size below the header is shown.
    if (size < kDiskHeaderSize || end > report.fileSize) {
        const std::int64_t found = findShiftedHeader(image, start);
        if (found >= 0) {
            addProblem(report.problems, report.problemCount,
                       problem::MisalignedDisk{found, found - start, last});
        }
    }
}

void outlineDisks(D88Image& image, const FileReport& file, DiskOutline (&outlines)[kMaxDisks]) {
    for (int k = 0; k < file.diskCount; ++k) {
        DiskOutline& outline = outlines[k];
        outline = DiskOutline{};
        if (!image.selectDisk(k)) continue;
        outline.readable = true;
        outline.trackTableSize = image.diskFacts().trackTableSize;
        for (int t = 0; t < outline.trackTableSize; ++t) {
            if (image.trackEntryKind(t) == TrackEntry::kPresent) ++outline.presentTracks;
        }
    }
}

void findOverlappingTracks(D88Image& image, bool (&overlapping)[kTrackCount],
                           bool sameStartShares) {
    // Each distinct start walked once, all in one pass, keeping no record.
    int walkOf[kTrackCount];
    int walked[kTrackCount];
    int sharers[kTrackCount] = {};
    int walkCount = 0;
    for (int t = 0; t < kTrackCount; ++t) {
        overlapping[t] = false;
        if (image.trackEntryKind(t) != TrackEntry::kPresent) continue;
        int w = 0;
        while (w < walkCount && image.trackEntry(walked[w]) != image.trackEntry(t)) ++w;
        if (w == walkCount) walked[walkCount++] = t;
        walkOf[t] = w;
        ++sharers[w];
    }
    TrackWalk walks[kTrackCount];
    int firstRecords[kTrackCount];
    SectorDetails none[1];
    image.walkTracksRecords(walked, walkCount, none, 0, walks, firstRecords);

    const DiskFacts& facts = image.diskFacts();
    const std::int64_t diskEnd = std::int64_t(facts.offset) + facts.size;
    int order[kTrackCount];
    orderByStart(walkCount, [&walks](int i) { return walks[i].start; }, order);
    // A walk overlaps when it starts before an earlier one has ended, or ends after the next
    // one has started: with the furthest end so far, any two, not only neighbours.
    bool walkOverlaps[kTrackCount] = {};
    std::int64_t furthestEnd = -1;
    for (int i = 0; i < walkCount; ++i) {
        const TrackWalk& walk = walks[order[i]];
        const std::int64_t end = trackEnd(walk, diskEnd, image.fileSize());
        if (walk.start < furthestEnd) walkOverlaps[order[i]] = true;
        if (i + 1 < walkCount && end > walks[order[i + 1]].start) walkOverlaps[order[i]] = true;
        if (end > furthestEnd) furthestEnd = end;
    }
    for (int t = 0; t < kTrackCount; ++t) {
        if (image.trackEntryKind(t) != TrackEntry::kPresent) continue;
        overlapping[t] = walkOverlaps[walkOf[t]] || (sameStartShares && sharers[walkOf[t]] > 1);
    }
}

bool analyzeDisk(D88Image& image, int k, DiskReport& report) {
    report.index = k;
    report.problemCount = 0;
    report.trackCount = 0;
    report.recordsKept = 0;
    report.trackProblemCount = 0;
    if (!image.selectDisk(k)) return false;
    report.facts = image.diskFacts();

    if (report.facts.size < kDiskHeaderSize) {
        // The disk ends inside its own header: no track can be read, and no entry says more.
        addProblem(report.problems, report.problemCount,
                   problem::SizeBelowHeader{report.facts.size});
        return true;
    }
    const std::int64_t end = std::int64_t(report.facts.offset) + report.facts.size;
    if (end > image.fileSize()) {
        addProblem(report.problems, report.problemCount,
                   problem::PastFileEnd{end - image.fileSize(), image.fileSize()});
    }
    checkEntries(image, report);
    analyzeTracks(image, report);
    checkOverlaps(report, image.fileSize());
    return true;
}

}  // namespace d88
