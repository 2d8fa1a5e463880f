// A disk as plain sectors, track after track in the order of their logical sector numbers
// (cylinder, then head, then sector number from 1), every sector of one size: the body of a
// raw sector image and of FDI.
#pragma once

#include <cstdint>

#include "d88/ByteSink.h"
#include "d88/D88Writer.h"
#include "formats/Geometry.h"
#include "formats/Loading.h"
#include "formats/Losses.h"
#include "formats/Writing.h"

namespace formats {

// Decodes the sectors of `geometry` that lie from `offset` on in the input into one disk
// through `writer`: sector IDs of their place, no mark, the media type of the geometry.
LoadResult loadPlainSectors(InputReader& input, std::int64_t offset, const Geometry& geometry,
                            d88::D88Writer& writer);

// The layout that the selected disk's sectors make: cylinders and heads of its last present
// track, the sector count most of its tracks hold and the data size most of its sectors
// hold. False when it holds no sector of a size the layout can take (failure() of `tracks`
// set when a track could not be read).
bool plainGeometryOf(DiskTracks& tracks, Geometry& out);
// `given` when not null, else plainGeometryOf: kWritten, or why there is no layout.
WriteResult plainLayout(DiskTracks& tracks, const Geometry* given, Geometry& out);

// Writes the selected disk as plain sectors of `geometry` at `offset` on in `sink`: each place
// takes the first sector of the track with that sector number, cut or padded to the size, and
// a place with none the filler byte. What that loses goes into `losses`.
WriteResult writePlainSectors(DiskTracks& tracks, const Geometry& geometry, d88::ByteSink& sink,
                              std::int64_t offset, Losses& losses);

}  // namespace formats
