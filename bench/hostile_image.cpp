// Writes a hostile image of nearly 2 GiB for the budget: one track of filler records whose
// data is 65,535 bytes each, which every entry of the track table points at. The file is
// written sparse, by seeking: only the header and the 16-byte records take room on the disk,
// so it costs a moment to make and little space to keep, yet a reader that reads the data it
// steps over reads all 2 GiB, and one that walks the track again for every lookup does that
// hundreds of times.
//
//   hostile_image fillers PATH        the filler records alone: no sector is found
//   hostile_image sectors-after PATH  the sectors of tracks 0 to 63 follow the fillers, as
//                                     the sample image holds them, so every cut finds its
//                                     bytes only past all the fillers
//
// And images of some 270 MB, written whole, whose 164 table entries each lead to a chain of
// records of its own that interleaves with the others (testing/ImageBuilder.h,
// InterleavedForm): a reader that walks every entry alone reads the disk 164 times.
//   hostile_image interleaved PATH         heads 16 bytes apart, data of 4,097 bytes, 65,535
//                                          records a chain, none shared
//   hostile_image interleaved-spaced PATH  heads 24 bytes apart
//   hostile_image interleaved-long PATH    data of 16,384 bytes, 16,384 records a chain
//   hostile_image interleaved-dense PATH   data of 2,608 bytes: the chains' records lie back to
//                                          back, each one's data the others' records
//   hostile_image interleaved-shared PATH  odd entries lead into the chain before, 1,000
//                                          records on, and walk its records from there
//   hostile_image interleaved-64 PATH      64 such disks of 1,000 records a chain in one file
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/Layout.h"
#include "testing/ImageBuilder.h"

namespace {

constexpr int kFillerDataSize = 0xFFFF;
constexpr std::int64_t kFillerSpan = d88::kSectorRecordSize + kFillerDataSize;
// An ID that no run read asks for.
constexpr d88::SectorId kFillerId = {0xFF, 0xFF, 0xFF, 0xFF};

// The sectors after the fillers: tracks 0 to 63 of 16 sectors of 256 bytes, the tracks that
// every row of varnop's cut reads.
constexpr int kSectorTracks = 64;
constexpr int kSectorsPerTrack = 16;
constexpr int kSizeCode = 1;
constexpr int kSectorSize = 128 << kSizeCode;
constexpr std::int64_t kSectorSpan = d88::kSectorRecordSize + kSectorSize;

void record(unsigned char (&bytes)[d88::kSectorRecordSize], const d88::SectorId& id, int count,
            int dataSize) {
    d88::SectorRecord encoded = {};
    encoded.setId(id);
    encoded.setSectorCount(count);
    encoded.setDataSize(dataSize);
    std::memcpy(bytes, encoded.bytes, sizeof bytes);
}

bool writeAt(std::FILE* file, std::int64_t offset, const unsigned char* bytes, std::size_t size) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, size, file) == size;
}

// The interleaved forms by name.
struct InterleavedKind {
    const char* name;
    d88test::InterleavedForm form;
};
// The base form with its spacing, data size, records a chain, shared start and disks.
d88test::InterleavedForm interleaved(int spacing, int dataSize, int records, int sharedFrom,
                                     int disks) {
    d88test::InterleavedForm form;
    form.spacing = spacing;
    form.dataSize = dataSize;
    form.records = records;
    form.sharedFrom = sharedFrom;
    form.disks = disks;
    return form;
}
const InterleavedKind interleavedKinds[] = {
    {"interleaved", interleaved(16, 4097, 0xFFFF, -1, 1)},
    {"interleaved-spaced", interleaved(24, 4097, 0xFFFF, -1, 1)},
    {"interleaved-long", interleaved(16, 16384, 16384, -1, 1)},
    {"interleaved-dense", interleaved(16, 2608, 0xFFFF, -1, 1)},
    {"interleaved-shared", interleaved(16, 4097, 0xFFFF, 1000, 1)},
    {"interleaved-64", interleaved(16, 4097, 1000, -1, 64)},
};

int writeInterleavedImage(const d88test::InterleavedForm& form, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = d88test::writeInterleaved(
        form, [file](const unsigned char* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, file) == size;
        });
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (const InterleavedKind& kind : interleavedKinds) {
        if (argc == 3 && std::strcmp(argv[1], kind.name) == 0) {
            return writeInterleavedImage(kind.form, argv[2]);
        }
    }
    const bool sectorsAfter = argc == 3 && std::strcmp(argv[1], "sectors-after") == 0;
    if (argc != 3 || (!sectorsAfter && std::strcmp(argv[1], "fillers") != 0)) {
        std::fputs("usage: hostile_image fillers|sectors-after|interleaved|interleaved-spaced|"
                   "interleaved-long|interleaved-dense|interleaved-shared|interleaved-64 PATH\n",
                   stderr);
        return 1;
    }
    const int sectors = sectorsAfter ? kSectorTracks * kSectorsPerTrack : 0;
    // As many fillers as a disk size field can hold beside the header and the sectors.
    const std::int64_t room = INT32_MAX - d88::kDiskHeaderSize - sectors * kSectorSpan;
    const int fillers = static_cast<int>(room / kFillerSpan);
    const int count = fillers + sectors;
    const std::int64_t diskSize =
        d88::kDiskHeaderSize + fillers * kFillerSpan + sectors * kSectorSpan;

    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = true;
    unsigned char header[d88::kDiskHeaderSize] = {};
    std::memcpy(header, "HOSTILE", 7);
    d88::putLe32(header + d88::kDiskSizeOffset, std::int32_t(diskSize));
    for (int t = 0; t < d88::kTrackCount; ++t) {
        d88::putLe32(header + d88::kTrackTableOffset + 4 * t, d88::kDiskHeaderSize);
    }
    written = written && writeAt(file, 0, header, sizeof header);

    unsigned char bytes[d88::kSectorRecordSize];
    std::int64_t at = d88::kDiskHeaderSize;
    record(bytes, kFillerId, count, kFillerDataSize);
    for (int i = 0; i < fillers && written; ++i, at += kFillerSpan) {
        written = writeAt(file, at, bytes, sizeof bytes);
    }
    for (int track = 0; track < kSectorTracks && sectorsAfter && written; ++track) {
        for (int r = 1; r <= kSectorsPerTrack && written; ++r, at += kSectorSpan) {
            const d88::SectorId id = {static_cast<unsigned char>(track >> 1),
                                      static_cast<unsigned char>(track & 1),
                                      static_cast<unsigned char>(r), kSizeCode};
            record(bytes, id, count, kSectorSize);
            const d88test::Bytes data = d88test::sectorData(0, track, r, kSectorSize);
            written = writeAt(file, at, bytes, sizeof bytes) &&
                      writeAt(file, at + d88::kSectorRecordSize, data.data(), data.size());
        }
    }
    // The last filler's data reaches the end of the file: its last byte makes the file that
    // long.
    if (!sectorsAfter && written) {
        const unsigned char zero = 0;
        written = writeAt(file, diskSize - 1, &zero, 1);
    }
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
