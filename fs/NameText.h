// The characters of a stored name: the machine's own half-width kana (JIS X 0201) or Shift_JIS,
// decoded to Unicode and written as UTF-8.
#pragma once

#include <cstdint>

namespace fs {

enum class Charset {
    kHalfWidthKana,  // ASCII, and A1-DF as the half-width katakana U+FF61-U+FF9F
    kShiftJis,       // that, and two-byte characters (code page 932)
};

constexpr int kShiftJisLeads = 60;    // 81-9F, E0-FC
constexpr int kShiftJisTrails = 189;  // 40-FC
extern const std::uint16_t kShiftJisTable[kShiftJisLeads][kShiftJisTrails];

// The character that starts at `bytes` (of `length`, at least 1): its code point, or -1 when
// the byte stands for none (a control byte, a graphic character of the machine's own, half of
// a pair that is not one). `used` is set to the bytes it took: 1, or 2 for a pair.
int decodeCharacter(const unsigned char* bytes, int length, Charset charset, int& used);

// Writes each character of the `length` stored bytes into `out` as `put(out, cp, first, used)`
// writes it (cp -1 for one that stands for none, its `used` bytes from `first`), returning the
// bytes it wrote; returns the bytes written in all.
template <typename Put>
int writeCharacters(const unsigned char* bytes, int length, Charset charset, char* out, Put put) {
    int written = 0;
    for (int at = 0; at < length;) {
        int used = 1;
        const int cp = decodeCharacter(bytes + at, length - at, charset, used);
        written += put(out + written, cp, bytes + at, used);
        at += used;
    }
    return written;
}

// Writes code point `cp` (below 0x10000) as UTF-8 at `out`; returns the bytes written, 1 to 3.
int putUtf8(char* out, int cp);

// The UTF-8 text of `length` stored bytes, each byte that stands for no character as U+FFFD,
// into `out`, which holds at least 3 x length + 1; zero-ended. Returns the bytes written.
int decodeName(const unsigned char* bytes, int length, Charset charset, char* out);

}  // namespace fs
