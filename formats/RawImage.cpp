/*
 * Loads and writes images that are nothing but sectors, by settling a geometry and leaving the
 * sectors to the plain-sector functions at offset 0.
 */
#include "formats/RawImage.h"

#include "formats/PlainSectors.h"

namespace formats {

Sureness recogniseRaw(std::int64_t size, const char* name) {
    Geometry geometry;
    // The geometry found is dropped; loadRaw looks it up again from the same size and name.
    return geometryForSize(size, name, geometry) ? Sureness::kPossible : Sureness::kNot;
}

LoadResult loadRaw(d88::ByteSource& source, const char* name, const Geometry* geometry,
                   d88::D88Writer& writer) {
    InputReader input(source);
    std::int64_t size = 0;
    if (!input.size(size)) return input.result();
    Geometry layout;
    if (geometry != nullptr) {
        layout = *geometry;
        // A given geometry must account for the input to the byte, so a mismatch ends the load
        // before the writer has begun a disk.
        if (layout.bytes() != size) return malformed("its size is not that of the geometry given");
    } else if (!geometryForSize(size, name, layout)) {
        return unsupported("its size is that of no raw layout known; --geometry tells it");
    }
    return loadPlainSectors(input, 0, layout, writer);
}

WriteResult writeRaw(DiskTracks& tracks, const Geometry* geometry, d88::ByteSink& sink,
                     Losses& losses) {
    Geometry layout;
    const WriteResult laid = plainLayout(tracks, geometry, layout);
    // Without a layout nothing has been written to the sink yet.
    if (laid != WriteResult::kWritten) return laid;
    return writePlainSectors(tracks, layout, sink, 0, losses);
}

}  // namespace formats
