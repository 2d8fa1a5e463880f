/*
 * Gives the format writers one track of a D88 image at a time and tallies what a target format
 * cannot keep. load() fills the sector list that data() then indexes, and both leave the reason
 * for a failure in failure_.
 */
#include "formats/Writing.h"

namespace formats {

// Static, so a load() through one DiskTracks replaces the sectors another was walking.
d88::TrackSectors DiskTracks::sectors_;
unsigned char DiskTracks::data_[d88::kMaxDataSize];

// Success leaves failure_ untouched: it has meaning only after false here or null from data().
bool DiskTracks::load(int track) {
    d88::loadTrackSectors(image_, track, sectors_);
    if (sectors_.tooMany) {
        failure_ = WriteResult::kTooManyRecords;
        return false;
    }
    // A walk that met a read error ends as at the file's end, which only this tells.
    if (image_.readError() != 0) {
        failure_ = WriteResult::kReadError;
        return false;
    }
    return true;
}

const unsigned char* DiskTracks::data(int i, int& size) {
    const d88::SectorDetails& details = sectors_.sectors[i];
    size = d88::heldDataSize(image_, details);
    // A short read fails the whole sector, even though part of it is already in data_.
    if (image_.readFileBytes(details.dataOffset, data_, size) < size) {
        failure_ = WriteResult::kReadError;
        size = 0;
        return nullptr;
    }
    return data_;
}

void countLostMarks(const d88::SectorDetails& sector, Losses& losses) {
    if (sector.density() == d88::kSingleDensity) losses.add(Loss::kSingleDensity);
    const d88::SectorStatus kind = d88::statusKind(sector.status());
    // Either sign suffices, and both together add one loss. With mark 0x10, single density and a
    // data CRC error, a sector adds three.
    if (sector.deletedMark() == 0x10 || kind == d88::SectorStatus::kDeletedData) {
        losses.add(Loss::kDeletedMark);
    }
    switch (kind) {
        case d88::SectorStatus::kDataCrcError: losses.add(Loss::kDataCrcMark); break;
        case d88::SectorStatus::kIdCrcError: losses.add(Loss::kIdCrcMark); break;
        case d88::SectorStatus::kNoAddressMark: losses.add(Loss::kNoAddressMark); break;
        case d88::SectorStatus::kNoDataMark: losses.add(Loss::kNoDataMark); break;
        case d88::SectorStatus::kUnknown: losses.add(Loss::kUnknownStatus); break;
        default: break;
    }
}

void countLostLabel(const d88::DiskFacts& facts, Losses& losses) {
    if (facts.nameLength > 0) losses.add(Loss::kDiskName);
    if (facts.writeProtect == d88::kWriteProtected) losses.add(Loss::kWriteProtect);
}

}  // namespace formats
