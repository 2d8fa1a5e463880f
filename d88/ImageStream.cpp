#include "d88/ImageStream.h"

#include <cstring>

namespace d88 {

bool ImageStream::open(ByteSource& source) {
    close();
    readError_ = 0;
    source_ = &source;
    position_ = 0;
    bytesRead_ = 0;
    readCalls_ = 0;
    readFailures_ = 0;
    // Reading at once tells an unreadable source from an empty one, and the first header is
    // needed next anyway.
    fillWindow(kWindowSize);
    if (readError_ != 0) {
        close();
        return false;
    }
    return true;
}

void ImageStream::close() {
    source_ = nullptr;
    position_ = 0;
    filePosition_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

int ImageStream::take(std::int64_t offset, unsigned char* dest, int count) {
    int error = 0;
    const int got = source_->readAt(offset, dest, count, error);
    ++readCalls_;
    bytesRead_ += got;
    if (error == 0) return got;
    // A read error is not the end of the source: what arrived with it is not trusted.
    if (readError_ == 0) readError_ = error;
    ++readFailures_;
    // A later read tries again, from where it asks.
    filePosition_ = -1;
    windowLength_ = 0;
    return -1;
}

ImageStream::Fill ImageStream::fillWindow(int fillSize) {
    windowStart_ = position_;
    windowLength_ = 0;
    if (source_ == nullptr || position_ < 0) return Fill::kNothing;
    // A walk through the file skips over sector data and so often lands a little beyond the
    // window's end: the window then goes on from where the last read ended, which costs one
    // read call and no seek, and holds the position.
    const bool ahead = filePosition_ >= 0 && position_ >= filePosition_ &&
                       position_ - filePosition_ < kReadOnLimit;
    if (ahead) windowStart_ = filePosition_;
    std::int64_t length = position_ - windowStart_ + fillSize;
    if (length > kWindowSize) length = kWindowSize;
    const int got = take(windowStart_, window_, int(length));
    if (got < 0) return Fill::kFailed;
    windowLength_ = got;
    filePosition_ = windowStart_ + windowLength_;
    return windowLength_ > 0 ? Fill::kFilled : Fill::kNothing;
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
    if (source_ == nullptr || offset < 0) return 0;
    if (offset >= windowStart_ && kept > 0 && filePosition_ == windowEnd) {
        // The window's last bytes start what is wanted: they move to its front and the
        // window goes on from where the file stands, without a seek.
        std::memmove(window_, window_ + (offset - windowStart_), std::size_t(kept));
        windowStart_ = offset;
        windowLength_ = int(kept);
        std::int64_t wanted = fillSize > count ? fillSize : count;
        if (wanted > kWindowSize) wanted = kWindowSize;
        const int got = take(windowEnd, window_ + kept, int(wanted - kept));
        if (got < 0) return 0;
        windowLength_ += got;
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
    if (source_ == nullptr) return 0;
    std::int64_t size = 0;
    if (const int error = source_->size(size)) {
        if (readError_ == 0) readError_ = error;
        return 0;
    }
    return size > 0 ? size : 0;
}

}  // namespace d88
