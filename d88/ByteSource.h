// Where the reader's bytes come from: a ByteSource tells its size, reads at an offset, and says
// which file it is, for a writer that must not replace an image being read.
//
// Two forms: FileSource, a regular file opened by name (the operating system's side is the
// library's own), and MemorySource, bytes that the caller owns. The reader keeps its window
// of recent bytes itself (d88/ImageStream.h); a source only delivers what it is asked for.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "d88/FileFacts.h"

namespace d88 {

// Never destroyed through a pointer to it: its destructor is not virtual, so that no program of
// the library needs the C++ runtime's operator delete.
class ByteSource {
public:

    // Sets `size` to the bytes the source holds now. 0, or the errno value of why that cannot
    // be told.
    virtual int size(std::int64_t& size) = 0;

    // Copies up to `count` bytes from `offset` on into `dest`. Returns how many arrived:
    // fewer than `count` only at the end of the source. On a read error (not the end) `error`
    // is set to its errno value, never 0, and the bytes that arrived are not to be trusted;
    // otherwise `error` is left as it was.
    virtual int readAt(std::int64_t offset, unsigned char* dest, int count, int& error) = 0;

    // Sets `identity` to which file the source is, as it was when it was opened. 0, or why that
    // cannot be told: an errno value; EBADF when the source is no open file (a closed file, or
    // bytes in memory, which no file name can stand for).
    virtual int identity(FileIdentity& identity) const = 0;

protected:
    ByteSource() = default;
    ~ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

// Bytes in memory that the caller owns and keeps unchanged while they are read.
class MemorySource final : public ByteSource {
public:
    MemorySource() = default;
    MemorySource(const unsigned char* bytes, std::int64_t length) { reset(bytes, length); }

    // Reads `length` bytes at `bytes` from now on (none when `bytes` is null).
    void reset(const unsigned char* bytes, std::int64_t length) {
        bytes_ = bytes;
        length_ = bytes != nullptr && length > 0 ? length : 0;
    }

    int size(std::int64_t& size) override {
        size = length_;
        return 0;
    }
    int readAt(std::int64_t offset, unsigned char* dest, int count, int& error) override;
    int identity(FileIdentity&) const override { return EBADF; }

private:
    const unsigned char* bytes_ = nullptr;
    std::int64_t length_ = 0;
};

// A regular file opened by name for reading by position.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() { close(); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens the regular file at `path` (UTF-8 on Windows), closing the one open before. 0, or
    // why not: an errno value, EISDIR for a folder, kNotRegularFile for a pipe, FIFO, socket,
    // terminal or device (d88/FileFacts.h), which cannot be read by position.
    int open(const char* path);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    int size(std::int64_t& size) override;
    int readAt(std::int64_t offset, unsigned char* dest, int count, int& error) override;
    int identity(FileIdentity& identity) const override;

private:
    std::FILE* file_ = nullptr;
    std::int64_t position_ = -1;  // where the file stands; -1 when not known
    FileIdentity identity_;
    int identityError_ = EBADF;
};

}  // namespace d88
