// HFE, the image that floppy emulators play to a computer's drive cable: every track as the
// cells the head would pass, in FM or MFM, read back to sectors by their marks and CRCs.
#pragma once

#include "d88/ByteSource.h"
#include "d88/D88Writer.h"
#include "formats/ImageFormat.h"
#include "formats/Loading.h"
#include "formats/Writing.h"

namespace formats {

// Certain when the input starts with the signature "HXCPICFE".
Sureness recogniseHfe(d88::ByteSource& source);

// Finds the sectors of every track: an ID whose CRC is wrong is an ID CRC error (0xA0), a
// data field whose CRC is wrong a data CRC error (0xB0), an ID with no data field no data
// mark (0xF0), a deleted data mark deleted data (0x10).
LoadResult loadHfe(d88::ByteSource& source, d88::D88Writer& writer);

// Writes every track of the selected disk in the standard layout at the disk's data rate
// (500 kbit/s and 360 rpm for a 2HD disk, else 250 kbit/s and 300 rpm), a track longer only
// when its sectors need it; each sector with its own density, marks and CRCs as its status
// says.
WriteResult writeHfe(DiskTracks& tracks, d88::ByteSink& sink, Losses& losses);

}  // namespace formats
