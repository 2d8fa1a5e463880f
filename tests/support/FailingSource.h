// Bytes in memory whose reads can fail as a bad disk makes them fail, for tests of what the
// reader does with a read error that is not the operating system's to make (the preloaded
// library of ReadFault.h fails a program's reads of a real file).
#pragma once

#include <cstdint>

#include "d88/ByteSource.h"
#include "testing/ImageBuilder.h"

namespace testsupport {

class FailingSource : public d88::ByteSource {
public:
    explicit FailingSource(const d88test::Bytes& bytes)
        : bytes_(bytes), memory_(bytes_.data(), std::int64_t(bytes_.size())) {}

    // Makes reads that cover byte `offset` fail with `error`: the `nth` of them (counted from
    // 1) and, when `times` is more than 1, that many in a row from there on.
    void failAt(std::int64_t offset, int error, int nth = 1, int times = 1) {
        offset_ = offset;
        error_ = error;
        nth_ = nth;
        times_ = times;
        seen_ = 0;
        failed_ = 0;
    }
    // Reads that failed so far.
    int failed() const { return failed_; }
    // Reads made so far, failed or not.
    int reads() const { return reads_; }

    int size(std::int64_t& size) override { return memory_.size(size); }
    int readAt(std::int64_t offset, unsigned char* dest, int count, int& error) override {
        ++reads_;
        if (error_ != 0 && offset <= offset_ && offset_ < offset + count) {
            ++seen_;
            if (seen_ >= nth_ && seen_ < nth_ + times_) {
                ++failed_;
                error = error_;
                // What arrives with an error is not to be trusted: a reader must not use it.
                for (int i = 0; i < count; ++i) dest[i] = 0xDB;
                return count / 2;
            }
        }
        return memory_.readAt(offset, dest, count, error);
    }
    int identity(d88::FileIdentity& identity) const override { return memory_.identity(identity); }

private:
    d88test::Bytes bytes_;
    d88::MemorySource memory_;
    std::int64_t offset_ = -1;
    int error_ = 0;
    int nth_ = 1;
    int times_ = 1;
    int seen_ = 0;
    int failed_ = 0;
    int reads_ = 0;
};

}  // namespace testsupport
