// D88Writer: writes D88 image files, one disk after another, streaming: each disk's header,
// then its tracks' records and data in the order given. The header's size and track table are
// worked out as the tracks are written and put in place when the disk ends.
//
// The bytes go through a ByteSink (d88/ByteSink.h): a FileSink, which takes the place of its name
// only once it is whole, never over an image being read, and after a failure leaves whatever
// was there; or a MemorySink.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"
#include "d88/Layout.h"
#include "d88/ByteSink.h"

namespace d88 {

// A failure of the writer's own, beside those of ReplacementFile: what it was given cannot be
// written as a D88 image (a track given twice or outside the table, a track with other than the
// records it announced, data longer than a record's data size can say, a disk past 2 GiB - 1).
constexpr int kNotWritable = -3;

// What a disk's header says of it besides its size and track table.
struct DiskLabel {
    unsigned char name[kDiskNameSize];  // as stored, zero-padded
    // The bytes from 0x10 to 0x19, as stored: where a name of more than 16 bytes runs on.
    unsigned char afterName[kWriteProtectOffset - kDiskNameSize];
    int writeProtect;                   // the byte at 0x1A
    int mediaType;                      // the byte at 0x1B
};

// The label of the disk `image` has selected, as its header holds it, but for the bytes after
// the name, which the selection does not keep: they are zeros.
DiskLabel labelOf(const DiskFacts& facts);
// The whole label of the disk `image` has selected, every byte of its header before the size
// read as stored. False on a read error (image.readError() tells).
bool readLabel(D88Image& image, DiskLabel& label);

// Where it lives: about 80 KB of storage inside, so best in static storage or made by
// d88::allocate (d88/Allocate.h): a few such locals use up a thread's 1 MiB stack on Windows.
class D88Writer {
public:
    // Starts the file that is to take the place of `path`, never one of the `imageCount` files
    // of `images`, written through a FileSink of the writer's own. 0, or why not
    // (ReplacementFile::create).
    int begin(const char* path, const FileIdentity* images, int imageCount);
    // Starts writing into `sink`, which is empty and stays the caller's.
    void begin(ByteSink& sink);

    // Starts a disk: its header follows what was written before. Every disk must be ended.
    void beginDisk(const DiskLabel& label);
    // Starts track `track` (0 to kTrackCount - 1) of the disk, which will hold `recordCount`
    // records, at least 1. A track never begun is absent: its table entry is 0.
    void beginTrack(int track, int recordCount);
    // Writes one record of the track begun: its 16 bytes as given, but for the sector count,
    // which is the track's record count, and the data size, which is `dataSize`; then the
    // `dataSize` bytes of `data`.
    void writeSector(const SectorRecord& record, const unsigned char* data, int dataSize);
    // Ends the disk: its size is the bytes written since its header began.
    void endDisk();

    // Finishes the sink (ByteSink::finish): a file is renamed over its name when all of it was
    // written. 0, or the first failure: kNotWritable, or the errno value of a write, of the
    // close or of the rename. On failure the name is left as it was.
    int finish();
    // Drops what is being written; a file's name is left as it was.
    void abandon() { sink_->abandon(); }
    // The temporary that a failed finish() of the writer's own file left behind, if any.
    const LeftTemporary& left() const { return file_.left(); }

private:
    void put(const unsigned char* bytes, std::int64_t count);
    void fail(int error) { sink_->noteError(error); }

    FileSink file_;
    ByteSink* sink_ = &file_;
    std::int64_t position_ = 0;   // bytes written to the sink so far
    std::int64_t diskStart_ = 0;  // where the disk being written starts
    bool inDisk_ = false;
    int recordsLeft_ = 0;         // of the track begun
    int trackRecords_ = 0;
    DiskHeader header_ = {};
};

// How copyDisk ended.
enum class CopyResult {
    kCopied,
    kNoDisk,          // disk k cannot be selected: there is none, or its header no longer reads
    kTooManyRecords,  // a track holds more than kMaxDumpTrackRecords records
    kReadError,       // a read of the image failed; image.readError() tells which
};

// Writes disk `k` of `image` through `writer`: its label, then every present track in track
// order with the sectors it holds, each with the data bytes the disk holds of it (fewer than
// its data size when the disk's or the file's end cuts it). A record whose sector count is 0
// marks the track's end and is no sector; a track without a sector is written absent. Unless
// the disk was copied, the writer holds part of a disk and is to be abandoned.
CopyResult copyDisk(D88Image& image, int k, D88Writer& writer);

}  // namespace d88
