// Writes the images the browser page's tests load, into the folder given: a damaged disk
// beside a sound one, a disk with a name that is markup, random bytes, a file too short for a
// header, track tables a quarter and just over a quarter wrong, a file of 64 disks for the
// benchmark, and a clean 2D disk with three dumps of it damaged in different places.
#include <cstdio>
#include <random>
#include <string>

#include "testing/ImageBuilder.h"

namespace {

using d88test::Bytes;
using d88test::Disk;

// The builder's damaged disk, then a small sound disk with a Shift_JIS name.
Bytes damaged() {
    Disk first = d88test::damagedDisk();
    Disk second = d88test::standardDisk(4, 16, 1, 0, 1);
    second.name = "\x83\x65\x83\x58\x83\x67";  // "テスト"
    return d88test::buildImage({first, second});
}

Bytes hostileName() {
    Disk disk = d88test::standardDisk(8, 16, 1, 0);
    disk.name = "<svg onload=z()>";
    return d88test::buildImage(disk);
}

Bytes randomBytes(std::size_t size) {
    std::mt19937 generator(7);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
    return bytes;
}

// An empty disk whose first `count` track-table entries point inside the header, which no
// track can: a quarter of the 164 entries is 41.
Bytes entriesInHeader(int count) {
    Disk disk;
    for (int t = 0; t < count; ++t) disk.trackEntryOverrides[t] = 0x100;
    return d88test::buildImage(disk);
}

Bytes sixtyFourDisks() {
    std::vector<Disk> disks;
    for (int k = 0; k < 64; ++k) disks.push_back(d88test::standardDisk(160, 16, 1, 0x5EED1234u, k));
    return d88test::buildImage(disks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_web_fixtures FOLDER\n", stderr);
        return 1;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"damaged.d88", damaged()},
        {"hostile-name.d88", hostileName()},
        {"random.bin", randomBytes(100000)},
        {"short.d88", Bytes(100, 0)},
        {"empty.d88", Bytes()},
        {"unformatted.d88", d88test::buildImage(Disk())},
        {"quarter-wrong.d88", entriesInHeader(41)},
        {"over-quarter-wrong.d88", entriesInHeader(42)},
        {"disks64.d88", sixtyFourDisks()},
        {"clean-2d.d88", d88test::buildImage(d88test::twoDDump(0))},
        {"dump1.d88", d88test::buildImage(d88test::twoDDump(1))},
        {"dump2.d88", d88test::buildImage(d88test::twoDDump(2))},
        {"dump3.d88", d88test::buildImage(d88test::twoDDump(3))},
    };
    for (const auto& file : files) {
        if (!d88test::writeFile(folder + "/" + file.name, file.bytes)) {
            std::perror(file.name);
            return 1;
        }
    }
    return 0;
}
