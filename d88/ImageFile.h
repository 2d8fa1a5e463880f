// The operating system's side of reading an image file: opening it and positioning in it.
// One form per platform (ImageFile_posix.cpp, ImageFile_windows.cpp); the rest of the reader is
// portable.
#pragma once

#include <cstdint>
#include <cstdio>

#include "d88/FileFacts.h"

namespace d88 {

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
