// A read-only file stream that knows its own position and keeps a window of the file in memory.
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

#include "d88/ImageFile.h"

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

    // Opens the regular file at `path` for binary reading. False when it cannot be opened, is
    // not a regular file, or cannot be read at all; openError() then says why.
    bool open(const char* path);
    // Why the last open failed: an errno value or kNotRegularFile (d88/ImageFile.h); 0 after
    // an open that succeeded.
    int openError() const { return openError_; }
    // The errno value of the first read of the file that failed (a read error, not the end of
    // the file) since the last open or clearReadError(); 0 while none has. Kept by close, so
    // that the caller of a failed open can still ask.
    int readError() const { return readError_; }
    void clearReadError() { readError_ = 0; }
    // Sets `identity` to which file is open, as it was when it was opened, for telling it from
    // other names. 0, or why it cannot be told: the errno value of the failure at open, EBADF
    // when no file is open.
    int identity(FileIdentity& identity) const;
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Bytes in the file now; 0 when none is open. When the size cannot be told, 0, and that is
    // a read error (readError() tells it): taken for an empty file, the file would be misread.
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
    // Notes the read error in errno and empties the window.
    Fill failed();

    std::FILE* file_ = nullptr;
    int openError_ = 0;
    int readError_ = 0;
    FileIdentity identity_;
    int identityError_ = EBADF;
    std::int64_t position_ = 0;
    std::int64_t filePosition_ = 0;  // where the file itself stands; -1 when not known
    std::int64_t windowStart_ = 0;
    int windowLength_ = 0;
    std::int64_t bytesRead_ = 0;
    std::int64_t readCalls_ = 0;
    std::int64_t readFailures_ = 0;
    unsigned char window_[kWindowSize];
};

}  // namespace d88
