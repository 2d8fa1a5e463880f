// How the reader of an image format ends, and reading its input exactly.
#pragma once

#include <cerrno>
#include <cstdint>

#include "d88/ByteSource.h"

namespace formats {

enum class LoadError {
    kNone,
    kReadError,      // a read of the input failed: `readError` says why
    kMalformed,      // the input is not of the format as it must be: `problem` says where
    kUnsupported,    // of the format, but of a form this reader does not take: `problem`
    kTooLarge,       // the disk would exceed what a converted disk may hold
};

struct LoadResult {
    LoadError error = LoadError::kNone;
    int readError = 0;          // an errno value, for kReadError
    const char* problem = "";   // a fixed text, for kMalformed and kUnsupported

    bool ok() const { return error == LoadError::kNone; }
};

inline LoadResult malformed(const char* problem) {
    return LoadResult{LoadError::kMalformed, 0, problem};
}
inline LoadResult unsupported(const char* problem) {
    return LoadResult{LoadError::kUnsupported, 0, problem};
}

// Reads the input whole or not at all: each read either delivers every byte asked or ends
// the load, with a read error or with `cutShort` as its problem. Reads go through a window of
// the input (one for every reader: loads happen one at a time), so that a decoder taking a
// byte at a time asks the source for large pieces.
class InputReader {
public:
    static constexpr int kWindowSize = 128 * 1024;

    explicit InputReader(d88::ByteSource& source);

    // The input's size; false (result() says why) when it cannot be told.
    bool size(std::int64_t& size);
    // `count` bytes at `offset` into `dest`; false when fewer arrive (result() says why, with
    // `cutShort` as the problem at the input's end).
    bool read(std::int64_t offset, unsigned char* dest, int count, const char* cutShort);
    // Up to `count` bytes at `offset`: how many arrived, -1 on a read error.
    int readSome(std::int64_t offset, unsigned char* dest, int count);

    const LoadResult& result() const { return result_; }

private:
    d88::ByteSource& source_;
    LoadResult result_;
    std::int64_t windowStart_ = 0;
    int windowLength_ = 0;
};

// The first bytes of an input, read once, and its size: what the recognisers of the formats
// look at, so that telling the format costs one read of the input whatever they ask. A read
// past the head delivers nothing.
class InputHead : public d88::ByteSource {
public:
    static constexpr int kHeadSize = 64 * 1024;

    // Reads the head of `source`: 0, or the errno value of the read or of telling the size.
    int load(d88::ByteSource& source);

    int size(std::int64_t& size) override {
        size = size_;
        return 0;
    }
    int readAt(std::int64_t offset, unsigned char* dest, int count, int& error) override;
    int identity(d88::FileIdentity&) const override { return EBADF; }

private:
    std::int64_t size_ = 0;
    int length_ = 0;
    unsigned char bytes_[kHeadSize];
};

}  // namespace formats
