#include "d88/ByteSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

void MemorySink::reset(unsigned char* storage, std::int64_t capacity) {
    storage_ = storage;
    capacity_ = storage != nullptr && capacity > 0 ? capacity : 0;
    size_ = 0;
    error_ = 0;
    finished_ = false;
}

void MemorySink::writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
    if (count <= 0) return;
    // Bytes between the end and the offset would be whatever the storage held.
    if (offset < 0 || offset > size_) {
        noteError(EINVAL);
        return;
    }
    if (count > capacity_ - offset) {
        noteError(ENOSPC);
        return;
    }
    std::memcpy(storage_ + offset, bytes, std::size_t(count));
    if (offset + count > size_) size_ = offset + count;
}

int MemorySink::finish() {
    finished_ = error_ == 0;
    return error_;
}

void MemorySink::abandon() {
    size_ = 0;
    finished_ = false;
}

int FileSink::create(const char* path, const FileIdentity* images, int imageCount) {
    position_ = 0;
    const int error = file_.create(path, images, imageCount);
    if (error == 0) std::setvbuf(file_.stream(), buffer_, _IOFBF, sizeof buffer_);
    return error;
}

void FileSink::writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
    std::FILE* stream = file_.stream();
    if (stream == nullptr || count <= 0) return;
    errno = 0;
    if (offset != position_ && !seekImageFile(stream, offset)) {
        noteError(errnoOr(EIO));
        position_ = -1;
        return;
    }
    if (std::fwrite(bytes, 1, std::size_t(count), stream) != std::size_t(count)) {
        noteError(errnoOr(EIO));
        position_ = -1;
        return;
    }
    position_ = offset + count;
}

}  // namespace d88
