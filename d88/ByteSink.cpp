/*
 * Writes a caller's bytes either into fixed storage or into a file that replaces another one. Both
 * sinks remember a failure instead of returning it from writeAt(), so callers learn of it from
 * finish(). The file sink passes its failures to the ReplacementFile it holds, and create() must
 * succeed before its writes have a stream to go to.
 */
#include "d88/ByteSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "d88/ImageFile.h"
#include "d88/ReplaceFile.h"

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

void MemorySink::reset(unsigned char* storage, std::int64_t capacity) {
    storage_ = storage;
    // Null storage gets capacity 0, so a write at offset 0 ends in ENOSPC before memcpy.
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
    // Subtracting cannot overflow, as offset + count could. With capacity 100 and offset 90, a
    // count of 20 exceeds 10 and nothing is copied.
    if (count > capacity_ - offset) {
        noteError(ENOSPC);
        return;
    }
    std::memcpy(storage_ + offset, bytes, std::size_t(count));
    // Rewriting earlier bytes keeps the size: at size 50, 10 bytes at 20 leave 50, but 10 at 45
    // make it 55.
    if (offset + count > size_) size_ = offset + count;
}

int MemorySink::finish() {
    finished_ = error_ == 0;
    return error_;
}

void MemorySink::abandon() {
    // The noted error stays until reset().
    size_ = 0;
    finished_ = false;
}

FileSink::FileSink() {
    static_assert(sizeof(ReplacementFile) <= kReplacementRoom,
                  "a FileSink's room is too small for its ReplacementFile");
    static_assert(alignof(ReplacementFile) <= alignof(std::max_align_t),
                  "a FileSink's room is not aligned for its ReplacementFile");
    new (replacement_) ReplacementFile();
}

FileSink::~FileSink() { file().~ReplacementFile(); }

ReplacementFile& FileSink::file() {
    return *std::launder(reinterpret_cast<ReplacementFile*>(replacement_));
}

const ReplacementFile& FileSink::file() const {
    return *std::launder(reinterpret_cast<const ReplacementFile*>(replacement_));
}

int FileSink::create(const char* path, const FileIdentity* images, int imageCount) {
    position_ = 0;
    const int error = file().create(path, images, imageCount);
    // setvbuf must come before any other operation on the stream.
    if (error == 0) std::setvbuf(file().stream(), buffer_, _IOFBF, sizeof buffer_);
    return error;
}

void FileSink::noteError(int error) { file().noteError(error); }

int FileSink::finish() { return file().commit(); }

void FileSink::abandon() { file().abandon(); }

const LeftTemporary& FileSink::left() const { return file().left(); }

void FileSink::writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
    std::FILE* stream = file().stream();
    if (stream == nullptr || count <= 0) return;
    // Cleared so that a stale errno is not reported; EIO stands in when the failing call sets
    // none.
    errno = 0;
    if (offset != position_ && !seekImageFile(stream, offset)) {
        noteError(errnoOr(EIO));
        position_ = -1;
        return;
    }
    if (std::fwrite(bytes, 1, std::size_t(count), stream) != std::size_t(count)) {
        noteError(errnoOr(EIO));
        // No valid offset equals -1, so the next write has to seek first.
        position_ = -1;
        return;
    }
    position_ = offset + count;
}

}  // namespace d88
