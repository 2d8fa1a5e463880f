// IMD, the archivists' interchange image: a text header, then each track with its sector
// numbers and each sector's data, marks and all.
#pragma once

#include "d88/ByteSource.h"
#include "d88/D88Writer.h"
#include "formats/ImageFormat.h"
#include "formats/Loading.h"
#include "formats/Writing.h"

namespace formats {

// Certain when the input starts with "IMD " and its header ends.
Sureness recogniseImd(d88::ByteSource& source);

LoadResult loadImd(d88::ByteSource& source, d88::D88Writer& writer);

WriteResult writeImd(DiskTracks& tracks, d88::ByteSink& sink, Losses& losses);

}  // namespace formats
