#include "d88/ImageStream.h"

#include <cerrno>
#include <cstring>

#include "d88/ImageFile.h"

namespace d88 {

bool ImageStream::open(const char* path) {
    close();
    openError_ = 0;
    readError_ = 0;
    file_ = openImageFile(path, openError_);
    if (file_ == nullptr) return false;
    // Asked of every output name before it is replaced; the open file stays the same file.
    identityError_ = imageFileIdentity(file_, identity_);
    // The window is the buffer: a second one in the stream would only add a copy and, at every
    // refill, a system call to top it up.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    position_ = 0;
    bytesRead_ = 0;
    readCalls_ = 0;
    readFailures_ = 0;
    // Reading at once tells an unreadable file from an empty one, and the first header is
    // needed next anyway.
    fillWindow(kWindowSize);
    if (readError_ != 0) {
        openError_ = readError_;
        close();
        return false;
    }
    return true;
}

int ImageStream::identity(FileIdentity& identity) const {
    if (file_ == nullptr) return EBADF;
    if (identityError_ == 0) identity = identity_;
    return identityError_;
}

void ImageStream::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    identityError_ = EBADF;
    position_ = 0;
    filePosition_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

ImageStream::Fill ImageStream::fillWindow(int fillSize) {
    windowStart_ = position_;
    windowLength_ = 0;
    if (file_ == nullptr || position_ < 0) return Fill::kNothing;
    // A walk through the file skips over sector data and so often lands a little beyond the
    // window's end: the window then goes on from where the file stands, which costs one read
    // call and no seek, and holds the position.
    const bool ahead = filePosition_ >= 0 && position_ >= filePosition_ &&
                       position_ - filePosition_ < kReadOnLimit;
    errno = 0;
    if (ahead) {
        windowStart_ = filePosition_;
    } else if (!seekImageFile(file_, position_)) {
        return failed();
    }
    std::int64_t length = position_ - windowStart_ + fillSize;
    if (length > kWindowSize) length = kWindowSize;
    const std::size_t got = std::fread(window_, 1, std::size_t(length), file_);
    ++readCalls_;
    bytesRead_ += std::int64_t(got);
    // A read error is not the end of the file: what arrived with it is not trusted.
    if (std::ferror(file_)) return failed();
    windowLength_ = int(got);
    filePosition_ = windowStart_ + windowLength_;
    return windowLength_ > 0 ? Fill::kFilled : Fill::kNothing;
}

ImageStream::Fill ImageStream::failed() {
    if (readError_ == 0) readError_ = errno != 0 ? errno : EIO;
    ++readFailures_;
    // A later read tries again, from a position it seeks to.
    std::clearerr(file_);
    filePosition_ = -1;
    windowLength_ = 0;
    return Fill::kFailed;
}

int ImageStream::readThroughWindow(unsigned char* dest, int count, int fillSize) {
    int copied = 0;
    while (copied < count) {
        const std::int64_t inWindow = position_ - windowStart_;
        if (inWindow < 0 || inWindow >= windowLength_) {
            const Fill fill = fillWindow(fillSize);
            if (fill == Fill::kFilled) continue;
            // A read that failed delivers nothing, not even what came before the error.
            if (fill == Fill::kFailed) return 0;
            break;
        }
        int piece = windowLength_ - int(inWindow);
        if (piece > count - copied) piece = count - copied;
        std::memcpy(dest + copied, window_ + inWindow, size_t(piece));
        copied += piece;
        position_ += piece;
    }
    return copied;
}

int ImageStream::hold(std::int64_t offset, int count, int fillSize) {
    const std::int64_t windowEnd = windowStart_ + windowLength_;
    const std::int64_t kept = windowEnd - offset;
    if (offset >= windowStart_ && kept >= count) return count;
    if (file_ == nullptr || offset < 0) return 0;
    if (offset >= windowStart_ && kept > 0 && filePosition_ == windowEnd) {
        // The window's last bytes start what is wanted: they move to its front and the
        // window goes on from where the file stands, without a seek.
        std::memmove(window_, window_ + (offset - windowStart_), std::size_t(kept));
        windowStart_ = offset;
        windowLength_ = int(kept);
        std::int64_t wanted = fillSize > count ? fillSize : count;
        if (wanted > kWindowSize) wanted = kWindowSize;
        const std::size_t room = std::size_t(wanted - kept);
        errno = 0;
        const std::size_t got = std::fread(window_ + kept, 1, room, file_);
        ++readCalls_;
        bytesRead_ += std::int64_t(got);
        if (std::ferror(file_)) {
            failed();
            return 0;
        }
        windowLength_ += int(got);
        filePosition_ = windowStart_ + windowLength_;
    } else {
        position_ = offset;
        if (fillWindow(fillSize > count ? fillSize : count) == Fill::kFailed) return 0;
    }
    const std::int64_t held = windowStart_ + windowLength_ - offset;
    if (offset < windowStart_ || held <= 0) return 0;
    return held < count ? int(held) : count;
}

std::int64_t ImageStream::size() {
    if (file_ == nullptr) return 0;
    std::int64_t size = 0;
    if (const int error = imageFileSize(file_, size)) {
        if (readError_ == 0) readError_ = error;
        return 0;
    }
    return size > 0 ? size : 0;
}

}  // namespace d88
