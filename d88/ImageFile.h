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
// inode number; on Windows the volume's serial number and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && file == other.file;
    }
};

// Opens the regular file at `path` (followed through symbolic links; UTF-8 on Windows) for
// binary reading. On failure returns nullptr and sets `error` to the errno value of the
// failure, EISDIR for a folder, or kNotRegularFile. Never waits for a writer of a FIFO.
std::FILE* openImageFile(const char* path, int& error);

// Positions `file` at `offset` bytes from its start; false when that cannot be done.
bool seekImageFile(std::FILE* file, std::int64_t offset);

// The bytes in `file` now; -1 when that cannot be told.
std::int64_t imageFileSize(std::FILE* file);

// Which file `file` is; false when that cannot be told.
bool imageFileIdentity(std::FILE* file, FileIdentity& identity);

// Which file the entry `path` is, a symbolic link not followed (a link is a file of its own);
// false when there is none or that cannot be told.
bool entryIdentity(const char* path, FileIdentity& identity);

}  // namespace d88
