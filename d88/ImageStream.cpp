#include "d88/ImageStream.h"

#include <cerrno>
#include <cstring>

#include "d88/ImageFile.h"

namespace d88 {

bool ImageStream::open(const char* path) {
    close();
    openError_ = 0;
    file_ = openImageFile(path, openError_);
    if (file_ == nullptr) return false;
    // The window is the buffer: a second one in the stream would only add a copy and, at every
    // refill, a system call to top it up.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    position_ = 0;
    bytesRead_ = 0;
    // Reading at once tells an unreadable path (a folder) from an empty file, and the first
    // header is needed next anyway.
    errno = 0;
    if (!fillWindow(kWindowSize) && std::ferror(file_)) {
        openError_ = errno != 0 ? errno : EIO;
        close();
        return false;
    }
    return true;
}

void ImageStream::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    position_ = 0;
    filePosition_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
}

bool ImageStream::fillWindow(int fill) {
    windowStart_ = position_;
    windowLength_ = 0;
    if (file_ == nullptr) return false;
    // A walk through the file skips over sector data and so often lands a little beyond the
    // window's end: the window then goes on from where the file stands, which costs one read
    // call and no seek, and holds the position.
    const bool ahead = filePosition_ >= 0 && position_ >= filePosition_ &&
                       position_ - filePosition_ < kReadOnLimit;
    if (ahead) {
        windowStart_ = filePosition_;
    } else if (!seekImageFile(file_, position_)) {
        filePosition_ = -1;
        return false;
    }
    std::int64_t length = position_ - windowStart_ + fill;
    if (length > kWindowSize) length = kWindowSize;
    windowLength_ = int(std::fread(window_, 1, std::size_t(length), file_));
    bytesRead_ += windowLength_;
    filePosition_ = std::ferror(file_) ? -1 : windowStart_ + windowLength_;
    return windowLength_ > 0;
}

int ImageStream::readThroughWindow(unsigned char* dest, int count, int fill) {
    int copied = 0;
    while (copied < count) {
        const std::int64_t inWindow = position_ - windowStart_;
        if (inWindow < 0 || inWindow >= windowLength_) {
            if (!fillWindow(fill)) break;
            continue;
        }
        int piece = windowLength_ - int(inWindow);
        if (piece > count - copied) piece = count - copied;
        std::memcpy(dest + copied, window_ + inWindow, size_t(piece));
        copied += piece;
        position_ += piece;
    }
    return copied;
}

std::int64_t ImageStream::size() {
    if (file_ == nullptr) return 0;
    const std::int64_t size = imageFileSize(file_);
    return size > 0 ? size : 0;
}

}  // namespace d88
