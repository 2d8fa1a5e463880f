/*
 * Keeps arrays indexed by image, of which the first count_ entries are in use. Calls build on one
 * another: open, then a disk selection, then loadTrack for a track of that disk. Selecting empties
 * the loaded tracks, and close() empties the whole set. A step that fails reports it here and
 * returns false at once, so images later in the order are left unvisited.
 */
#include "dumps/ImageSet.h"

#include <cstdio>

#include "d88/Analysis.h"
#include "d88/ImageFile.h"
#include "output/Messages.h"

namespace dumps {

bool ImageSet::open(const char* const* paths, int count) {
    close();
    for (int i = 0; i < count && i < capacity_ && i < kMaxImages; ++i) {
        paths_[i] = paths[i];
        // Counted before the open is tried, so that close() also covers the image that failed: if
        // the second of three fails, count_ is 2.
        ++count_;
        if (!output::openAnyImage(program_, anyImages_[i], images_[i], paths[i])) return false;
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
        anyImages_[i].close(images_[i]);
        holdsDisk_[i] = false;
        tracks_[i].count = 0;
    }
    count_ = 0;
}

bool ImageSet::selectDisk(int disk) {
    int disks[kMaxImages];
    // An image with too few disks sits this one out: for disk 2, images of 3 and 1 disks get 2 and
    // -1.
    for (int i = 0; i < count_; ++i) disks[i] = disk < images_[i].diskCount() ? disk : -1;
    return selectDisks(disks);
}

bool ImageSet::selectDisks(const int* disks) {
    for (int i = 0; i < count_; ++i) {
        tracks_[i].count = 0;
        selected_[i] = disks[i];
        holdsDisk_[i] = disks[i] >= 0;
        if (holdsDisk_[i] && !images_[i].selectDisk(disks[i])) {
            output::reportHeaderUnreadable(program_, paths_[i], disks[i]);
            return false;
        }
        for (bool& overlapping : overlapping_[i]) overlapping = false;
        // Overlaps are looked for only here, so leaveOutOverlappingTracks() has to be called
        // before the selection it is meant to affect.
        if (holdsDisk_[i] && leaveOutOverlapping_) {
            d88::findOverlappingTracks(images_[i], overlapping_[i]);
        }
    }
    return true;
}

bool ImageSet::loadTrack(int track) {
    for (int i = 0; i < count_; ++i) {
        // Emptied before the skip below, so an image that sits this track out shows no sectors
        // instead of those of the track loaded before.
        tracks_[i].count = 0;
        if (!holdsDisk_[i] || overlapping_[i][track]) continue;
        d88::loadTrackSectors(images_[i], track, tracks_[i]);
        if (tracks_[i].tooMany) {
            output::FailureValues values;
            values.numbers[values.count++] = selected_[i];
            values.numbers[values.count++] = track;
            values.numbers[values.count++] = d88::kMaxDumpTrackRecords;
            output::reportProblemWith(program_, output::Failure::kTooManyRecords, paths_[i],
                                      values, "disk %d track %d: more than %d records",
                                      selected_[i], track, d88::kMaxDumpTrackRecords);
            return false;
        }
    }
    return true;
}

// loadTrack does not look at read errors, so its true result alone does not show that the sectors
// could be read; this check does.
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
        if (const int error = anyImages_[i].fileIdentity(out[i])) {
            output::reportReadError(program_, paths_[i], error);
            return false;
        }
    }
    return true;
}

int ImageSet::reachedBy(const char* path, const d88::FileIdentity* identities) const {
    int error = 0;
    std::FILE* file = d88::openImageFile(path, error);
    if (file == nullptr) return -1;
    d88::FileIdentity identity;
    // Taken from the open stream, not from the path again, so it belongs to the file that was
    // opened. If it cannot be told, the loop is skipped and the result is -1.
    const bool known = d88::imageFileIdentity(file, identity) == 0;
    std::fclose(file);
    for (int i = 0; known && i < count_; ++i) {
        if (d88::isSameFile(identity, identities[i])) return i;
    }
    return -1;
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

}  // namespace dumps
