/*
 * Turns stored name bytes into UTF-8 one character at a time: decodeName passes its own writer to
 * the writeCharacters loop, which asks decodeCharacter for each code point and the bytes it took.
 */
#include "fs/NameText.h"

namespace fs {

namespace {

// Closes the gap between the two lead ranges to give a table row: 81-9F take rows 0 to 30, E0-FC
// rows 31 to 59.
int shiftJisLeadIndex(unsigned char lead) {
    if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
    if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + 0x1F;
    return -1;
}

}  // namespace

int decodeCharacter(const unsigned char* bytes, int length, Charset charset, int& used) {
    used = 1;
    const unsigned char b = bytes[0];
    if (b >= 0x20 && b < 0x7F) return b;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
    if (charset != Charset::kShiftJis) return -1;
    const int lead = shiftJisLeadIndex(b);
    if (lead < 0 || length < 2 || bytes[1] < 0x40 || bytes[1] > 0xFC) return -1;
    const int cp = kShiftJisTable[lead][bytes[1] - 0x40];
    // `used` is still 1 here, so after a pair that fails, its second byte is decoded as a
    // character of its own.
    if (cp == 0) return -1;
    used = 2;
    return cp;
}

int putUtf8(char* out, int cp) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
}

int decodeName(const unsigned char* bytes, int length, Charset charset, char* out) {
    // A byte that stands for no character as U+FFFD.
    auto put = [](char* to, int cp, const unsigned char*, int) {
        return putUtf8(to, cp < 0 ? 0xFFFD : cp);
    };
    const int written = writeCharacters(bytes, length, charset, out, put);
    out[written] = '\0';
    return written;
}

}  // namespace fs
