#include "inspect/Output.h"

#include <cstdio>
#include <cstring>

namespace d88info {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The decimal digits of 0 to 255, worked out once at compile time.
struct ByteDigits {
    char digits[256][3];
    unsigned char length[256];
};

constexpr ByteDigits makeByteDigits() {
    ByteDigits table{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        if (v >= 100) table.digits[v][n++] = char('0' + v / 100);
        if (v >= 10) table.digits[v][n++] = char('0' + v / 10 % 10);
        table.digits[v][n++] = char('0' + v % 10);
        table.length[v] = static_cast<unsigned char>(n);
    }
    return table;
}

constexpr ByteDigits kByteDigits = makeByteDigits();

}  // namespace

void Output::text(const char* s) { bytes(s, std::strlen(s)); }

void Output::bytes(const char* s, std::size_t count) {
    if (count > sizeof buffer_ - used_) {
        flush();
        if (count > sizeof buffer_) {
            std::fwrite(s, 1, count, stdout);
            return;
        }
    }
    std::memcpy(buffer_ + used_, s, count);
    used_ += count;
}

void Output::decimal(std::int64_t value) {
    char digits[24];
    int at = sizeof digits;
    // Negated in unsigned arithmetic, so that the most negative value has a magnitude too.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = '-';
    bytes(digits + at, sizeof digits - std::size_t(at));
}

void Output::byteDecimal(unsigned value) {
    value &= 0xFF;
    bytes(kByteDigits.digits[value], kByteDigits.length[value]);
}

void Output::hex2(unsigned value) {
    put(kHexDigits[(value >> 4) & 0xF]);
    put(kHexDigits[value & 0xF]);
}

void Output::flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
}

}  // namespace d88info
