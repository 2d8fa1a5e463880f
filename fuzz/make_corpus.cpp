// Writes the fuzzers' seed corpus into a folder: well-formed images, several disks in one file,
// sectors stored out of order, files cut short at every kind of place, and a few damaged ones.
//
//   make_corpus FOLDER
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cut/CutTable.h"
#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "formats/FdiImage.h"
#include "formats/HfeImage.h"
#include "formats/ImdImage.h"
#include "formats/RawImage.h"
#include "testing/ImageBuilder.h"

namespace {

using d88test::Bytes;
using d88test::Disk;

// Each seed is a name paired with bytes, and the whole list is built in memory before the first
// file is written. `seeds` describes a few sound disks, then either alters a copy of a description
// before the image builder turns it into bytes, or cuts short bytes already built.
// `addOtherFormats` appends to the same list by passing a built D88 image through the reader and
// on to the writer of each format. `main` writes the list in order and ends at the first file that
// fails, so the files before it stay in the folder.
constexpr std::uint32_t kShuffle = 0xC0FFEEu;

// Works on its own copy of the bytes, so one image can be cut at several places. `size` must not
// exceed the length: a larger one would pad with zeros instead of cutting.
Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Only the tracks the cut reads, 16 sectors of 256 bytes each, stored out of order.
Disk cutDisk() {
    const Disk full = d88test::standardDisk(57, 16, 1, kShuffle);
    Disk disk;
    disk.name = "CUT";
    constexpr int kTrackBytes = 16 * 256;
    for (const cut::CutEntry& entry : cut::cutTable) {
        // Rounds up to whole tracks: a length of 4096 gives one track, 4097 gives two.
        const int tracks = (entry.length + kTrackBytes - 1) / kTrackBytes;
        for (int track = entry.track; track < entry.track + tracks; ++track) {
            // `at` throws if the table names a track the full disk does not have, rather than
            // adding an empty one.
            disk.tracks[track] = full.tracks.at(track);
        }
    }
    return disk;
}

std::vector<std::pair<std::string, Bytes>> seeds() {
    // Two tracks of four 128-byte sectors. The altered disks below are copies of it, so each
    // differs from a sound image just in the fields it sets.
    const Disk tiny = d88test::standardDisk(2, 4, 0, 0);
    const Bytes tinyImage = d88test::buildImage(tiny);
    const Disk small = d88test::standardDisk(6, 16, 1, kShuffle);
    const Bytes smallImage = d88test::buildImage(small);
    // The first track of `small` starts right after the header, with its first record.
    const std::size_t firstRecord = d88::kDiskHeaderSize;

    std::vector<std::pair<std::string, Bytes>> out;
    out.emplace_back("empty", Bytes{});
    out.emplace_back("tiny", tinyImage);
    out.emplace_back("small-shuffled", smallImage);
    out.emplace_back("cut", d88test::buildImage(cutDisk()));
    out.emplace_back("multi-disk",
                     d88test::buildImage({d88test::standardDisk(2, 4, 0, 0, 0),
                                          d88test::standardDisk(3, 2, 1, kShuffle, 1),
                                          d88test::standardDisk(2, 3, 2, 0, 2)}));

    out.emplace_back("truncated-header", truncated(smallImage, d88::kDiskHeaderSize / 2));
    out.emplace_back("truncated-record", truncated(smallImage, firstRecord + 9));
    // Ends 100 bytes into the 256 bytes of the first sector, after a complete record.
    out.emplace_back("truncated-data",
                     truncated(smallImage, firstRecord + d88::kSectorRecordSize + 100));
    out.emplace_back("truncated-track", truncated(smallImage, smallImage.size() / 2));

    Disk zeroSize = tiny;
    zeroSize.diskSize = 0;
    out.emplace_back("disk-size-zero", d88test::buildImage(zeroSize));

    Disk negative = tiny;
    negative.diskSize = -1;
    negative.trackEntryOverrides[1] = -16;
    out.emplace_back("negative-sizes", d88test::buildImage(negative));

    Disk huge = tiny;
    huge.diskSize = 0x7FFFFFFF;
    // Still a positive 32-bit offset, but adding one 256-byte sector to it gives 0x80000000, past
    // the signed maximum.
    huge.trackEntryOverrides[1] = 0x7FFFFF00;
    out.emplace_back("huge-sizes", d88test::buildImage(huge));

    Disk entryAtEnd = tiny;
    // The offset equals the length of the unaltered image, one past its last byte: the smallest
    // offset that has nothing behind it.
    entryAtEnd.trackEntryOverrides[1] = std::int32_t(tinyImage.size());
    out.emplace_back("track-entry-at-end", d88test::buildImage(entryAtEnd));

    Disk counts = tiny;
    // Zero and 65535 are the two ends of the 16-bit sector count, on tracks that hold four
    // records.
    counts.tracks[0].sectors[0].sectorCount = 0;
    counts.tracks[1].sectors[0].sectorCount = 65535;
    out.emplace_back("sector-counts", d88test::buildImage(counts));

    Disk sizes = tiny;
    // Code 7 means 128 << 7 = 16384 bytes; code 255 would shift by far more than an int has bits.
    sizes.tracks[0].sectors[1].id.n = 7;
    sizes.tracks[0].sectors[2].id.n = 255;
    sizes.tracks[1].sectors[0].dataSize = 65535;
    // Two records of the track now carry the same ID, so a lookup by that ID has two candidates.
    sizes.tracks[1].sectors[1].id = sizes.tracks[1].sectors[2].id;
    out.emplace_back("size-codes-and-duplicates", d88test::buildImage(sizes));

    // What real images show: the older 160-entry table, an emulator's empty tracks, a last
    // track that runs short before a second disk, entries inside the header, marked sectors,
    // write protect and bytes after the disk.
    Disk older = tiny;
    older.shortTrackTable = true;
    out.emplace_back("short-track-table", d88test::buildImage(older));
    Disk empty = tiny;
    // Tracks 2 to 79 stay absent, which leaves a gap in the track table before these.
    for (int t = 80; t < 84; ++t) empty.tracks[t] = d88test::unformattedTrack(4352);
    out.emplace_back("empty-tracks", d88test::buildImage(empty));
    Disk shortLast = tiny;
    shortLast.tracks[1].sectors.resize(1);
    shortLast.tracks[1].sectors[0].sectorCount = 16;
    // The order matters: the short track keeps one record that claims 16, and what follows it in
    // the file is the header of the second disk.
    out.emplace_back("short-last-track", d88test::buildImage({shortLast, tiny}));
    Disk marked = tiny;
    marked.writeProtect = d88::kWriteProtected;
    marked.trackEntryOverrides[5] = 0x100;
    // 0x2A0 is 32 + 160 * 4, the first byte after a 160-entry table, and still inside the header
    // of a 164-entry one.
    marked.trackEntryOverrides[6] = 0x2A0;
    marked.tracks[0].sectors[0].status = d88::kStatusDataCrcError;
    marked.tracks[0].sectors[1].status = d88::kStatusDeletedData;
    marked.tracks[0].sectors[1].deletedMark = 0x10;
    marked.tracks[0].sectors[2].density = d88::kSingleDensity;
    marked.trailingBytes = Bytes(3, 0xFF);
    out.emplace_back("marked-sectors", d88test::buildImage(marked));
    return out;
}

// A disk in each of the other formats, as their writers write it, for the readers of those
// formats; and each cut short.
void addOtherFormats(std::vector<std::pair<std::string, Bytes>>& out) {
    Disk marked = d88test::standardDisk(2, 4, 0, 0);
    marked.tracks[0].sectors[0].status = d88::kStatusDataCrcError;
    marked.tracks[0].sectors[1].status = d88::kStatusIdCrcError;
    marked.tracks[0].sectors[2].status = d88::kStatusNoDataMark;
    marked.tracks[1].sectors[0].deletedMark = 0x10;
    marked.tracks[1].sectors[1].density = d88::kSingleDensity;
    const Bytes image = d88test::buildImage(marked);
    // Each format is written into this same storage, so its bytes must be copied out before the
    // next turn overwrites them.
    static std::vector<unsigned char> storage(1 << 20);
    const char* names[] = {"raw", "fdi", "imd", "hfe"};
    for (int f = 0; f < 4; ++f) {
        d88::MemorySource source(image.data(), std::int64_t(image.size()));
        d88::D88Image reader;
        if (!reader.open(source) || !reader.selectDisk(0)) continue;
        d88::MemorySink sink(storage.data(), std::int64_t(storage.size()));
        formats::DiskTracks tracks(reader);
        formats::Losses losses;
        // Matches the disk built above: 1 * 2 * 4 * 128 = 1024 bytes, its two tracks of four
        // 128-byte sectors.
        const formats::Geometry geometry{1, 2, 4, 128};
        if (f == 0) formats::writeRaw(tracks, &geometry, sink, losses);
        if (f == 1) formats::writeFdi(tracks, nullptr, sink, losses);
        if (f == 2) formats::writeImd(tracks, sink, losses);
        if (f == 3) formats::writeHfe(tracks, sink, losses);
        if (sink.finish() != 0) continue;
        const Bytes written(sink.bytes(), sink.bytes() + sink.size());
        out.emplace_back(std::string("format-") + names[f], written);
        // Multiplies before dividing, since 2 / 3 alone is 0 in integers: 1000 bytes are cut to
        // 666.
        out.emplace_back(std::string("format-") + names[f] + "-cut",
                         truncated(written, written.size() * 2 / 3));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_corpus FOLDER\n", stderr);
        return 1;
    }
    std::vector<std::pair<std::string, Bytes>> all = seeds();
    addOtherFormats(all);
    for (const auto& [name, bytes] : all) {
        // Names must be unique, as a repeated one would lead to the same path. The ending is the
        // same for the other formats too; the fuzz targets receive just the bytes.
        const std::string path = std::string(argv[1]) + "/" + name + ".d88";
        if (!d88test::writeFile(path, bytes)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
