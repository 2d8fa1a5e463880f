// The limits of the format and the fixed storage the reader and the programs built on it hold,
// in one place. What the format allows follows from the width of its fields (d88/Layout.h);
// the rest are choices, each sized for what real disks hold.
#pragma once

#include <cstdint>

namespace d88 {

// What the format allows.

// The most data bytes one record holds: its data size is 16 bits.
constexpr int kMaxDataSize = 0xFFFF;
// The most records a walk of one track passes: the record at position sector count - 1 ends
// it, and the count is 16 bits, so positions run from 0 to 65,534.
constexpr int kMaxWalkRecords = 0xFFFF;
// Disk offsets are signed 32-bit: no disk starts past 2 GiB - 1 in the file.
constexpr std::int64_t kMaxDiskOffset = INT32_MAX;

// What the reader holds.

// Disk images that a scan of one file finds.
constexpr int kMaxDisks = 64;
// Sectors a run lists: 320 KB in sectors of 256 bytes. A longer run counts the others.
constexpr int kMaxRunSectors = 1280;
// Runs that one plan holds.
constexpr int kMaxPlannedRuns = 32;
// The longest pattern searched for.
constexpr int kMaxSearchPattern = 1024;

// What the analysis keeps.

// Records kept of one track, and of one disk; a track beyond either shows as listingFull.
constexpr int kMaxTrackSectors = 256;
constexpr int kMaxDiskSectors = 8192;

// What the programs comparing and merging dumps take.

// Records of a track that they take; a track with more is refused whole rather than taken in
// part. Formatted tracks hold a few dozen at most.
constexpr int kMaxDumpTrackRecords = 1024;

}  // namespace d88
