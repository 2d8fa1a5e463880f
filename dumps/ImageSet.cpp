#include "dumps/ImageSet.h"

#include "output/Messages.h"

namespace dumps {

bool ImageSet::open(const char* const* paths, int count) {
    close();
    for (int i = 0; i < count && i < capacity_ && i < kMaxImages; ++i) {
        paths_[i] = paths[i];
        ++count_;
        if (!output::openImage(program_, images_[i], paths[i])) return false;
    }
    return true;
}

bool ImageSet::open(d88::ByteSource* const* sources, const char* const* names, int count) {
    close();
    for (int i = 0; i < count && i < capacity_ && i < kMaxImages; ++i) {
        paths_[i] = names[i];
        ++count_;
        if (!images_[i].open(*sources[i])) {
            output::reportReadError(program_, names[i], images_[i].openError());
            return false;
        }
    }
    return true;
}

void ImageSet::close() {
    for (int i = 0; i < count_; ++i) {
        images_[i].close();
        holdsDisk_[i] = false;
        tracks_[i].count = 0;
    }
    count_ = 0;
}

bool ImageSet::selectDisk(int disk) {
    for (int i = 0; i < count_; ++i) {
        tracks_[i].count = 0;
        holdsDisk_[i] = disk < images_[i].diskCount();
        if (holdsDisk_[i] && !images_[i].selectDisk(disk)) {
            output::reportProblemf(program_, output::Failure::kHeaderUnreadable, paths_[i],
                                   "disk %d: header no longer readable", disk);
            return false;
        }
    }
    return true;
}

bool ImageSet::loadTrack(int disk, int track) {
    for (int i = 0; i < count_; ++i) {
        tracks_[i].count = 0;
        if (!holdsDisk_[i]) continue;
        d88::loadTrackSectors(images_[i], track, tracks_[i]);
        if (tracks_[i].tooMany) {
            output::reportProblemf(program_, output::Failure::kTooManyRecords, paths_[i],
                                   "disk %d track %d: more than %d records", disk, track,
                                   d88::kMaxDumpTrackRecords);
            return false;
        }
    }
    return true;
}

bool ImageSet::noReadError() {
    for (int i = 0; i < count_; ++i) {
        if (images_[i].readError() != 0) {
            output::reportReadError(program_, paths_[i], images_[i].readError());
            return false;
        }
    }
    return true;
}

bool ImageSet::identities(d88::FileIdentity* out) const {
    for (int i = 0; i < count_; ++i) {
        if (const int error = images_[i].fileIdentity(out[i])) {
            output::reportReadError(program_, paths_[i], error);
            return false;
        }
    }
    return true;
}

void writeIdText(output::Output& out, const d88::SectorId& id) {
    out.byteDecimal(id.c);
    out.put(',');
    out.byteDecimal(id.h);
    out.put(',');
    out.byteDecimal(id.r);
    out.put(',');
    out.byteDecimal(id.n);
}

void writeIdJson(output::JsonWriter& json, const d88::SectorId& id) {
    json.member("c", id.c);
    json.member("h", id.h);
    json.member("r", id.r);
    json.member("n", id.n);
}

}  // namespace dumps
