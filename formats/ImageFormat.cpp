/*
 * Looks formats up in two constant tables: one indexed by the enum's value for names, one searched
 * for file extensions. Both searches return false on no match and then leave `out` as it was.
 */
#include "formats/ImageFormat.h"

#include <cstring>

#include "formats/Geometry.h"

namespace formats {

namespace {

// Must keep the order of Format's enumerators, as the value is the index: kFdi is 2 and gives
// "fdi".
constexpr const char* kNames[] = {"d88", "raw", "fdi", "imd", "hfe"};
// Catches a missing name, but not two swapped ones.
static_assert(sizeof kNames / sizeof kNames[0] == kFormatCount, "a name for every format");

struct Extension {
    const char* text;
    Format format;
};

constexpr Extension kExtensions[] = {
    {"d88", Format::kD88}, {"d77", Format::kD88}, {"d68", Format::kD88}, {"1dd", Format::kD88},
    {"fdi", Format::kFdi}, {"imd", Format::kImd}, {"hfe", Format::kHfe}, {"2d", Format::kRaw},
    {"2dd", Format::kRaw}, {"2hd", Format::kRaw}, {"hdm", Format::kRaw}, {"xdf", Format::kRaw},
    {"dsk", Format::kRaw}, {"img", Format::kRaw}, {"raw", Format::kRaw},
};

}  // namespace

const char* formatName(Format format) { return kNames[int(format)]; }

bool formatNamed(const char* name, Format& out) {
    for (int i = 0; i < kFormatCount; ++i) {
        if (std::strcmp(kNames[i], name) == 0) {
            out = Format(i);
            return true;
        }
    }
    return false;
}

bool formatOfName(const char* name, Format& out) {
    // Seven characters and the terminating null, so a longer extension in the table could never
    // match.
    char extension[8];
    extensionOf(name, extension, int(sizeof extension));
    for (const Extension& known : kExtensions) {
        if (std::strcmp(known.text, extension) == 0) {
            out = known.format;
            return true;
        }
    }
    return false;
}

}  // namespace formats
