/*
 * Gathers small writes in one buffer and hands them to the destination when the next piece does
 * not fit or on a flush. The first failure is kept while later writes are still tried, so a caller
 * can check once at the end.
 */
#include "output/Output.h"

#include <cerrno>
#include <cstdio>

#include "cli/StandardStreams.h"

namespace output {

void Output::text(const char* s) { bytes(s, std::strlen(s)); }

void Output::bytes(const char* s, std::size_t count) {
    if (count > capacity_ - used_) {
        flush();
        // Earlier bytes have just gone out, so a piece larger than the whole buffer can bypass it
        // and still keep its order.
        if (count > capacity_) {
            write(s, count);
            return;
        }
    }
    std::memcpy(buffer_ + used_, s, count);
    used_ += count;
}

void Output::flush() {
    if (used_ > 0) write(buffer_, used_);
    used_ = 0;
    // Counted even when nothing was buffered, so a mark() taken before a flush is stale after it.
    ++flushes_;
}

void Output::write(const char* s, std::size_t count) {
    if (destination_ == nullptr) return;
    const int error = destination_->write(s, count);
    if (error != 0 && writeError_ == 0) writeError_ = error;
}

void writeEscaped(Output& out, const char* text) { writeEscaped(out, text, std::strlen(text)); }

void writeEscaped(Output& out, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        out.advance(put::escapedByte(out.room(put::kMaxEscapedByte), byte));
    }
}

StandardOutput::StandardOutput() : Output(storage_, sizeof storage_, &stream_) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

int StandardOutput::Stream::write(const char* bytes, std::size_t count) {
    errno = 0;
    if (std::fwrite(bytes, 1, count, stdout) == count) return 0;
    return cli::writeErrno(errno != 0 ? errno : EIO);
}

}  // namespace output
