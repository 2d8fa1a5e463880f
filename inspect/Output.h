// Standard output through one fixed buffer, with the number formatting the reports need.
// A report of 64 disks prints some hundred thousand small numbers; writing them straight into
// the buffer, rather than through printf, is most of what keeps d88info close to the speed of
// reading the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace d88info {

// Bytes that would break a line or drive a terminal: 0x00 to 0x1F and 0x7F. Text that comes
// from the image or the command line shows them as \xNN (JSON: as \u00NN where it escapes).
inline bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Writers into room that Output::room has handed out: each returns the end of what it wrote.
namespace put {

// The decimal digits of 0 to 999, padded to four bytes so that one copy writes them.
constexpr int kSmallNumbers = 1000;
struct SmallDigits {
    char digits[kSmallNumbers][4];
    unsigned char length[kSmallNumbers];
};
extern const SmallDigits kSmallDigits;

// Writes 4 bytes, keeps the 1 to 3 that are digits.
inline char* smallDecimal(char* at, unsigned value) {
    std::memcpy(at, kSmallDigits.digits[value], 4);
    return at + kSmallDigits.length[value];
}

// 0 to 255, the size of every ID field.
inline char* byteDecimal(char* at, unsigned value) { return smallDecimal(at, value & 0xFF); }

// "00" to "99", for writing two digits at a time.
extern const char kDigitPairs[];
// "0000" to "9999".
constexpr unsigned kFourDigitValues = 10000;
struct FourDigits {
    char digits[kFourDigitValues][4];
};
extern const FourDigits kFourDigits;
// Exactly four digits, 0000 to 9999.
inline char* fourDigits(char* at, unsigned value) {
    std::memcpy(at, kFourDigits.digits[value], 4);
    return at + 4;
}

// Any value, at most kMaxDecimal bytes; most are small, as sector counts and sizes are.
constexpr std::size_t kMaxDecimal = 20;
char* largeDecimal(char* at, std::int64_t value);
inline char* decimal(char* at, std::int64_t value) {
    return value >= 0 && value < kSmallNumbers ? smallDecimal(at, unsigned(value))
                                               : largeDecimal(at, value);
}

// A string literal, its length known at compile time.
template <std::size_t Size>
inline char* literal(char* at, const char (&s)[Size]) {
    std::memcpy(at, s, Size - 1);
    return at + Size - 1;
}

}  // namespace put

class Output {
public:
    // Output is standard output's buffer: stdio's own is turned off, since it would only
    // split every write in two. Construct before anything else writes to standard output.
    Output();

    // Room for `count` bytes at the end of the buffer (count at most kMaxRoom); what is
    // written there counts once advance() is given its end.
    static constexpr std::size_t kMaxRoom = 1024;
    char* room(std::size_t count) {
        if (sizeof buffer_ - used_ < count) flush();
        return buffer_ + used_;
    }
    void advance(char* end) { used_ = std::size_t(end - buffer_); }

    void text(const char* s);
    void bytes(const char* s, std::size_t count);
    template <std::size_t Size>
    void literal(const char (&s)[Size]) {
        static_assert(Size - 1 <= kMaxRoom, "a literal fits the room handed out");
        advance(put::literal(room(Size - 1), s));
    }
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void decimal(std::int64_t value) { advance(put::decimal(room(put::kMaxDecimal), value)); }
    void byteDecimal(unsigned value) { advance(put::byteDecimal(room(4), value)); }
    // Two upper-case hexadecimal digits.
    void hex2(unsigned value);
    // Hands what is buffered to standard output.
    void flush();
    // Drops what is buffered and not yet handed over.
    void discard() { used_ = 0; }
    // The errno value of the first write to standard output that failed; 0 while none has.
    int writeError() const { return writeError_; }

private:
    void write(const char* s, std::size_t count);

    int writeError_ = 0;
    std::size_t used_ = 0;
    char buffer_[64 * 1024];
};

}  // namespace d88info
