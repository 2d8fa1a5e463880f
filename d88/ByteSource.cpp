#include "d88/ByteSource.h"

#include <cerrno>
#include <cstring>

#include "d88/ImageFile.h"

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int MemorySource::readAt(std::int64_t offset, unsigned char* dest, int count, int&) {
    if (offset < 0 || offset >= length_ || count <= 0) return 0;
    const std::int64_t left = length_ - offset;
    const int got = left < count ? int(left) : count;
    std::memcpy(dest, bytes_ + offset, std::size_t(got));
    return got;
}

int FileSource::open(const char* path) {
    close();
    int error = 0;
    file_ = openImageFile(path, error);
    if (file_ == nullptr) return error;
    // Asked of every output name before it is replaced; the open file stays the same file.
    identityError_ = imageFileIdentity(file_, identity_);
    // The reader's window is the buffer: a second one in the stream would only add a copy and,
    // at every refill, a system call to top it up.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    position_ = 0;
    return 0;
}

void FileSource::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    identityError_ = EBADF;
    position_ = -1;
}

int FileSource::size(std::int64_t& size) {
    if (file_ == nullptr) return EBADF;
    return imageFileSize(file_, size);
}

int FileSource::readAt(std::int64_t offset, unsigned char* dest, int count, int& error) {
    if (file_ == nullptr) {
        error = EBADF;
        return 0;
    }
    errno = 0;
    // A read that goes on where the last one ended needs no seek.
    if (offset != position_ && !seekImageFile(file_, offset)) {
        error = errnoOr(EIO);
        position_ = -1;
        return 0;
    }
    const std::size_t got = count > 0 ? std::fread(dest, 1, std::size_t(count), file_) : 0;
    if (std::ferror(file_)) {
        error = errnoOr(EIO);
        // A later read tries again, from a position it seeks to.
        std::clearerr(file_);
        position_ = -1;
        return int(got);
    }
    position_ = offset + std::int64_t(got);
    return int(got);
}

int FileSource::identity(FileIdentity& identity) const {
    if (file_ == nullptr) return EBADF;
    if (identityError_ == 0) identity = identity_;
    return identityError_;
}

}  // namespace d88
