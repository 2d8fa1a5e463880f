// Raw sector images (.2d, .2dd, .2hd, .hdm, .xdf, .dsk, .img): the sectors alone, in logical
// sector order, their geometry told by the file's size (formats/Geometry.h) or by the user.
#pragma once

#include "d88/ByteSource.h"
#include "d88/D88Writer.h"
#include "formats/Geometry.h"
#include "formats/ImageFormat.h"
#include "formats/Loading.h"
#include "formats/Writing.h"

namespace formats {

// Possible when `size` is the size of a layout of the table, else not: a raw image has no
// signature of its own.
Sureness recogniseRaw(std::int64_t size, const char* name);

// Decodes the raw image in `source` into one disk through `writer`, with `geometry` when given
// (its size must then be the input's) and otherwise the geometry of its size and name.
LoadResult loadRaw(d88::ByteSource& source, const char* name, const Geometry* geometry,
                   d88::D88Writer& writer);

// Writes the selected disk of `tracks` as a raw image into `sink`, laid out as `geometry`
// when given, else as its sectors make it (plainGeometryOf).
WriteResult writeRaw(DiskTracks& tracks, const Geometry* geometry, d88::ByteSink& sink,
                     Losses& losses);

}  // namespace formats
