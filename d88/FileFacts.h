// What the library says of the files it reads and writes: which file a name stands for, the
// failures of opening or replacing one that are no errno values, and a temporary that a failed
// write left behind. The operating system's side of them is the library's own.
#pragma once

#include <cstdint>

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

// Longest path of an output file's temporary, terminator included.
constexpr int kMaxTemporaryPath = 4096;

// The failures of writing an output file in place of a name that are not errno values (EISDIR
// is a folder at the name):
constexpr int kIsTheImage = -1;           // the name is an image being read
constexpr int kNoFreeTemporaryName = -2;  // ".NAME.0.tmp" to ".NAME.99.tmp" beside it are taken
// Neither a regular file nor a symbolic link to one, nor nothing, stands at the name: a device
// (/dev/null, NUL), a FIFO, a socket, or a link to one. Renamed over, it would be gone for
// everyone who uses it.
constexpr int kNotRegularOutput = -4;

// A temporary that a failure left behind: the removal after the failure failed too.
struct LeftTemporary {
    int error = 0;  // the errno value of the removal; 0 when nothing was left
    char path[kMaxTemporaryPath] = {};
};

}  // namespace d88
