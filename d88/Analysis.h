// The problems an image shows, found from what the reader reads: data with stable codes, for
// programs to word as they like. Storage is fixed: one FileReport for the file, and one
// DiskReport that a caller fills disk after disk.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"

namespace d88 {

// Stable codes; kProblemCodes gives the name programs print for each.
enum class ProblemCode : unsigned char {
    // The file.
    kTrailingBytes,
    kMoreDisks,
    kMisalignedDisk,
    // A disk.
    kSizeBelowHeader,
    kPastFileEnd,
    kEntryInHeader,
    kEntryPastDiskEnd,
    kTracksOverlap,
    // A track.
    kCountZero,
    kCountMismatch,
    kCutShort,
    kPastDiskEnd,
    kDuplicateId,
    kIdMismatch,
    kMissingSector,
    // A sector: Problem::record is its position in the track.
    kSizeMismatch,
    kIdCrcError,
    kDataCrcError,
    kNoAddressMark,
    kNoDataMark,
    kUnknownStatus,
};

// What a problem is found in.
enum class ProblemScope : unsigned char { kFile, kDisk, kTrack, kSector };

struct ProblemCodeEntry {
    ProblemCode code;
    const char* name;  // as programs print it
    ProblemScope scope;
};

// Every code, in the order of ProblemCode, with its stable name.
constexpr ProblemCodeEntry kProblemCodes[] = {
    {ProblemCode::kTrailingBytes, "trailing-bytes", ProblemScope::kFile},
    {ProblemCode::kMoreDisks, "more-disks", ProblemScope::kFile},
    {ProblemCode::kMisalignedDisk, "misaligned-disk", ProblemScope::kFile},
    {ProblemCode::kSizeBelowHeader, "size-below-header", ProblemScope::kDisk},
    {ProblemCode::kPastFileEnd, "past-file-end", ProblemScope::kDisk},
    {ProblemCode::kEntryInHeader, "entry-in-header", ProblemScope::kDisk},
    {ProblemCode::kEntryPastDiskEnd, "entry-past-disk-end", ProblemScope::kDisk},
    {ProblemCode::kTracksOverlap, "tracks-overlap", ProblemScope::kDisk},
    {ProblemCode::kCountZero, "count-zero", ProblemScope::kTrack},
    {ProblemCode::kCountMismatch, "count-mismatch", ProblemScope::kTrack},
    {ProblemCode::kCutShort, "cut-short", ProblemScope::kTrack},
    {ProblemCode::kPastDiskEnd, "past-disk-end", ProblemScope::kTrack},
    {ProblemCode::kDuplicateId, "duplicate-id", ProblemScope::kTrack},
    {ProblemCode::kIdMismatch, "id-mismatch", ProblemScope::kTrack},
    {ProblemCode::kMissingSector, "missing-sector", ProblemScope::kTrack},
    {ProblemCode::kSizeMismatch, "size-mismatch", ProblemScope::kSector},
    {ProblemCode::kIdCrcError, "id-crc-error", ProblemScope::kSector},
    {ProblemCode::kDataCrcError, "data-crc-error", ProblemScope::kSector},
    {ProblemCode::kNoAddressMark, "no-address-mark", ProblemScope::kSector},
    {ProblemCode::kNoDataMark, "no-data-mark", ProblemScope::kSector},
    {ProblemCode::kUnknownStatus, "unknown-status", ProblemScope::kSector},
};
constexpr int kProblemCodeCount = int(sizeof kProblemCodes / sizeof kProblemCodes[0]);

constexpr bool problemCodesInOrder() {
    for (int i = 0; i < kProblemCodeCount; ++i) {
        if (int(kProblemCodes[i].code) != i) return false;
    }
    return kProblemCodeCount == int(ProblemCode::kUnknownStatus) + 1;
}
static_assert(problemCodesInOrder(), "kProblemCodes lists every code once, in order");

// "trailing-bytes", "size-below-header", "data-crc-error", ...
constexpr const char* problemCodeName(ProblemCode code) { return kProblemCodes[int(code)].name; }

// The sector problem that a record's status byte stands for; false when it stands for none
// (fine or deleted data).
bool statusProblem(int status, ProblemCode& code);

// The values of each code's problem. Offsets named "file offset" count from the start of the
// file; "disk offset" from the start of the disk image.
namespace problem {

// Bytes after the last disk shown.
struct TrailingBytes {
    static constexpr ProblemCode kCode = ProblemCode::kTrailingBytes;
    std::int64_t bytes;
    std::int64_t fileOffset;  // where they start
};

// A whole header follows the last disk that can be shown.
struct MoreDisks {
    static constexpr ProblemCode kCode = ProblemCode::kMoreDisks;
    std::int64_t fileOffset;  // of that header
};

// A sound disk header lies a few bytes after where a disk that cannot be read was expected.
struct MisalignedDisk {
    static constexpr ProblemCode kCode = ProblemCode::kMisalignedDisk;
    std::int64_t fileOffset;  // of the sound header
    std::int64_t shift;       // bytes after where the disk was expected
    int disk;                 // the disk expected there
};

// The disk-size field is below the header; no track can be read.
struct SizeBelowHeader {
    static constexpr ProblemCode kCode = ProblemCode::kSizeBelowHeader;
    std::int32_t size;
};

struct PastFileEnd {
    static constexpr ProblemCode kCode = ProblemCode::kPastFileEnd;
    std::int64_t bytesBeyond;  // between the file's end and the disk's
    std::int64_t fileSize;
};

struct EntryInHeader {
    static constexpr ProblemCode kCode = ProblemCode::kEntryInHeader;
    int track;
    std::int32_t entry;
};

struct EntryPastDiskEnd {
    static constexpr ProblemCode kCode = ProblemCode::kEntryPastDiskEnd;
    int track;
    std::int64_t entry;  // read as an unsigned offset
    std::int32_t diskSize;
};

// Tracks in order of where they start: `track`'s records run into `next`'s, or both start at
// one offset.
struct TracksOverlap {
    static constexpr ProblemCode kCode = ProblemCode::kTracksOverlap;
    int track;
    int next;
    std::int64_t bytes;  // of overlap; 0 when both start at one offset and neither has extent
};

// The record that ends the track says it holds 0 sectors.
struct CountZero {
    static constexpr ProblemCode kCode = ProblemCode::kCountZero;
    int position;  // of the record in the track
    int r;
};

struct CountMismatch {
    static constexpr ProblemCode kCode = ProblemCode::kCountMismatch;
    enum class Form : unsigned char {
        kRecordDisagrees,     // sector r's record says `count`
        kFewerBeforeDiskEnd,  // only `records` lie before the disk's end
        kFewerBeforeFileEnd,  // only `records` lie before the file's end
    };
    Form form;
    int r;
    int count;
    int records;
    int firstCount;  // the sector count of the track's first record
};

struct CutShort {
    static constexpr ProblemCode kCode = ProblemCode::kCutShort;
    enum class Form : unsigned char {
        kInsideTrack,  // the file ends inside the track
        kBeforeTrack,  // the file ends before the track's first record
    };
    Form form;
    std::int64_t fileEnd;  // the file offset where it ends: the file size
};

struct PastDiskEnd {
    static constexpr ProblemCode kCode = ProblemCode::kPastDiskEnd;
    enum class Form : unsigned char {
        kNoRecordFits,         // no whole record lies before the disk's end
        kRecordCrosses,        // the disk's end falls inside a record
        kDataCrosses,          // sector r's data runs `bytesBeyond` past it
        kUnlistedDataCrosses,  // the data of the record at `position`, not listed, does
    };
    Form form;
    int r;
    int position;  // of the record whose data crosses, in the track
    std::int64_t bytesBeyond;
    std::int32_t diskSize;  // the disk offset of the disk's end
};

// More than one record carries `id`.
struct DuplicateId {
    static constexpr ProblemCode kCode = ProblemCode::kDuplicateId;
    SectorId id;
    int records;
};

// `mismatched` of the track's `records` sectors carry another cylinder or head than the
// track's; `first` is the first of them.
struct IdMismatch {
    static constexpr ProblemCode kCode = ProblemCode::kIdMismatch;
    int mismatched;
    int records;
    SectorId first;
};

// Sector numbers `first` to `last`, between the track's lowest and highest, that no record
// carries.
struct MissingSector {
    static constexpr ProblemCode kCode = ProblemCode::kMissingSector;
    int first;
    int last;
};

struct SizeMismatch {
    static constexpr ProblemCode kCode = ProblemCode::kSizeMismatch;
    int r;
    int dataSize;
    int n;
};

// The status byte of sector r's record, for the codes statusProblem gives.
struct MarkedStatus {
    int r;
    int status;
};

}  // namespace problem

struct Problem {
    ProblemCode code;
    int record;  // for a sector problem its position in the track, else -1
    // The values of the struct in namespace problem that `code` names; one member a code,
    // MarkedStatus for the five status codes.
    union Values {
        Values() = default;
        Values(const problem::TrailingBytes& v) : trailingBytes(v) {}
        Values(const problem::MoreDisks& v) : moreDisks(v) {}
        Values(const problem::MisalignedDisk& v) : misalignedDisk(v) {}
        Values(const problem::SizeBelowHeader& v) : sizeBelowHeader(v) {}
        Values(const problem::PastFileEnd& v) : pastFileEnd(v) {}
        Values(const problem::EntryInHeader& v) : entryInHeader(v) {}
        Values(const problem::EntryPastDiskEnd& v) : entryPastDiskEnd(v) {}
        Values(const problem::TracksOverlap& v) : tracksOverlap(v) {}
        Values(const problem::CountZero& v) : countZero(v) {}
        Values(const problem::CountMismatch& v) : countMismatch(v) {}
        Values(const problem::CutShort& v) : cutShort(v) {}
        Values(const problem::PastDiskEnd& v) : pastDiskEnd(v) {}
        Values(const problem::DuplicateId& v) : duplicateId(v) {}
        Values(const problem::IdMismatch& v) : idMismatch(v) {}
        Values(const problem::MissingSector& v) : missingSector(v) {}
        Values(const problem::SizeMismatch& v) : sizeMismatch(v) {}
        Values(const problem::MarkedStatus& v) : markedStatus(v) {}

        problem::TrailingBytes trailingBytes;
        problem::MoreDisks moreDisks;
        problem::MisalignedDisk misalignedDisk;
        problem::SizeBelowHeader sizeBelowHeader;
        problem::PastFileEnd pastFileEnd;
        problem::EntryInHeader entryInHeader;
        problem::EntryPastDiskEnd entryPastDiskEnd;
        problem::TracksOverlap tracksOverlap;
        problem::CountZero countZero;
        problem::CountMismatch countMismatch;
        problem::CutShort cutShort;
        problem::PastDiskEnd pastDiskEnd;
        problem::DuplicateId duplicateId;
        problem::IdMismatch idMismatch;
        problem::MissingSector missingSector;
        problem::SizeMismatch sizeMismatch;
        problem::MarkedStatus markedStatus;
    } values;

    Problem() = default;
    // The problem that `v`'s struct stands for: its code comes with the values.
    template <typename V>
    Problem(const V& v, int inRecord = -1) : code(V::kCode), record(inRecord), values(v) {}
    // A status problem, of the code statusProblem gives.
    Problem(ProblemCode statusCode, const problem::MarkedStatus& v, int inRecord)
        : code(statusCode), record(inRecord), values(v) {}
};

struct FileReport {
    std::int64_t fileSize;
    int diskCount;  // disks to show: the scan's, up to and including one below header size
    int problemCount;
    Problem problems[2];  // trailing-bytes or more-disks; misaligned-disk
};

// Records kept of one track, and of one disk; a track beyond either shows as listingFull.
constexpr int kMaxTrackSectors = 256;
constexpr int kMaxDiskSectors = 8192;
// Bounds that follow from the checks: per entry one problem, overlaps between neighbours; per
// track a few of its own, and per record kept at most two of its own, half a duplicate and
// one gap in the sector numbers.
constexpr int kMaxDiskProblems = 2 + kTrackCount + kTrackCount;
constexpr int kMaxTrackProblemsTotal = 8 * kTrackCount + 4 * kMaxDiskSectors;

struct TrackReport {
    int track;
    TrackWalk walk;
    int firstRecord;   // into DiskReport::sectors
    int recordsKept;
    int firstProblem;  // into DiskReport::trackProblems: the track's own, then its sectors'
                       // in record order
    int problemCount;
    bool listingFull;  // the walk passed more records than were kept
};

struct DiskReport {
    int index;
    DiskFacts facts;
    int problemCount;
    Problem problems[kMaxDiskProblems];
    int trackCount;  // present tracks, in track order
    TrackReport tracks[kTrackCount];
    int recordsKept;  // of all its tracks, at most kMaxDiskSectors
    // The records of each distinct track start, as the one pass over the disk that walks
    // them all together meets them (kMaxTrackSectors of room each in the worst case); tracks
    // that share a start share them.
    SectorDetails sectors[kTrackCount * kMaxTrackSectors];
    int trackProblemCount;
    Problem trackProblems[kMaxTrackProblemsTotal];

    const SectorDetails* sectorsOf(const TrackReport& track) const {
        return sectors + track.firstRecord;
    }
    const Problem* problemsOf(const TrackReport& track) const {
        return trackProblems + track.firstProblem;
    }
};

// The file's own problems and how many disks to show. The image must be open; the search for
// a misaligned disk reads the file.
void analyzeFile(D88Image& image, FileReport& report);

// Selects disk k and analyzes its header and every present track. False when the header can
// no longer be read (the file shrank since it was opened).
bool analyzeDisk(D88Image& image, int k, DiskReport& report);

}  // namespace d88
