// Text going out through one fixed buffer, with the number formatting the reports need, and
// the escaping of text from outside (paths, disk names) that every program's lines share.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace output {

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

// Two upper-case hexadecimal digits of the low byte of `value`.
constexpr std::size_t kHex2 = 2;
inline char* hex2(char* at, unsigned value) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    at[0] = kHexDigits[(value >> 4) & 0xF];
    at[1] = kHexDigits[value & 0xF];
    return at + 2;
}

// One byte of text from outside as a line shows it: a control byte as \xNN with two
// upper-case hexadecimal digits, so that the text can neither forge a line nor drive the
// terminal; any other byte as it is (UTF-8, Shift_JIS).
constexpr std::size_t kMaxEscapedByte = 4;
inline char* escapedByte(char* at, unsigned char byte) {
    if (!isControlByte(byte)) {
        *at = char(byte);
        return at + 1;
    }
    return hex2(literal(at, "\\x"), byte);
}

}  // namespace put

// Where an Output's bytes go once its buffer is full or flushed.
class Destination {
public:
    // Takes `count` bytes; 0, or the errno value of the write that failed.
    virtual int write(const char* bytes, std::size_t count) = 0;

protected:
    ~Destination() = default;
};

class Output {
public:
    // Writes through `buffer` (`capacity` bytes, at least kMaxRoom, the caller's) into
    // `destination`; with none, what does not fit the buffer is dropped.
    Output(char* buffer, std::size_t capacity, Destination* destination)
        : buffer_(buffer), capacity_(capacity), destination_(destination) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for `count` bytes at the end of the buffer (count at most kMaxRoom); what is
    // written there counts once advance() is given its end.
    static constexpr std::size_t kMaxRoom = 1024;
    char* room(std::size_t count) {
        if (capacity_ - used_ < count) flush();
        return buffer_ + used_;
    }
    void advance(char* end) { used_ = std::size_t(end - buffer_); }

    // Where the next byte goes, for taking back what a few writes made (written()).
    struct Mark {
        std::size_t used;
        std::size_t flushes;
    };
    Mark mark() const { return Mark{used_, flushes_}; }
    // What was written since `m`, still in the buffer; null when a flush has handed part of
    // it over.
    const char* written(Mark m, std::size_t& count) const {
        if (m.flushes != flushes_) return nullptr;
        count = used_ - m.used;
        return buffer_ + m.used;
    }
    // What the buffer holds, not yet handed over.
    const char* buffered(std::size_t& count) const {
        count = used_;
        return buffer_;
    }

    void text(const char* s);
    void bytes(const char* s, std::size_t count);
    template <std::size_t Size>
    void literal(const char (&s)[Size]) {
        static_assert(Size - 1 <= kMaxRoom, "a literal fits the room handed out");
        advance(put::literal(room(Size - 1), s));
    }
    void put(char c) {
        if (used_ == capacity_) flush();
        buffer_[used_++] = c;
    }
    void decimal(std::int64_t value) { advance(put::decimal(room(put::kMaxDecimal), value)); }
    void byteDecimal(unsigned value) {
        advance(put::byteDecimal(room(put::kMaxByteDecimal), value));
    }
    // Two upper-case hexadecimal digits.
    void hex2(unsigned value) { advance(put::hex2(room(put::kHex2), value)); }
    // Hands what is buffered to the destination.
    void flush();
    // Drops what is buffered and not yet handed over.
    void discard() {
        used_ = 0;
        ++flushes_;
    }
    // The errno value of the first write to the destination that failed; 0 while none has.
    int writeError() const { return writeError_; }
    // Drops what is buffered and forgets a failed write: the Output starts afresh.
    void reset() {
        discard();
        writeError_ = 0;
    }

private:
    void write(const char* s, std::size_t count);

    char* buffer_;
    std::size_t capacity_;
    Destination* destination_;
    int writeError_ = 0;
    std::size_t used_ = 0;
    std::size_t flushes_ = 0;
};

// `text` from outside, such as a path or a disk name, escaped as put::escapedByte shows it.
void writeEscaped(Output& out, const char* text);
void writeEscaped(Output& out, const char* text, std::size_t length);

// Standard output through an Output of its own buffer: stdio's own is turned off, since it
// would only split every write in two. Construct before anything else writes to standard
// output.
class StandardOutput : public Output {
public:
    StandardOutput();

private:
    class Stream : public Destination {
    public:
        int write(const char* bytes, std::size_t count) override;
    };
    Stream stream_;
    char storage_[64 * 1024];
};

}  // namespace output
