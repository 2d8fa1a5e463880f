// A read-only stream over a ByteSource that knows its own position and keeps a window of the
// source's bytes in memory.
//
// The reader walks a track's records and hops over their data, so almost every positioning lands
// in bytes read a moment ago. Here a seek is arithmetic on the known position; the file is
// touched only when a read falls outside the window, which then moves there and holds several
// tracks. Past data too long to be worth reading through, a walk asks for its next record alone,
// and the scan of a file's disks asks for each header alone.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/ByteSource.h"
#include "d88/FileFacts.h"

namespace d88 {

class ImageStream {
public:
    // Some 30 tracks of 16 sectors of 256 bytes; reading a whole file in pieces of this size
    // costs about what cat's reads cost.
    static constexpr int kWindowSize = 128 * 1024;
    // How far past where the file stands a window fill still reads on rather than seeks: enough
    // for the data of a few sectors, which a walk skips, and small enough that a lookup that
    // jumps to another track gets a window that starts there.
    static constexpr int kReadOnLimit = 4096;

    ImageStream() = default;
    ~ImageStream() { close(); }
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Reads `source` from now on, which the caller keeps open while it is read. False when it
    // cannot be read at all; readError() then says why.
    bool open(ByteSource& source);
    // The errno value of the first read of the source that failed (a read error, not the end)
    // since the last open or clearReadError(); 0 while none has. Kept by close, so that the
    // caller of a failed open can still ask.
    int readError() const { return readError_; }
    void clearReadError() { readError_ = 0; }
    // Sets `identity` to which file the source is (ByteSource::identity); EBADF when none is
    // open.
    int identity(FileIdentity& identity) const {
        return source_ != nullptr ? source_->identity(identity) : EBADF;
    }
    // Stops reading the source; the source itself is the caller's to close.
    void close();
    bool isOpen() const { return source_ != nullptr; }
    // Bytes in the source now; 0 when none is open. When the size cannot be told, 0, and that
    // is a read error (readError() tells it): taken for an empty file, the file would be
    // misread.
    std::int64_t size();

    // Positioning never fails; a position outside the file makes the next read come up short.
    void seek(std::int64_t offset) { position_ = offset; }

    // What the window holds: `length` bytes of the file from `start` on. Valid until the next
    // read, for a walk that looks at many records between reads.
    struct View {
        const unsigned char* bytes;
        std::int64_t start;
        std::int64_t length;
    };
    View view() const { return View{window_, windowStart_, windowLength_}; }

    // The `count` bytes at `offset` when the window holds them whole, else null. Moves
    // nothing: a walk that only looks at small records needs no position kept.
    const unsigned char* peek(std::int64_t offset, int count) const {
        const std::int64_t inWindow = offset - windowStart_;
        return inWindow >= 0 && inWindow <= windowLength_ - count ? window_ + inWindow : nullptr;
    }

    // Copies up to `count` bytes from the position onwards into `dest` and moves past them.
    // Returns the number of bytes copied: fewer than `count` only at the end of the file or
    // for a position before the start of the file; 0 when the file cannot be read (a read
    // error, which readError() then tells): a read that failed delivers nothing.
    int read(unsigned char* dest, int count) {
        // The walk reads a 16-byte record per sector it passes; inline, with the size known,
        // a read that the window holds whole is a plain copy.
        const std::int64_t inWindow = position_ - windowStart_;
        if (count > 0 && inWindow >= 0 && inWindow <= windowLength_ - count) {
            std::memcpy(dest, window_ + inWindow, std::size_t(count));
            position_ += count;
            return count;
        }
        return readThroughWindow(dest, count, kWindowSize);
    }

    // As read(), but when the window does not hold the bytes it takes only these from the
    // file, not a window's worth: for a record that lies past data too long to read through,
    // and for the header of each disk of a file, which lie a disk apart.
    int readAlone(unsigned char* dest, int count) { return readThroughWindow(dest, count, count); }

    // Makes the window hold the `count` bytes at `offset` (count at most kWindowSize), taking
    // `fillSize` bytes from there on when it must read. A window that holds the first of them
    // keeps those and reads on from where the file stands, so that a walk through the file
    // that goes only forward reads each byte once. Returns how many of them it holds: fewer
    // only at the end of the file, none when the read fails (readFailures() tells).
    int hold(std::int64_t offset, int count, int fillSize);

    // Bytes taken from the file since it was opened, and the read calls that took them.
    std::int64_t bytesRead() const { return bytesRead_; }
    std::int64_t readCalls() const { return readCalls_; }
    // Reads of the file that have failed since it was opened: a caller tells by this whether
    // a read it made failed, whatever failed before.
    std::int64_t readFailures() const { return readFailures_; }

private:
    // read() for a request the window does not hold whole: copies what it holds and moves it
    // on, taking `fillSize` bytes from the position onwards at a time.
    int readThroughWindow(unsigned char* dest, int count, int fillSize);
    enum class Fill { kFilled, kNothing, kFailed };
    // Loads the window with the file's bytes from the position onwards, `fillSize` of them (at
    // most kWindowSize) and those it reads on over: kNothing when none arrive (the end of the
    // file), kFailed on a read error.
    Fill fillWindow(int fillSize);
    // Takes `count` bytes from the source at `offset` into `dest`, counting the call and the
    // bytes; -1 on a read error, which it notes and after which the window is empty.
    int take(std::int64_t offset, unsigned char* dest, int count);

    ByteSource* source_ = nullptr;
    int readError_ = 0;
    std::int64_t position_ = 0;
    // Where the source's last read ended, from where the next goes on without a seek; -1 when
    // not known.
    std::int64_t filePosition_ = 0;
    std::int64_t windowStart_ = 0;
    int windowLength_ = 0;
    std::int64_t bytesRead_ = 0;
    std::int64_t readCalls_ = 0;
    std::int64_t readFailures_ = 0;
    unsigned char window_[kWindowSize];
};

}  // namespace d88
