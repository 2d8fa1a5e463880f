/*
 * Gathers bytes in one fixed buffer and hands them to stdout when the next piece would not fit or
 * flush() is called. A piece larger than the whole buffer goes straight out after what was
 * waiting, so order is kept.
 */
#include "inspect/Output.h"

#include <cerrno>
#include <cstdio>

#include "cli/StandardStreams.h"

namespace d88info {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void writeEscaped(Output& out, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (isControlByte(byte)) {
            out.literal("\\x");
            out.hex2(byte);
        } else {
            out.put(char(byte));
        }
    }
}

Output::Output() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void Output::text(const char* s) { bytes(s, std::strlen(s)); }

void Output::bytes(const char* s, std::size_t count) {
    if (count > sizeof buffer_ - used_) {
        flush();
        if (count > sizeof buffer_) {
            write(s, count);
            return;
        }
    }
    std::memcpy(buffer_ + used_, s, count);
    used_ += count;
}

void Output::hex2(unsigned value) {
    put(kHexDigits[(value >> 4) & 0xF]);
    put(kHexDigits[value & 0xF]);
}

// The buffer counts as empty even after a failed write, so later output still finds room.
void Output::flush() {
    if (used_ > 0) write(buffer_, used_);
    used_ = 0;
}

// Keeps the first failure only. errno is cleared beforehand so that a stale value is not taken for
// this write's; EIO stands in when fwrite sets none.
void Output::write(const char* s, std::size_t count) {
    errno = 0;
    if (std::fwrite(s, 1, count, stdout) != count && writeError_ == 0) {
        writeError_ = cli::writeErrno(errno != 0 ? errno : EIO);
    }
}

}  // namespace d88info
