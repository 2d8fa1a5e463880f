/*
 * Makes disk geometries from a text or from a file's size and name, and derives from a geometry
 * its size code and media type. Results go out through a parameter that is left alone on failure,
 * except that the extension is emptied first.
 */
#include "formats/Geometry.h"

#include <cstdlib>
#include <cstring>

namespace formats {

bool Geometry::valid() const {
    // The sector and track limits work together: 64 sectors of 1,024 bytes make 65,536 and just
    // fit, while 64 of 2,048 do not.
    return cylinders >= 1 && cylinders <= kMaxCylinders && heads >= 1 && heads <= kMaxHeads &&
           sectors >= 1 && sectors <= kMaxSectorsPerTrack && sizeCode() >= 0 &&
           trackBytes() <= kMaxTrackBytes;
}

int Geometry::sizeCode() const {
    // For 1,024 bytes the answer is 3, as 128 << 3 is 1,024; a size that is no such step, such as
    // 1,000, gives -1.
    for (int n = 0; (128 << n) <= kMaxSectorSize; ++n) {
        if ((128 << n) == sectorSize) return n;
    }
    return -1;
}

bool parseGeometry(const char* text, Geometry& out) {
    int fields[4];
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        // strtol would also take leading spaces and a sign, so a digit is demanded first.
        if (*at < '0' || *at > '9') return false;
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        // Checked before the value is narrowed to int; a number too big for long comes back as
        // LONG_MAX and is refused here too.
        if (value > 65536) return false;
        fields[i] = int(value);
        at = end;
        if (i < 3) {
            if (*at != 'x' && *at != 'X') return false;
            ++at;
        }
    }
    if (*at != '\0') return false;
    Geometry geometry;
    geometry.cylinders = fields[0];
    geometry.heads = fields[1];
    geometry.sectors = fields[2];
    geometry.sectorSize = fields[3];
    if (!geometry.valid()) return false;
    out = geometry;
    return true;
}

void extensionOf(const char* name, char* out, int room) {
    out[0] = '\0';
    const char* base = name;
    for (const char* at = name; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') base = at + 1;
    }
    const char* dot = std::strrchr(base, '.');
    // A name that only begins with a dot, such as ".dsk", has no extension.
    if (dot == nullptr || dot == base) return;
    const int length = int(std::strlen(dot + 1));
    if (length + 1 > room) return;
    // The loop runs through `length` itself, so the ending zero is copied too.
    for (int i = 0; i <= length; ++i) {
        const char c = dot[1 + i];
        out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
}

namespace {

struct RawLayout {
    std::int64_t size;
    const char* extension;  // the extension that picks this row; null: any
    Geometry geometry;
};

// Rows of one size: the one of the file's extension first, then the one of any extension.
constexpr RawLayout kRawLayouts[] = {
    {327680, "dsk", {80, 1, 8, 512}},   {327680, nullptr, {40, 2, 16, 256}},
    {368640, nullptr, {80, 1, 9, 512}}, {655360, "dsk", {80, 2, 8, 512}},
    {655360, nullptr, {80, 2, 16, 256}}, {737280, nullptr, {80, 2, 9, 512}},
    {1025024, nullptr, {77, 2, 26, 256}}, {1228800, nullptr, {80, 2, 15, 512}},
    {1261568, nullptr, {77, 2, 8, 1024}}, {1474560, nullptr, {80, 2, 18, 512}},
};

}  // namespace

bool geometryForSize(std::int64_t size, const char* name, Geometry& out) {
    // Holds seven characters and the zero; a longer extension comes back empty and matches only
    // the rows open to any.
    char extension[8];
    extensionOf(name, extension, int(sizeof extension));
    for (const RawLayout& layout : kRawLayouts) {
        if (layout.size != size) continue;
        if (layout.extension == nullptr || std::strcmp(layout.extension, extension) == 0) {
            out = layout.geometry;
            return true;
        }
    }
    return false;
}

int mediaTypeFor(const Geometry& geometry) {
    // Fifteen sectors of 512 bytes make 7,680, so 2HD; nine make 4,608, so the cylinders decide:
    // 80 give 2DD, 40 give 2D.
    if (geometry.trackBytes() > 5400) return kMedia2HD;
    return geometry.cylinders >= 60 ? kMedia2DD : kMedia2D;
}

}  // namespace formats
