// The images a program for dumps reads side by side: disk k of each selected in turn, track t
// of each loaded in turn, and every failure on the way said on the program's behalf.
#pragma once

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "formats/AnyImage.h"
#include "output/Json.h"
#include "output/Output.h"

namespace dumps {

// Most images a program reads side by side.
constexpr int kMaxImages = 16;

class ImageSet {
public:
    // The images and their tracks' storage are the program's, `capacity` (at most kMaxImages)
    // of each: each image holds a window of its file, and a program keeps only as many as it
    // reads.
    ImageSet(const char* program, d88::D88Image* images, d88::TrackSectors* tracks, int capacity)
        : program_(program), images_(images), tracks_(tracks), capacity_(capacity) {}
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    // Opens the `count` images of `paths` (at most the capacity), which must stay valid until
    // close(); false after reporting the first that cannot be opened.
    bool open(const char* const* paths, int count);
    // The same for images read from `sources`, each called by its name in `names` in what is
    // said; the sources and names must stay valid until close().
    bool open(d88::ByteSource* const* sources, const char* const* names, int count);
    void close();

    int count() const { return count_; }
    const char* path(int i) const { return paths_[i]; }
    d88::D88Image& image(int i) { return images_[i]; }
    // Whether image i holds the disk last selected.
    bool holdsDisk(int i) const { return holdsDisk_[i]; }
    // The sectors of the track last loaded in image i; none when it does not hold the disk.
    const d88::TrackSectors& track(int i) const { return tracks_[i]; }

    // Selects disk `disk` in every image that holds one; false after reporting one whose header
    // can no longer be read (the file shrank).
    bool selectDisk(int disk);
    // Selects disk disks[i] in image i, none where it is -1; false as selectDisk.
    bool selectDisks(const int* disks);
    // From now on, a track whose bytes an image shares with another of its tracks
    // (d88::findOverlappingTracks) is left out of that image: loadTrack leaves it empty, as
    // leftOut() says. Only the others are then walked, each once.
    void leaveOutOverlappingTracks() { leaveOutOverlapping_ = true; }
    // Loads track `track` of the selected disk of every image that holds it; false after
    // reporting one whose track holds more than kMaxDumpTrackRecords records.
    bool loadTrack(int track);
    // Whether image i's copy of `track` of the selected disk is left out: it shares its bytes.
    bool leftOut(int i, int track) const { return overlapping_[i][track]; }
    // Which disk of image i is selected; -1 for none.
    int selectedDisk(int i) const { return selected_[i]; }
    // False after reporting the first read error of any image since it was opened.
    bool noReadError();
    // Every image's identity, into `out` (one a path), for a writer that must not write over
    // any of them. False, after saying so as a read error of that image, when one's cannot be
    // told: nothing may be written then, since the output could be that image.
    bool identities(d88::FileIdentity* out) const;
    // Which of the images, by `identities` (from identities()), the file that `path` leads to
    // is, symbolic links followed: its index, or -1 for none (also when nothing is there).
    int reachedBy(const char* path, const d88::FileIdentity* identities) const;

private:
    const char* program_;
    d88::D88Image* images_;
    d88::TrackSectors* tracks_;
    int capacity_;
    int count_ = 0;
    const char* paths_[kMaxImages] = {};
    bool holdsDisk_[kMaxImages] = {};
    int selected_[kMaxImages] = {};
    bool leaveOutOverlapping_ = false;
    bool overlapping_[kMaxImages][d88::kTrackCount] = {};
    // What each image of another format than D88 was decoded into.
    formats::AnyImage anyImages_[kMaxImages];
};

// A sector's ID as the programs' lines show it, "C,H,R,N" in decimal (output::writeIdMembers
// gives its JSON members).
void writeIdText(output::Output& out, const d88::SectorId& id);

}  // namespace dumps
