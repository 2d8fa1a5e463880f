// D88Image: reads a D88 file: finds the disk images it holds, selects one, finds sectors by their
// ID and reads runs of consecutive sectors across tracks and cylinders.
//
// The reader never prints. Failures travel as results: false from open and selectDisk, a byte
// count from the reads, where 0 means nothing was found and a short count that a run stopped.
// Every read seeks the one image stream, so an object serves one thread at a time.
#pragma once

#include <cstdint>

#include "d88/ImageFile.h"
#include "d88/ImageStream.h"
#include "d88/Layout.h"

namespace d88 {

constexpr int kMaxDisks = 64;

class D88Image {
public:
    D88Image() = default;
    ~D88Image() { close(); }
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // Opens the file at `path` for reading and scans it for disk images. False if it cannot be
    // opened or read, or is not a regular file (the reader goes back and forth in the file, so
    // a pipe or a device would be misread); true otherwise, also when no whole disk header is
    // found. A stream already open is closed first. A null path closes, like close().
    bool open(const char* path);
    // Why the last open failed: an errno value, or kNotRegularFile (d88/ImageFile.h) for a
    // pipe, FIFO, socket, terminal or device; 0 after an open that succeeded.
    int openError() const { return stream_.openError(); }

    // Closes the image stream and forgets the scan and the selection. Always true.
    bool close();

    // Loads the header of disk image `k` (0-based). On false nothing is selected.
    bool selectDisk(int k);

    // The sector numbers R of the first and last sector of every track, for the run read.
    void setSectorRange(int first, int last);

    // Finds in `track` of the selected disk the first stored sector with ID (c, h, r, n) and
    // copies at most `maxLen` of its data bytes to `dest`. Returns the bytes copied; 0 when the
    // track or sector is missing. Fewer than the sector holds when the file ends inside it.
    int readSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen);

    // Reads `total` bytes of consecutive sectors of size code `n`, starting at (c, h, r, n) of
    // `track`, in chunks of 128 << n bytes. After the last sector of a track the run goes on at
    // the first sector of the next track (head 1, then head 0 of the next cylinder). Returns
    // the bytes delivered before the first missing or short sector, or `total`.
    int readSectors(int track, int c, int h, int r, int n, unsigned char* dest, int total);

    // Writes the ID of every sector of `track` in stored order, 4 bytes (C, H, R, N) each, into
    // `out` of `len` bytes, as many whole entries as fit. Returns the bytes written.
    int listSectorIds(int track, unsigned char* out, int len);

    // Disk images found by the last scan; 0 after close.
    int diskCount() const { return diskCount_; }
    // Media-type byte of the selected disk (0 to 255), or -1 when none is selected.
    int mediaType() const { return mediaType_; }
    // Name of the selected disk, zero-terminated, up to 16 characters; the object's own
    // storage, changed by the next selectDisk. Empty when nothing is selected or after close.
    const char* diskName() const { return diskName_; }

    // File offset of disk image k as found by the scan (0 <= k < diskCount()), else -1.
    std::int32_t diskOffset(int k) const {
        return k >= 0 && k < diskCount_ ? diskOffsets_[k] : -1;
    }
    // Disk-size field of the selected disk; 0 when none is selected.
    std::int32_t diskSize() const { return diskSize_; }

private:
    // Positions the stream at the first record of `track`; false when no stream is open or the
    // track is out of range, absent or beyond the disk's end.
    bool seekTrack(int track);
    // Walks the records of `track` in stored order, handing each to `visit` (which returns
    // whether to go on) and skipping its data, until the record at position sector count - 1
    // has been passed or a record comes up short.
    template <typename Visit>
    void walkTrack(int track, Visit visit);
    void forgetSelection();

    ImageStream stream_;
    int diskCount_ = 0;
    int firstSector_ = 1;
    int lastSector_ = 16;
    std::int32_t diskOffsets_[kMaxDisks] = {};
    std::int32_t diskSize_ = 0;
    std::int32_t diskBase_ = 0;
    std::int32_t trackOffsets_[kTrackCount] = {};
    int mediaType_ = -1;
    char diskName_[kDiskNameSize + 1] = {};
};

}  // namespace d88
