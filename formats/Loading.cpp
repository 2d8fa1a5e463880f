/*
 * Serves reads of an input from memory: a sliding window for the loaders, a fixed head for
 * recognition. An InputReader refills the window from its source when the wanted byte lies outside
 * it and keeps the reason of a failure in result_. An InputHead must be loaded first and then
 * answers as a source itself, from its own copy.
 */
#include "formats/Loading.h"

#include <cstring>

namespace formats {

namespace {

// One buffer serves every InputReader, while its start and length live in the reader. A second
// reader's refill would change the bytes under the first, so two must not be used in turn.
unsigned char window[InputReader::kWindowSize];

}  // namespace

InputReader::InputReader(d88::ByteSource& source) : source_(source) {}

bool InputReader::size(std::int64_t& size) {
    const int error = source_.size(size);
    if (error == 0) return true;
    result_ = LoadResult{LoadError::kReadError, error, ""};
    return false;
}

int InputReader::readSome(std::int64_t offset, unsigned char* dest, int count) {
    int done = 0;
    while (done < count) {
        const std::int64_t at = offset + done;
        const std::int64_t inWindow = at - windowStart_;
        if (inWindow >= 0 && inWindow < windowLength_) {
            const int take = int(windowLength_ - inWindow) < count - done
                                 ? int(windowLength_ - inWindow)
                                 : count - done;
            std::memcpy(dest + done, window + inWindow, std::size_t(take));
            done += take;
            continue;
        }
        int error = 0;
        // The window moves to the wanted byte and counts as empty until the read succeeds, so a
        // failed read leaves no stale bytes to be served.
        windowStart_ = at;
        windowLength_ = 0;
        const int got = source_.readAt(at, window, kWindowSize, error);
        if (error != 0) {
            result_ = LoadResult{LoadError::kReadError, error, ""};
            return -1;
        }
        if (got <= 0) break;
        windowLength_ = got;
    }
    return done;
}

bool InputReader::read(std::int64_t offset, unsigned char* dest, int count,
                       const char* cutShort) {
    const int got = readSome(offset, dest, count);
    if (got < 0) return false;
    if (got < count) {
        result_ = malformed(cutShort);
        return false;
    }
    return true;
}

int InputHead::load(d88::ByteSource& source) {
    size_ = 0;
    length_ = 0;
    if (const int error = source.size(size_)) return error;
    int error = 0;
    const int got = source.readAt(0, bytes_, kHeadSize, error);
    if (error != 0) return error;
    length_ = got;
    return 0;
}

int InputHead::readAt(std::int64_t offset, unsigned char* dest, int count, int&) {
    // Testing the offset against length_ first keeps it within int for the cast below.
    if (offset < 0 || offset >= length_ || count <= 0) return 0;
    const int take = length_ - int(offset) < count ? length_ - int(offset) : count;
    std::memcpy(dest, bytes_ + offset, std::size_t(take));
    return take;
}

}  // namespace formats
