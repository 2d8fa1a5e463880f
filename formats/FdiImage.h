// FDI, the PC-98 emulators' image: a header telling the geometry, then the sectors as a raw
// image holds them.
#pragma once

#include "d88/ByteSource.h"
#include "d88/D88Writer.h"
#include "formats/Geometry.h"
#include "formats/ImageFormat.h"
#include "formats/Loading.h"
#include "formats/Writing.h"

namespace formats {

// Likely when the header's fields agree with each other and with the input's size.
Sureness recogniseFdi(d88::ByteSource& source);

LoadResult loadFdi(d88::ByteSource& source, d88::D88Writer& writer);

// Writes the selected disk as FDI, laid out as `geometry` when given, else as its sectors
// make it.
WriteResult writeFdi(DiskTracks& tracks, const Geometry* geometry, d88::ByteSink& sink,
                     Losses& losses);

}  // namespace formats
