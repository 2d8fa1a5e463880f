/*
 * Converts between a disk's tracks and a plain run of equal-sized sectors. Loading reads a track
 * of the input at a time and hands its sectors to the writer under IDs made from their place.
 * Writing goes the other way: plainLayout settles the geometry, then writePlainSectors sorts each
 * track's sectors into places by sector number, counting in `losses` what does not fit. Both
 * directions build the track in the one shared buffer trackBytes, so they cannot run at the same
 * time.
 */
#include "formats/PlainSectors.h"

#include <cstring>

namespace formats {

namespace {

unsigned char trackBytes[kMaxTrackBytes];

d88::SectorRecord recordOf(int c, int h, int r, int n) {
    d88::SectorRecord record = {};
    record.bytes[0] = static_cast<unsigned char>(c);
    record.bytes[1] = static_cast<unsigned char>(h);
    record.bytes[2] = static_cast<unsigned char>(r);
    record.bytes[3] = static_cast<unsigned char>(n);
    return record;
}

// The most frequent of `values` (counts by value, `range` of them); the lowest on a tie.
int mostFrequent(const int* counts, int range) {
    int best = 0;
    for (int v = 1; v < range; ++v) {
        if (counts[v] > counts[best]) best = v;
    }
    return best;
}

}  // namespace

LoadResult loadPlainSectors(InputReader& input, std::int64_t offset, const Geometry& geometry,
                            d88::D88Writer& writer) {
    d88::DiskLabel label = {};
    label.mediaType = mediaTypeFor(geometry);
    writer.beginDisk(label);
    const int size = geometry.sectorSize;
    const int n = geometry.sizeCode();
    for (int c = 0; c < geometry.cylinders; ++c) {
        for (int h = 0; h < geometry.heads; ++h) {
            if (!input.read(offset, trackBytes, int(geometry.trackBytes()),
                            "the sectors end before the geometry's last")) {
                return input.result();
            }
            offset += geometry.trackBytes();
            // Track numbers keep two heads per cylinder even on a one-headed disk, which thus
            // fills tracks 0, 2, 4 and so on.
            writer.beginTrack(2 * c + h, geometry.sectors);
            for (int s = 0; s < geometry.sectors; ++s) {
                writer.writeSector(recordOf(c, h, s + 1, n), trackBytes + s * size, size);
            }
        }
    }
    writer.endDisk();
    return LoadResult{};
}

bool plainGeometryOf(DiskTracks& tracks, Geometry& out) {
    static int countsOfCount[d88::kMaxDumpTrackRecords + 1];
    int countsOfSizeCode[7] = {};
    // The array is static, so the counts of the call before must be cleared.
    std::memset(countsOfCount, 0, sizeof countsOfCount);
    int lastTrack = -1;
    bool secondHead = false;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        if (!tracks.load(t)) return false;
        if (tracks.count() == 0) continue;
        lastTrack = t;
        if (t % 2 == 1) secondHead = true;
        ++countsOfCount[tracks.count()];
        for (int i = 0; i < tracks.count(); ++i) {
            for (int n = 0; n <= 6; ++n) {
                // A size that is not 128 << n for n from 0 to 6 (128 to 8192 bytes) gets no vote,
                // though its sector still counts in the track's sector count.
                if (tracks.sector(i).dataSize() == 128 << n) ++countsOfSizeCode[n];
            }
        }
    }
    if (lastTrack < 0) return false;
    Geometry geometry;
    geometry.heads = secondHead ? 2 : 1;
    // Tracks alternate heads, so a last track of 153 gives 153 / 2 + 1 = 77 cylinders. Empty
    // tracks before it are covered by the layout too.
    geometry.cylinders = lastTrack / 2 + 1;
    geometry.sectors = mostFrequent(countsOfCount, d88::kMaxDumpTrackRecords + 1);
    const int n = mostFrequent(countsOfSizeCode, 7);
    // With no votes mostFrequent returns 0, which would pass for 128-byte sectors; the zero count
    // tells the two apart.
    if (countsOfSizeCode[n] == 0) return false;
    geometry.sectorSize = 128 << n;
    if (geometry.sectors > kMaxSectorsPerTrack) geometry.sectors = kMaxSectorsPerTrack;
    // The count is capped a second time by bytes, rounding down so that a track stays a whole
    // number of sectors within trackBytes.
    if (geometry.trackBytes() > kMaxTrackBytes) {
        geometry.sectors = int(kMaxTrackBytes / geometry.sectorSize);
    }
    if (!geometry.valid()) return false;
    out = geometry;
    return true;
}

// A given geometry is passed on unexamined, without loading a track.
WriteResult plainLayout(DiskTracks& tracks, const Geometry* given, Geometry& out) {
    if (given != nullptr) {
        out = *given;
        return WriteResult::kWritten;
    }
    if (plainGeometryOf(tracks, out)) return WriteResult::kWritten;
    // plainGeometryOf returns false both for a failed read and for a disk without a usable layout;
    // a failure kept by `tracks` takes precedence.
    return tracks.failure() != WriteResult::kWritten ? tracks.failure() : WriteResult::kNoLayout;
}

// The geometry must have at most kMaxSectorsPerTrack sectors and kMaxTrackBytes bytes a track,
// since placeOf and trackBytes are sized by these. Tracks go out one by one, so on a failure the
// earlier ones are already in the sink.
WriteResult writePlainSectors(DiskTracks& tracks, const Geometry& geometry, d88::ByteSink& sink,
                              std::int64_t offset, Losses& losses) {
    const d88::DiskFacts& facts = tracks.image().diskFacts();
    countLostLabel(facts, losses);
    if (facts.mediaType != mediaTypeFor(geometry)) losses.add(Loss::kMediaType);
    const int size = geometry.sectorSize;
    const int n = geometry.sizeCode();
    int placeOf[kMaxSectorsPerTrack];
    for (int t = 0; t < d88::kTrackCount; ++t) {
        if (!tracks.load(t)) return tracks.failure();
        const int c = t / 2;
        const int h = t % 2;
        if (c >= geometry.cylinders || h >= geometry.heads) {
            losses.add(Loss::kSectorDropped, tracks.count());
            continue;
        }
        for (int s = 0; s < geometry.sectors; ++s) placeOf[s] = -1;
        for (int i = 0; i < tracks.count(); ++i) {
            const int place = tracks.sector(i).id().r - 1;
            // Sector number 1 goes to place 0; number 0 gives place -1 and is dropped. Of two
            // sectors with the same number the first keeps the place and the second counts as
            // dropped.
            if (place >= 0 && place < geometry.sectors && placeOf[place] < 0) {
                placeOf[place] = i;
            } else {
                losses.add(Loss::kSectorDropped);
            }
        }
        unsigned char* at = trackBytes;
        for (int s = 0; s < geometry.sectors; ++s, at += size) {
            if (placeOf[s] < 0) {
                std::memset(at, kFillerByte, std::size_t(size));
                losses.add(Loss::kSectorMissing);
                continue;
            }
            const d88::SectorDetails& sector = tracks.sector(placeOf[s]);
            countLostMarks(sector, losses);
            // The sector number matches by the choice of place, so a mismatch here lies in the
            // cylinder, head or size code.
            if (!sector.id().matches(c, h, s + 1, n)) losses.add(Loss::kIdNotItsPlace);
            int held = 0;
            const unsigned char* data = tracks.data(placeOf[s], held);
            if (data == nullptr) return tracks.failure();
            if (held != size) losses.add(Loss::kSizeChanged);
            // A 128-byte sector in a 256-byte place is followed by 128 filler bytes; a 512-byte
            // one keeps its first 256.
            const int kept = held < size ? held : size;
            std::memcpy(at, data, std::size_t(kept));
            std::memset(at + kept, kFillerByte, std::size_t(size - kept));
        }
        // The offset follows the geometry's heads, not the track number: cylinder 3, head 1 of two
        // heads is the eighth track (3 * 2 + 1 = 7 before it), while cylinder 3 of one head has 3
        // before it.
        const std::int64_t trackOffset =
            offset + (std::int64_t(c) * geometry.heads + h) * geometry.trackBytes();
        sink.writeAt(trackOffset, trackBytes, geometry.trackBytes());
    }
    return WriteResult::kWritten;
}

}  // namespace formats
