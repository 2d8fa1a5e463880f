// D88Image: the container of a D88 file: finds the disk images it holds, selects one, and tells
// its header, its track table and the records of its tracks. Sectors by ID and runs of them are
// the run reader's (d88/RunReader.h), the walk of records through the window the window walk's
// (d88/WindowWalk.h).
//
// The reader never prints. Failures travel as results: false from open and selectDisk, a
// count of records or bytes from the walks and reads. Every read goes through the one image
// stream, so an object serves one thread at a time.
//
// No walk of a track leaves the selected disk: a record that does not lie whole before the
// disk's end ends it. A track is absent when its table entry is 0 or the disk size (as some
// tools mark an unused entry), points inside the header (0x2A0 of the older 160-entry table
// aside) or lies beyond the disk size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "d88/ByteSource.h"
#include "d88/FileFacts.h"
#include "d88/ImageStream.h"
#include "d88/Layout.h"
#include "d88/Limits.h"
#include "d88/WindowWalk.h"

namespace d88 {

// What the header of the selected disk holds, as stored.
struct DiskFacts {
    std::int32_t offset;    // where the disk starts in the file
    std::int32_t size;      // its disk-size field
    int mediaType;          // 0 to 255
    int writeProtect;       // 0 to 255; kWriteProtected marks a protected disk
    unsigned char name[kDiskNameSize];
    int nameLength;         // name bytes before the first zero byte
    int trackTableSize;     // kTrackCount, or kShortTrackCount for the older table
};

// How the selected disk's track-table entry for a track stands.
enum class TrackEntry {
    kAbsent,      // 0 or the disk size, or not an entry at all (160 to 163 of the older table)
    kInHeader,    // points inside the disk header
    kPastDiskEnd, // beyond the disk size; negative entries read as offsets lie there too
    kPresent,     // the track starts there
};

// One sector record of a track, with everything it holds: the record's bytes as stored,
// read through its decoders, and where its data lies.
struct SectorDetails {
    SectorRecord record;
    std::int64_t dataOffset;  // file offset of its data
    bool dataCutByDisk;       // the data runs past the disk's end; only the part before counts
    bool dataCutByFile;       // the data runs past the end of the file

    SectorId id() const { return record.id(); }
    int sectorCount() const { return record.sectorCount(); }
    int density() const { return record.density(); }
    int deletedMark() const { return record.deletedMark(); }
    int status() const { return record.status(); }
    int dataSize() const { return record.dataSize(); }
};

// The walk of one track as a whole.
struct TrackWalk {
    WalkEnd end = WalkEnd::kNoTrack;
    int records = 0;          // whole records walked, also those beyond the caller's room
    std::int64_t start = 0;   // file offset of the track's first record
    // File offset where the walk stopped: past the last record's data, past the record itself
    // when its count is 0 (kCountZero: its data size stands for nothing), or at the record
    // that did not fit (kDiskEnd, kFileEnd).
    std::int64_t stop = 0;
    bool cutInsideRecord = false;  // kDiskEnd or kFileEnd falls inside the record at `stop`
};

// Where it lives: about 135 KB of storage inside (its window), so static storage or
// d88::allocate (d88/Allocate.h), never a local variable: a thread's stack is 1 MiB on Windows.
class D88Image {
public:
    D88Image();
    ~D88Image();
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // Opens the file at `path` for reading and scans it for disk images. False if it cannot be
    // opened, is not a regular file (the reader goes back and forth in the file, so a pipe or
    // a device would be misread), its size cannot be told or a read of the scan fails (the
    // disks after it would go unseen: both are read errors); true otherwise, also when no
    // whole disk header is found. A stream already open is closed first. A null path closes,
    // like close().
    bool open(const char* path);
    // Reads `source` as open(path) reads a file: the caller keeps it open, and its bytes as
    // they are, until close() or the next open.
    bool open(ByteSource& source);
    // Why the last open failed: an errno value, or kNotRegularFile (d88/FileFacts.h) for a
    // pipe, FIFO, socket, terminal or device; 0 after an open that succeeded.
    int openError() const;

    // The errno value of the first read of the image that failed since the last open or
    // clearReadError(); 0 while none has. A read error is not the end of the file: the read
    // that met it delivers nothing (selectDisk fails, a lookup finds no sector, a run stops,
    // a walk ends as at the file's end), and only this tells the two apart. After an open
    // that a read error made fail, it is that error.
    int readError() const;
    void clearReadError();

    // Sets `identity` to which file is open, as it was when it was opened, for a caller that
    // must not write over the image it reads (isSameFile tells a name of it). 0, or why that
    // cannot be told: an errno value, EBADF when none is open.
    int fileIdentity(FileIdentity& identity) const;

    // Closes the image stream and forgets the scan and the selection. Always true.
    bool close();

    // Loads the header of disk image `k` (0-based). On false nothing is selected.
    bool selectDisk(int k);

    // Writes the ID of every sector of `track` in stored order, 4 bytes (C, H, R, N) each, into
    // `out` of `len` bytes, as many whole entries as fit; unlike the lookup, a sector count of 0
    // does not end the listing, which runs on to the disk's end. Returns the bytes written.
    int listSectorIds(int track, unsigned char* out, int len);

    // Disk images found by the last scan; 0 after close. The first starts at offset 0, each
    // next one where the one before ends by its size field; the scan ends at the file's end,
    // after kMaxDisks, past kMaxDiskOffset, or after a disk whose size is below the header,
    // which cannot hold even its own header, so that nothing after it is a disk.
    int diskCount() const;
    // Whether a disk is selected: the last selectDisk succeeded, and no close came since.
    bool diskSelected() const;
    // Media-type byte of the selected disk (0 to 255), or -1 when none is selected.
    int mediaType() const;
    // Name of the selected disk, zero-terminated, up to 16 characters; the object's own
    // storage, changed by the next selectDisk. Empty when nothing is selected or after close.
    const char* diskName() const;

    // File offset of disk image k as found by the scan (0 <= k < diskCount()), else -1.
    std::int32_t diskOffset(int k) const;
    // Disk-size field of the selected disk; 0 when none is selected.
    std::int32_t diskSize() const;

    // Bytes in the file when it was opened; 0 when none is open.
    std::int64_t fileSize() const;
    // Copies up to `count` bytes of the file from file offset `offset` on into `dest`, as
    // stored, whatever disk they belong to. Returns the bytes copied: fewer at the end of the
    // file or on a read error (readError() tells); 0 when none is open.
    int readFileBytes(std::int64_t offset, unsigned char* dest, int count);
    // Bytes taken from the file since it was opened: what the reads have cost.
    std::int64_t bytesRead() const;
    // Read calls those reads made of the file.
    std::int64_t readCalls() const;
    // Disk-size field of disk image k as the scan read it (0 <= k < diskCount()), else 0.
    std::int32_t scannedDiskSize(int k) const;

    // The header of the selected disk; meaningful only while one is selected.
    const DiskFacts& diskFacts() const;
    // The selected disk's track-table entry for `track` as stored (0 <= track < kTrackCount).
    std::int32_t trackEntry(int track) const;
    // How that entry stands; kAbsent when nothing is selected or `track` is out of range.
    TrackEntry trackEntryKind(int track) const;

    // Walks `track` of the selected disk as the sector lookup does and describes every whole
    // record it passes, in stored order, into `out` (room for `room`). The walk ends after the
    // record at position sector count - 1, at a record whose count is 0 (listed), or where the
    // next record does not lie whole before the disk's or the file's end. Returns the records
    // written; `walk` tells how the track ended, also beyond `room`.
    int walkTrackRecords(int track, SectorDetails* out, int room, TrackWalk& walk);
    // walkTrackRecords for each of `tracks` (`count` of them, at most kTrackCount), with
    // room for `room` records of each in `out`, which holds count * room: track i's walk goes
    // to walks[i] and its records to out + firstRecords[i] on. All in one forward pass over
    // the file, which reads a byte once however their records interleave.
    void walkTracksRecords(const int* tracks, int count, SectorDetails* out, int room,
                           TrackWalk* walks, int* firstRecords);

    // Changes with every open, close and selectDisk, and only then: what a caller keeps of
    // the selected disk's records holds while it stays the same.
    std::uint64_t selectionCount() const;
    // The walk of the selected disk's records through the image's window (d88/WindowWalk.h).
    WindowWalk windowWalk();
    // The walk of `track` of the selected disk from its first record; ended at once (kNoTrack)
    // when the track is not present.
    WalkCursor cursorOf(int track) const;

private:
    // What the object keeps (the file it reads through, the stream and its window, the scan of
    // the file's disks, the selected disk) is the library's own, made in room of its own here:
    // no allocation, and nothing of it in this header.
    struct State;
    State& state();
    const State& state() const;
    static constexpr std::size_t kStateRoom = sizeof(ImageStream) + 2048;
    alignas(std::max_align_t) unsigned char state_[kStateRoom];
};

}  // namespace d88
