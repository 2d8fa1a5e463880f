#include "formats/DiskBuffer.h"

#include <cerrno>
#include <cstring>

namespace formats {

void DiskBuffer::reset(std::int64_t expected) {
    bytes_.clear();
    error_ = 0;
    if (expected > kMaxDiskBytes) expected = kMaxDiskBytes;
    if (expected > 0) bytes_.reserve(std::size_t(expected));
}

void DiskBuffer::writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
    if (error_ != 0 || count <= 0) return;
    if (offset < 0 || offset > size()) {
        noteError(EINVAL);
        return;
    }
    if (offset + count > kMaxDiskBytes) {
        noteError(kDiskTooLarge);
        return;
    }
    if (offset + count > size()) bytes_.resize(std::size_t(offset + count));
    std::memcpy(bytes_.data() + offset, bytes, std::size_t(count));
}

void DiskBuffer::abandon() {
    bytes_.clear();
    error_ = 0;
}

}  // namespace formats
