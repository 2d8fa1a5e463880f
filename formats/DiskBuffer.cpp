/*
 * Collects a decoded disk in one growing block. A write may replace earlier bytes or go on from
 * the end, and the first failure sticks: later writes do nothing until the buffer is reset or
 * abandoned.
 */
#include "formats/DiskBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace formats {

bool DiskBuffer::reserve(std::int64_t needed) {
    if (needed <= capacity_) return true;
    // Doubling from 64 KiB, a need of 100,000 bytes gets 131,072. Callers must not ask for more
    // than kMaxDiskBytes, as the cut below would then leave too little room.
    std::int64_t capacity = capacity_ > 0 ? capacity_ : 64 * 1024;
    while (capacity < needed) capacity *= 2;
    if (capacity > kMaxDiskBytes) capacity = kMaxDiskBytes;
    // realloc keeps the bytes written, and leaves the old block as it was when it fails.
    void* grown = std::realloc(bytes_.get(), std::size_t(capacity));
    if (grown == nullptr) return false;
    // realloc has already dealt with the old block, so the pointer is released first; reset alone
    // would free it a second time.
    bytes_.release();
    bytes_.reset(static_cast<unsigned char*>(grown));
    capacity_ = capacity;
    return true;
}

void DiskBuffer::reset(std::int64_t expected) {
    size_ = 0;
    error_ = 0;
    if (expected > kMaxDiskBytes) expected = kMaxDiskBytes;
    if (expected > 0 && !reserve(expected)) error_ = ENOMEM;
}

void DiskBuffer::writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
    if (error_ != 0 || count <= 0) return;
    // A write that starts past the end would leave a gap of bytes never set.
    if (offset < 0 || offset > size_) {
        noteError(EINVAL);
        return;
    }
    if (offset + count > kMaxDiskBytes) {
        noteError(kDiskTooLarge);
        return;
    }
    if (!reserve(offset + count)) {
        noteError(ENOMEM);
        return;
    }
    std::memcpy(bytes_.get() + offset, bytes, std::size_t(count));
    if (offset + count > size_) size_ = offset + count;
}

void DiskBuffer::abandon() {
    size_ = 0;
    error_ = 0;
}

}  // namespace formats
