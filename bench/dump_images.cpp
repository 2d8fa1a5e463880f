// Writes three dumps of one full 2D disk for the budget (40 cylinders, two sides, 16 sectors
// of 256 bytes, stored out of order), each damaged in other places as real dumps are: data
// CRC errors with wrong data, a sector missing, a track cut short. Merged, they give the
// clean disk back.
//
//   dump_images FOLDER   writes FOLDER/dump1.d88, FOLDER/dump2.d88 and FOLDER/dump3.d88
#include <cstdio>
#include <string>

#include "testing/ImageBuilder.h"

namespace {

constexpr int k2DTracks = 80;
constexpr int kSectorsPerTrack = 16;
constexpr int kSizeCode = 1;

// Marks every seventh sector from `first` on as a data CRC error, with its data made wrong.
void damage(d88test::Disk& disk, int first) {
    int n = 0;
    for (auto& [index, track] : disk.tracks) {
        for (d88test::Sector& sector : track.sectors) {
            if (n++ % 7 != first) continue;
            sector.status = 0xB0;
            sector.data[9] ^= 0xFF;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dump_images FOLDER\n", stderr);
        return 1;
    }
    const d88test::Disk clean =
        d88test::standardDisk(k2DTracks, kSectorsPerTrack, kSizeCode, 0x2D2D2D2Du);
    for (int dump = 1; dump <= 3; ++dump) {
        d88test::Disk disk = clean;
        damage(disk, dump);
        disk.tracks[10 * dump].sectors.pop_back();            // a sector missing
        disk.tracks[10 * dump + 1].sectors.resize(kSectorsPerTrack / 2);  // a track cut short
        const std::string path = std::string(argv[1]) + "/dump" + std::to_string(dump) + ".d88";
        if (!d88test::writeFile(path, d88test::buildImage(disk))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
