// Standard output through one fixed buffer, with the number formatting the reports need.
// A report of 64 disks prints some million small numbers; writing them straight into the
// buffer, rather than through printf, is most of what keeps d88info close to the speed of
// reading the file.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace d88info {

// Bytes that would break a line or drive a terminal: 0x00 to 0x1F and 0x7F. Text that comes
// from the image or the command line shows them as \xNN (JSON: as \u00NN where it escapes).
inline bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The bytes of a disk name that the JSON document and the map show as they are: printable
// ASCII but the backslash, so that \xNN there, which every other byte becomes, is always one
// byte.
inline bool isPlainNameByte(unsigned char byte) {
    return byte < 0x80 && byte != '\\' && !isControlByte(byte);
}

// Writers into room that Output::room has handed out: each returns the end of what it wrote.
namespace put {

// Any value, at most kMaxDecimal bytes.
constexpr std::size_t kMaxDecimal = 20;
inline char* decimal(char* at, std::int64_t value) {
    return std::to_chars(at, at + kMaxDecimal, value).ptr;
}

// 0 to 255, the size of every ID field: at most 3 bytes.
constexpr std::size_t kMaxByteDecimal = 3;
inline char* byteDecimal(char* at, unsigned value) {
    return std::to_chars(at, at + kMaxByteDecimal, value & 0xFF).ptr;
}

// A string literal, its length known at compile time.
template <std::size_t Size>
inline char* literal(char* at, const char (&s)[Size]) {
    std::memcpy(at, s, Size - 1);
    return at + Size - 1;
}

}  // namespace put

class Output;
// `text` from outside, such as a path or a disk name: control bytes shown as \xNN with two
// upper-case hexadecimal digits, so that it can neither forge a line nor drive the terminal;
// other bytes as they are (UTF-8, Shift_JIS).
void writeEscaped(Output& out, const char* text);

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
    void byteDecimal(unsigned value) { advance(put::byteDecimal(room(put::kMaxByteDecimal), value)); }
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
