// What an image format cannot keep of a disk written in it, kind by kind, with the count of
// each: what a writer tells as it writes, so that a program can say it and refuse a conversion
// that would lose sector data.
#pragma once

namespace formats {

enum class Loss {
    // Of the disk's header.
    kDiskName,
    kWriteProtect,
    kMediaType,
    // Of its sectors' marks.
    kSingleDensity,
    kDeletedMark,
    kDataCrcMark,
    kIdCrcMark,
    kNoAddressMark,
    kNoDataMark,
    kUnknownStatus,
    kIdNotItsPlace,
    kMixedDensity,
    // Of the sector data itself.
    kOtherDisks,
    kSectorMissing,
    kSectorDropped,
    kSizeChanged,
    kNoDataMarkData,
};
constexpr int kLossKinds = int(Loss::kNoDataMarkData) + 1;

// "disk name", "deleted-data marks", ...: what a loss line names, after its count.
const char* lossText(Loss loss);
// "disk-name", "deleted-mark", ...: the kind's code, for a caller that says it in its own words.
const char* lossCode(Loss loss);
// Whether a loss of this kind loses sector data (as opposed to a mark or a label).
bool losesSectorData(Loss loss);

struct Losses {
    int counts[kLossKinds] = {};

    void add(Loss loss, int count = 1) { counts[int(loss)] += count; }
    int count(Loss loss) const { return counts[int(loss)]; }
    bool any() const;
    bool losesSectorData() const;
};

// The byte a writer fills a missing sector with, as a format command fills a fresh one.
constexpr unsigned char kFillerByte = 0xE5;

}  // namespace formats
