// The D88 bytes a reader of another format decodes its input into: a ByteSink in memory that
// grows as it is written, up to a bound, so that a disk converted from any input costs at most
// kMaxDiskBytes of memory however its headers say it is made.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "d88/ByteSink.h"

namespace formats {

// The failure of a write past kMaxDiskBytes (beside errno values).
constexpr int kDiskTooLarge = -40;

class DiskBuffer : public d88::ByteSink {
public:
    // The largest converted disk: four times an ED disk of 2.88 MB, records and all.
    static constexpr std::int64_t kMaxDiskBytes = 16 * 1024 * 1024;

    // Starts empty, with room for `expected` bytes (at most kMaxDiskBytes) set aside at once.
    void reset(std::int64_t expected);

    void writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) override;
    void noteError(int error) override {
        if (error_ == 0) error_ = error;
    }
    int finish() override { return error_; }
    void abandon() override;

    const unsigned char* bytes() const { return bytes_.get(); }
    std::int64_t size() const { return size_; }

private:
    // Room for at least `needed` bytes, keeping those written; false when it cannot be had.
    bool reserve(std::int64_t needed);

    // The C allocator's, not new[]: the C++ runtime's allocation would make every program that
    // links the formats load that runtime. Not a vector either: growing one fills its new bytes
    // with zeros, each written again at once.
    struct FreeBytes {
        void operator()(unsigned char* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<unsigned char, FreeBytes> bytes_;
    std::int64_t capacity_ = 0;
    std::int64_t size_ = 0;
    int error_ = 0;
};

}  // namespace formats
