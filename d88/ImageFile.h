// The operating system's side of reading an image file: opening it and positioning in it.
// One form per platform (ImageFile_posix.cpp, ImageFile_windows.cpp); the rest of the reader is
// portable.
#pragma once

#include <cstdint>
#include <cstdio>

namespace d88 {

// The error of an open that found something other than a regular file: a pipe, a FIFO, a
// socket, a terminal or a device. Such a thing cannot be read by position, and reading it as a
// stream would lose what the reader goes back to.
constexpr int kNotRegularFile = -1;

// Which file a name or an open stream stands for, whatever name it was reached by: device and
// inode number (on Windows the volume's serial number and the file index), with the file's
// size and times for telling it when another mount shows it on a device of its own.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::int64_t size = 0;
    // Nanoseconds since the epoch of the last change to the bytes and to the file's status;
    // on Windows 100-nanosecond ticks of the last write and of the creation, as Windows keeps
    // no status change in the record it gives with the file index.
    std::int64_t modified = 0;
    std::int64_t changed = 0;
};

// Whether `a` and `b` are one file: the same file of the same volume; or, on another volume,
// the same size and times and a file number that differs at most in its top 16 bits. An
// overlay shows a file of one of its layers on a device of its own (the merged folder on the
// overlay's, the layer's own folder on the layer's) with the layer's file number, or with
// xino=on that number with the layer's index in its top bits. A file elsewhere that matches
// all of these is taken for the same one too: for a file not to be overwritten that costs
// nothing. A copy that keeps the times (on Windows, creation time and all) is another file.
inline bool isSameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.volume == b.volume) return a.file == b.file;
    constexpr std::uint64_t kLayerBits = ~std::uint64_t(0) << 48;
    return ((a.file ^ b.file) & ~kLayerBits) == 0 && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

// Opens the regular file at `path` (followed through symbolic links; UTF-8 on Windows) for
// binary reading. On failure returns nullptr and sets `error` to the errno value of the
// failure, EISDIR for a folder, or kNotRegularFile. Never waits for a writer of a FIFO.
std::FILE* openImageFile(const char* path, int& error);

// Positions `file` at `offset` bytes from its start; false when that cannot be done.
bool seekImageFile(std::FILE* file, std::int64_t offset);

// Sets `size` to the bytes in `file` now. 0, or the errno value of why that cannot be told.
int imageFileSize(std::FILE* file, std::int64_t& size);

// Sets `identity` to which file `file` is. 0, or the errno value of why that cannot be told.
int imageFileIdentity(std::FILE* file, FileIdentity& identity);

// Sets `identity` to which file the entry `path` is, a symbolic link not followed (a link is a
// file of its own). 0, or the errno value of why that cannot be told: ENOENT when there is no
// such entry, or on Windows none that a file open for reading could be (one being deleted or
// replaced, or one that denies a look).
int entryIdentity(const char* path, FileIdentity& identity);

}  // namespace d88
