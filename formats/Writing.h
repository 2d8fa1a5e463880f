// What the writers of image formats share: how a write ends, and the tracks of the disk being
// written, read through the D88 reader one at a time with each sector's data.
#pragma once

#include <cstdint>

#include "d88/ByteSink.h"
#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "formats/Losses.h"

namespace formats {

enum class WriteResult {
    kWritten,
    kReadError,       // a read of the image failed: the image's readError() says why
    kTooManyRecords,  // a track holds more than d88::kMaxDumpTrackRecords records
    kNoLayout,        // the disk holds no sector from which to lay the format out
    kTooLarge,        // the disk does not fit the format (a size field would overflow)
};

// The tracks of the selected disk of an image, one at a time.
class DiskTracks {
public:
    explicit DiskTracks(d88::D88Image& image) : image_(image) {}

    // Loads `track`; false when it holds more than kMaxDumpTrackRecords records or a read failed
    // (failure() tells which). An absent track loads with no sector.
    bool load(int track);
    WriteResult failure() const { return failure_; }

    int count() const { return sectors_.count; }
    const d88::SectorDetails& sector(int i) const { return sectors_.sectors[i]; }
    // The data the image holds of sector `i`, in storage of this object's valid until the next
    // call; `size` is set to its length. Null after a read error.
    const unsigned char* data(int i, int& size);

    d88::D88Image& image() { return image_; }

private:
    d88::D88Image& image_;
    WriteResult failure_ = WriteResult::kWritten;
    static d88::TrackSectors sectors_;
    static unsigned char data_[d88::kMaxDataSize];
};

// The marks of a sector that a format keeping no status and no deleted mark loses.
void countLostMarks(const d88::SectorDetails& sector, Losses& losses);
// The disk's name and write-protect mark, which formats without a header lose.
void countLostLabel(const d88::DiskFacts& facts, Losses& losses);

}  // namespace formats
