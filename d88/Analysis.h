// The problems an image shows, found from what the reader reads: data with stable codes, for
// programs to word as they like. Storage is fixed: one FileReport for the file, and one
// DiskReport that a caller fills disk after disk.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "d88/D88Image.h"
#include "d88/Limits.h"

namespace d88 {

// What a problem is found in.
enum class ProblemScope : unsigned char { kFile, kDisk, kTrack, kSector };

// The values of each code's problem, its name as programs print it and what it is found in.
// Offsets named "file offset" count from the start of the file; "disk offset" from the start
// of the disk image.
namespace problem {

// Bytes after the last disk shown.
struct TrailingBytes {
    static constexpr const char* kName = "trailing-bytes";
    static constexpr ProblemScope kScope = ProblemScope::kFile;
    std::int64_t bytes;
    std::int64_t fileOffset;  // where they start
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("bytes", bytes);
        values("fileOffset", fileOffset);
    }
};

// A whole header follows the last disk that can be shown.
struct MoreDisks {
    static constexpr const char* kName = "more-disks";
    static constexpr ProblemScope kScope = ProblemScope::kFile;
    std::int64_t fileOffset;  // of that header
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("fileOffset", fileOffset);
    }
};

// A sound disk header lies a few bytes after where a disk that cannot be read was expected.
struct MisalignedDisk {
    static constexpr const char* kName = "misaligned-disk";
    static constexpr ProblemScope kScope = ProblemScope::kFile;
    std::int64_t fileOffset;  // of the sound header
    std::int64_t shift;       // bytes after where the disk was expected
    int disk;                 // the disk expected there
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("fileOffset", fileOffset);
        values("shift", shift);
        values("disk", disk);
    }
};

// The disk-size field is below the header; no track can be read.
struct SizeBelowHeader {
    static constexpr const char* kName = "size-below-header";
    static constexpr ProblemScope kScope = ProblemScope::kDisk;
    std::int32_t size;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("size", size);
    }
};

struct PastFileEnd {
    static constexpr const char* kName = "past-file-end";
    static constexpr ProblemScope kScope = ProblemScope::kDisk;
    std::int64_t bytesBeyond;  // between the file's end and the disk's
    std::int64_t fileSize;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("bytesBeyond", bytesBeyond);
        values("fileSize", fileSize);
    }
};

struct EntryInHeader {
    static constexpr const char* kName = "entry-in-header";
    static constexpr ProblemScope kScope = ProblemScope::kDisk;
    int track;
    std::int32_t entry;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("track", track);
        values("entry", entry);
    }
};

struct EntryPastDiskEnd {
    static constexpr const char* kName = "entry-past-disk-end";
    static constexpr ProblemScope kScope = ProblemScope::kDisk;
    int track;
    std::int64_t entry;  // read as an unsigned offset
    std::int32_t diskSize;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("track", track);
        values("entry", entry);
        values("diskSize", diskSize);
    }
};

// Tracks in order of where they start: `track`'s records run into `next`'s, or both start at
// one offset.
struct TracksOverlap {
    static constexpr const char* kName = "tracks-overlap";
    static constexpr ProblemScope kScope = ProblemScope::kDisk;
    int track;
    int next;
    std::int64_t bytes;  // of overlap; 0 when both start at one offset and neither has extent
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("track", track);
        values("next", next);
        values("bytes", bytes);
    }
};

// The record that ends the track says it holds 0 sectors.
struct CountZero {
    static constexpr const char* kName = "count-zero";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
    int position;  // of the record in the track
    int r;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("position", position);
        values("r", r);
    }
};

struct CountMismatch {
    static constexpr const char* kName = "count-mismatch";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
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
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("form", form);
        values("r", r);
        values("count", count);
        values("records", records);
        values("firstCount", firstCount);
    }
};

struct CutShort {
    static constexpr const char* kName = "cut-short";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
    enum class Form : unsigned char {
        kInsideTrack,  // the file ends inside the track
        kBeforeTrack,  // the file ends before the track's first record
    };
    Form form;
    std::int64_t fileEnd;  // the file offset where it ends: the file size
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("form", form);
        values("fileEnd", fileEnd);
    }
};

struct PastDiskEnd {
    static constexpr const char* kName = "past-disk-end";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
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
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("form", form);
        values("r", r);
        values("position", position);
        values("bytesBeyond", bytesBeyond);
        values("diskSize", diskSize);
    }
};

// More than one record carries `id`.
struct DuplicateId {
    static constexpr const char* kName = "duplicate-id";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
    SectorId id;
    int records;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values.id(id);
        values("records", records);
    }
};

// `mismatched` of the `records` sectors of `track` carry another cylinder or head than the
// track's; `first` is the first of them.
struct IdMismatch {
    static constexpr const char* kName = "id-mismatch";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
    int track;
    int mismatched;
    int records;
    SectorId first;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("mismatched", mismatched);
        values("records", records);
        values.id(first);
    }
};

// Sector numbers `first` to `last`, between the track's lowest and highest, that no record
// carries.
struct MissingSector {
    static constexpr const char* kName = "missing-sector";
    static constexpr ProblemScope kScope = ProblemScope::kTrack;
    int first;
    int last;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("first", first);
        values("last", last);
    }
};

struct SizeMismatch {
    static constexpr const char* kName = "size-mismatch";
    static constexpr ProblemScope kScope = ProblemScope::kSector;
    int r;
    int dataSize;
    int n;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("r", r);
        values("dataSize", dataSize);
        values("n", n);
    }
};

// The status byte of sector r's record, where it stands for a problem (statusProblem).
struct MarkedStatus {
    static constexpr ProblemScope kScope = ProblemScope::kSector;
    int r;
    int status;
    // Hands `values` each value that a report shows, by name, in order.
    template <typename Values>
    void eachValue(Values& values) const {
        values("r", r);
        values("status", status);
    }
};
struct IdCrcError : MarkedStatus {
    static constexpr const char* kName = "id-crc-error";
};
struct DataCrcError : MarkedStatus {
    static constexpr const char* kName = "data-crc-error";
};
struct NoAddressMark : MarkedStatus {
    static constexpr const char* kName = "no-address-mark";
};
struct NoDataMark : MarkedStatus {
    static constexpr const char* kName = "no-data-mark";
};
// A status byte that stands for nothing known.
struct UnknownStatus : MarkedStatus {
    static constexpr const char* kName = "unknown-status";
};

}  // namespace problem

// Every code, each the struct of its values, in the order of their stable codes: a problem's
// code is the index of its struct here, and the struct gives its name and hands its values
// over by name (eachValue). A new code is its struct, its entry here, its words in the
// programs and its line in the manual.
using ProblemValues = std::variant<
    // The file.
    problem::TrailingBytes, problem::MoreDisks, problem::MisalignedDisk,
    // A disk.
    problem::SizeBelowHeader, problem::PastFileEnd, problem::EntryInHeader,
    problem::EntryPastDiskEnd, problem::TracksOverlap,
    // A track.
    problem::CountZero, problem::CountMismatch, problem::CutShort, problem::PastDiskEnd,
    problem::DuplicateId, problem::IdMismatch, problem::MissingSector,
    // A sector: Problem::record is its position in the track.
    problem::SizeMismatch, problem::IdCrcError, problem::DataCrcError, problem::NoAddressMark,
    problem::NoDataMark, problem::UnknownStatus>;

// A stable code: the index of its struct in ProblemValues.
enum class ProblemCode : unsigned char {};
constexpr int kProblemCodeCount = int(std::variant_size_v<ProblemValues>);

namespace codes {
template <typename Values>
struct CodeNames;
template <typename... Listed>
struct CodeNames<std::variant<Listed...>> {
    static constexpr const char* names[] = {Listed::kName...};
    static constexpr ProblemScope scopes[] = {Listed::kScope...};
};
}  // namespace codes

// "trailing-bytes", "size-below-header", "data-crc-error", ...
constexpr const char* problemCodeName(ProblemCode code) {
    return codes::CodeNames<ProblemValues>::names[int(code)];
}
constexpr ProblemScope problemCodeScope(ProblemCode code) {
    return codes::CodeNames<ProblemValues>::scopes[int(code)];
}

struct Problem {
    ProblemValues values;
    int record = 0;  // for a sector problem its position in the track, else -1

    Problem() = default;
    template <typename V>
    Problem(const V& v, int inRecord = -1)
        : values(std::in_place_type<V>, v), record(inRecord) {}
    ProblemCode code() const { return ProblemCode(values.index()); }
};

// The sector problem that a record's status byte stands for, with the values of sector r;
// false when it stands for none (fine or deleted data).
bool statusProblem(int r, int status, ProblemValues& values);

// Every member of the reports has a constant first value, so that a report in static storage
// is zero bytes from the start: the program writes none of its megabytes before it runs.
struct FileReport {
    std::int64_t fileSize = 0;
    int diskCount = 0;  // disks to show: the scan's, up to and including one below header size
    int problemCount = 0;
    Problem problems[2];  // trailing-bytes or more-disks; misaligned-disk
};

// Bounds that follow from the checks: per entry one problem, overlaps between neighbours; per
// track a few of its own, and per record kept at most two of its own, half a duplicate and
// one gap in the sector numbers.
constexpr int kMaxDiskProblems = 2 + kTrackCount + kTrackCount;
constexpr int kMaxTrackProblemsTotal = 8 * kTrackCount + 4 * kMaxDiskSectors;

struct TrackReport {
    int track = 0;
    TrackWalk walk;
    int firstRecord = 0;   // into DiskReport::sectors
    int recordsKept = 0;
    int firstProblem = 0;  // into DiskReport::trackProblems: the track's own, then its sectors'
                           // in record order
    int problemCount = 0;
    bool listingFull = false;  // the walk passed more records than were kept
};

// Where it lives: about 3 MB of storage inside, so static storage or d88::allocate
// (d88/Allocate.h), never a local variable: a thread's stack is 1 MiB on Windows.
struct DiskReport {
    int index = 0;
    DiskFacts facts = {};
    int problemCount = 0;
    Problem problems[kMaxDiskProblems];
    int trackCount = 0;  // present tracks, in track order
    TrackReport tracks[kTrackCount];
    int recordsKept = 0;  // of all its tracks, at most kMaxDiskSectors
    // The records of each distinct track start, as the one pass over the disk that walks
    // them all together meets them (kMaxTrackSectors of room each in the worst case); tracks
    // that share a start share them.
    SectorDetails sectors[kTrackCount * kMaxTrackSectors] = {};
    int trackProblemCount = 0;
    Problem trackProblems[kMaxTrackProblemsTotal];

    const SectorDetails* sectorsOf(const TrackReport& track) const {
        return sectors + track.firstRecord;
    }
    const Problem* problemsOf(const TrackReport& track) const {
        return trackProblems + track.firstProblem;
    }
};

// How far 688 bytes look like a D88 disk header, for a header `room` bytes before the file's
// end (the file's size for the first).
enum class HeaderLook {
    // A disk can start here: its size from the header's own up to `room`, and every entry of
    // the table in use 0 or from the first track's start up to the size.
    kSound,
    // Not sound, but no more than a quarter of the 164 entries are ones that no D88 table
    // holds: a disk header with faults.
    kFlawed,
    // More than a quarter of the entries are neither 0 nor an offset from 0x2A0 (where the
    // first track of the older table starts) to 0x7FFFFFFF: the bytes are most likely not a
    // D88 image at all (random bytes, a compressed file).
    kNotDiskHeader,
};
HeaderLook lookOfHeader(const DiskHeader& header, std::int64_t room);

// The file's own problems and how many disks to show. The image must be open; the search for
// a misaligned disk reads the file.
void analyzeFile(D88Image& image, FileReport& report);

// A disk's track table as its header has it, for a program that lays out every disk before
// it analyzes the first (the map).
struct DiskOutline {
    bool readable = false;  // false when the header can no longer be read
    int trackTableSize = 0;
    int presentTracks = 0;
};

// The outline of each disk that `file` shows, into outlines[0] to outlines[file.diskCount - 1].
// Selects each in turn.
void outlineDisks(D88Image& image, const FileReport& file, DiskOutline (&outlines)[kMaxDisks]);

// Which present tracks of the selected disk share bytes with another track: its records run
// into another's or another's into it, or both start at one offset (tracks-overlap, here
// between any two, not only neighbours). All in one forward pass over the disk, which keeps
// no record: a program that then walks only the others walks each byte of the disk once.
// With `sameStartShares` false, tracks whose entries are equal, and which thus walk the same
// records, are not marked for that alone.
void findOverlappingTracks(D88Image& image, bool (&overlapping)[kTrackCount],
                           bool sameStartShares = true);

// Selects disk k and analyzes its header and every present track. False when the header can
// no longer be read (the file shrank since it was opened).
bool analyzeDisk(D88Image& image, int k, DiskReport& report);

}  // namespace d88
