/*
 * Strings from outside are written between quotes in one pass: quotes and backslashes get a
 * backslash, control bytes a numeric escape, and non-ASCII bytes pass only as complete, valid
 * UTF-8 sequences. The JsonWriter methods call separate() first, which writes a comma where one is
 * due, and then put the value straight into the Output. writeIdMembers needs an object to be open.
 */
#include "output/Json.h"

#include <cstring>

namespace output {

namespace {

// The length of the well-formed UTF-8 sequence at `s` (at most `left` bytes), 0 if there is
// none: overlong forms, surrogates and code points above U+10FFFF do not count.
int utf8Length(const unsigned char* s, std::size_t left) {
    const unsigned char lead = s[0];
    int length;
    unsigned minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the bytes that are left.
    if (left < std::size_t(length)) return 0;
    unsigned code = lead & (0x3F >> (length - 1));
    // For E3 81 82 the lead leaves 3; then (3 << 6) | 1 is 0xC1, and (0xC1 << 6) | 2 is 0x3042.
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void writeJsonString(Output& out, const char* s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    const std::size_t size = std::strlen(s);
    out.put('"');
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        if (byte == '"' || byte == '\\') {
            out.put('\\');
            out.put(char(byte));
            ++i;
        } else if (isControlByte(byte)) {
            out.literal("\\u00");
            out.hex2(byte);
            ++i;
        } else if (byte < 0x80) {
            out.put(char(byte));
            ++i;
        } else if (const int length = utf8Length(bytes + i, size - i)) {
            out.bytes(s + i, std::size_t(length));
            i += std::size_t(length);
        } else {
            // One replacement for one bad byte, then the scan resumes at the next, so a valid
            // sequence right after it still passes.
            out.literal("\xEF\xBF\xBD");
            ++i;
        }
    }
    out.put('"');
}

void JsonWriter::boolean(bool value) {
    separate();
    if (value) {
        out_.literal("true");
    } else {
        out_.literal("false");
    }
}

void JsonWriter::plainString(const char* text) {
    separate();
    out_.put('"');
    out_.text(text);
    out_.put('"');
}

void writeIdMembers(JsonWriter& json, const d88::SectorId& id) {
    json.member("c", id.c);
    json.member("h", id.h);
    json.member("r", id.r);
    json.member("n", id.n);
}

}  // namespace output
