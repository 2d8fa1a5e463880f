// The image formats the converter reads and writes, and how sure a reader is that an input is
// of its format.
#pragma once

namespace formats {

enum class Format { kD88, kRaw, kFdi, kImd, kHfe };
constexpr int kFormatCount = int(Format::kHfe) + 1;

// "d88", "raw", "fdi", "imd", "hfe": the names of --to and of the programs' lines.
const char* formatName(Format format);
// The format of that name; false when there is none.
bool formatNamed(const char* name, Format& out);
// The format a file of this name is written in, by its extension: .d88 .d77 .d68 .1dd are
// D88, .fdi FDI, .imd IMD, .hfe HFE, and .2d .2dd .2hd .hdm .xdf .dsk .img .raw raw sector
// images. False for any other.
bool formatOfName(const char* name, Format& out);

// How sure a reader is that an input is of its format, from its content.
enum class Sureness {
    kNot,       // it cannot be
    kPossible,  // nothing speaks against it
    kLikely,    // its fields agree with each other and with the input's size
    kCertain,   // it carries the format's signature
};

}  // namespace formats
