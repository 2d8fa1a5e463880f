// Writes a hostile disk of a file system for the budget of d88ls: every entry of its
// allocation table chained to a random cluster, and every directory entry a valid file whose
// chain starts at a random one, so that all the chains run into one another. A reader that
// walks each file's chain to its end, or the chains of files sharing clusters again and again,
// costs the square of the disk; d88ls must cost what the disk holds.
//
//   hostile_fs_image n88 PATH    N88-BASIC 2D: 160 clusters, 192 entries
//   hostile_fs_image fat12 PATH  FAT12 1.44 MB: 2,847 clusters, 224 entries of 2 GB each
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "testing/FileSystemImages.h"

namespace {

std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

int main(int argc, char** argv) {
    const bool fat = argc == 3 && std::strcmp(argv[1], "fat12") == 0;
    if (argc != 3 || (!fat && std::strcmp(argv[1], "n88") != 0)) {
        std::fputs("usage: hostile_fs_image n88|fat12 PATH\n", stderr);
        return 1;
    }
    using d88test::FsImage;
    FsImage disk(fat ? d88test::FsKind::kFat12 : d88test::FsKind::kN88Basic, fat ? "1.44 MB" : "2D");
    std::uint32_t state = 12345;
    const int first = disk.firstCluster();
    const int clusters = disk.clusters();
    for (int c = first; c < first + clusters; ++c) {
        // N88-BASIC's system track keeps its reserved mark, or the disk is not recognised.
        if (!fat && (c == 74 || c == 75)) continue;
        disk.setCode(c, first + int(nextRandom(state) % unsigned(clusters)));
    }
    const int entries = fat ? 224 : 192;
    for (int n = 0; n < entries; ++n) {
        int lsn = 0, offset = 0;
        unsigned char* e = disk.nextEntry(lsn, offset);
        std::memcpy(e, "HOSTILE BIN", 11);
        e[0] = static_cast<unsigned char>('A' + n % 26);
        e[1] = static_cast<unsigned char>('A' + n / 26 % 26);
        const int cluster = first + int(nextRandom(state) % unsigned(clusters));
        if (fat) {
            e[0x0B] = 0x20;
            e[0x1A] = static_cast<unsigned char>(cluster);
            e[0x1B] = static_cast<unsigned char>(cluster >> 8);
            e[0x1C] = e[0x1D] = e[0x1E] = 0xFF;
            e[0x1F] = 0x7F;
        } else {
            e[9] = 0x01;
            e[10] = static_cast<unsigned char>(cluster);
        }
    }
    if (!d88test::writeFile(argv[2], disk.image())) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
