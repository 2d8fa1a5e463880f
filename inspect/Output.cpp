#include "inspect/Output.h"

#include <cerrno>
#include <cstdio>

#include "cli/StandardStreams.h"

namespace d88info {

namespace put {

namespace {

constexpr SmallDigits makeSmallDigits() {
    SmallDigits table{};
    for (int v = 0; v < kSmallNumbers; ++v) {
        int n = 0;
        if (v >= 100) table.digits[v][n++] = char('0' + v / 100);
        if (v >= 10) table.digits[v][n++] = char('0' + v / 10 % 10);
        table.digits[v][n++] = char('0' + v % 10);
        table.length[v] = static_cast<unsigned char>(n);
    }
    return table;
}

constexpr FourDigits makeFourDigits() {
    FourDigits table{};
    for (unsigned v = 0; v < kFourDigitValues; ++v) {
        table.digits[v][0] = char('0' + v / 1000);
        table.digits[v][1] = char('0' + v / 100 % 10);
        table.digits[v][2] = char('0' + v / 10 % 10);
        table.digits[v][3] = char('0' + v % 10);
    }
    return table;
}

}  // namespace

constexpr SmallDigits kSmallDigits = makeSmallDigits();

constexpr FourDigits kFourDigits = makeFourDigits();

extern const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* largeDecimal(char* at, std::int64_t value) {
    if (value < 0) *at++ = '-';
    // Negated in unsigned arithmetic, so that the most negative value has a magnitude too.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    if (magnitude < kSmallNumbers) return smallDecimal(at, unsigned(magnitude));
    int digits = 4;
    for (std::uint64_t bound = 10000; digits < 20 && magnitude >= bound; bound *= 10) ++digits;
    char* const end = at + digits;
    char* next = end;
    while (magnitude >= 100) {
        next -= 2;
        std::memcpy(next, kDigitPairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        std::memcpy(next - 2, kDigitPairs + 2 * magnitude, 2);
    } else {
        next[-1] = char('0' + magnitude);
    }
    return end;
}

}  // namespace put

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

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

void Output::flush() {
    if (used_ > 0) write(buffer_, used_);
    used_ = 0;
}

void Output::write(const char* s, std::size_t count) {
    errno = 0;
    if (std::fwrite(s, 1, count, stdout) != count && writeError_ == 0) {
        writeError_ = cli::writeErrno(errno != 0 ? errno : EIO);
    }
}

}  // namespace d88info
