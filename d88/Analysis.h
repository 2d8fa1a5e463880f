// The problems an image shows, found from what the reader reads: data with stable codes, for
// programs to word as they like. Storage is fixed: one FileReport for the file, and one
// DiskReport that a caller fills disk after disk.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"

namespace d88 {

// Stable codes; problemCodeName gives the name programs print. Below each, what the values of
// a Problem hold (v0 to v3); IDs are packed as packId does.
enum class ProblemCode : unsigned char {
    // The file.
    kTrailingBytes,    // bytes after the last disk shown: v0 bytes, v1 file offset they start at
    kMoreDisks,        // a whole header follows the 64th disk: v0 its file offset
    // A disk.
    kSizeBelowHeader,  // v0 the size field; the disks the scan finds after it are not shown
    kPastFileEnd,      // the disk ends past the file's end: v0 bytes beyond, v1 file size
    kEntryInHeader,    // v0 track, v1 entry
    kEntryPastDiskEnd, // v0 track, v1 entry as an unsigned offset, v2 disk size
    kTracksOverlap,    // v0 track, v1 the track it runs into, v2 bytes of overlap
    // A track.
    kCountZero,        // v0 position of the record, v1 its R (-1 if not kept)
    kCountMismatch,    // v0 kCountDisagrees: v1 R, v2 its count, v3 the first record's count;
                       // v0 kFewerBeforeDiskEnd or kFewerBeforeFileEnd: v1 records, v2 count
    kCutShort,         // v0 kCutInsideTrack or kCutBeforeTrack, v1 file size
    kPastDiskEnd,      // v0 kNoRecordFits, kRecordCrosses or kDataCrosses (v1 R, v2 bytes
                       // beyond); v3 disk size
    kDuplicateId,      // v0 the ID, v1 records that carry it
    kIdMismatch,       // v0 records with another C or H, v1 records, v2 the first one's ID
    kMissingSector,    // v0 first and v1 last R of a run that no record carries
    // A sector: Problem::record is its position in the track.
    kSizeMismatch,     // v0 R, v1 data size, v2 N
    kIdCrcError,       // v0 R, v1 status byte (also for the four below)
    kDataCrcError,
    kNoAddressMark,
    kNoDataMark,
    kUnknownStatus,
};
constexpr int kProblemCodeCount = int(ProblemCode::kUnknownStatus) + 1;

// kCountMismatch's forms.
constexpr int kCountDisagrees = 0;
constexpr int kFewerBeforeDiskEnd = 1;
constexpr int kFewerBeforeFileEnd = 2;
// kCutShort's forms.
constexpr int kCutInsideTrack = 0;
constexpr int kCutBeforeTrack = 1;
// kPastDiskEnd's forms.
constexpr int kNoRecordFits = 0;
constexpr int kRecordCrosses = 1;
constexpr int kDataCrosses = 2;

// "trailing-bytes", "size-below-header", "data-crc-error", ...
const char* problemCodeName(ProblemCode code);

// The sector problem that a record's status byte stands for; false when it stands for none
// (fine or deleted data).
bool statusProblem(int status, ProblemCode& code);

struct Problem {
    ProblemCode code;
    int record;  // for a sector problem its position in the track, else -1
    std::int64_t v[4];
};

// C, H, R, N in one value, C highest.
constexpr std::int64_t packId(const SectorId& id) {
    return (std::int64_t(id.c) << 24) | (id.h << 16) | (id.r << 8) | id.n;
}
constexpr SectorId unpackId(std::int64_t packed) {
    return SectorId{(unsigned char)(packed >> 24), (unsigned char)(packed >> 16),
                    (unsigned char)(packed >> 8), (unsigned char)packed};
}

struct FileReport {
    std::int64_t fileSize;
    int diskCount;  // disks to show: the scan's, up to and including one below header size
    int problemCount;
    Problem problems[2];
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
    int firstSector;   // into DiskReport::sectors
    int sectorCount;   // records kept
    int firstProblem;  // into DiskReport::trackProblems: the track's own, then its sectors'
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
    int sectorCount;
    SectorDetails sectors[kMaxDiskSectors];
    int trackProblemCount;
    Problem trackProblems[kMaxTrackProblemsTotal];

    const SectorDetails* sectorsOf(const TrackReport& track) const {
        return sectors + track.firstSector;
    }
    const Problem* problemsOf(const TrackReport& track) const {
        return trackProblems + track.firstProblem;
    }
};

// The file's own problems and how many disks to show. The image must be open.
void analyzeFile(const D88Image& image, FileReport& report);

// Selects disk k and analyzes its header and every present track. False when the header can
// no longer be read (the file shrank since it was opened).
bool analyzeDisk(D88Image& image, int k, DiskReport& report);

}  // namespace d88
