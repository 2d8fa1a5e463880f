// Writes the images the browser page's tests load, into the folder given: a damaged disk
// beside a sound one, a disk with a name that is markup, random bytes, a file too short for a
// header, track tables a quarter and just over a quarter wrong, a file of 64 disks for the
// benchmark, and two disks with text to find.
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

// Text to find: "HELLO" on both disks, and the Shift_JIS "\x82\xA0\x82\xA2\x82\xA4" (あいう)
// running from the end of sector 5 into sector 6 of track 1, stored in scrambled order.
Bytes findable() {
    Disk first = d88test::standardDisk(4, 16, 1, 0xF1D0u, 0);
    Disk second = d88test::standardDisk(2, 16, 1, 0xF1D1u, 1);
    const auto write = [](Disk& disk, int track, int r, int at, const std::string& text) {
        for (d88test::Sector& sector : disk.tracks[track].sectors) {
            if (sector.id.r != r) continue;
            const std::size_t from = at < 0 ? sector.data.size() - text.size() : std::size_t(at);
            for (std::size_t i = 0; i < text.size(); ++i) {
                sector.data[from + i] = static_cast<unsigned char>(text[i]);
            }
        }
    };
    write(first, 0, 3, 10, "HELLO");
    write(first, 1, 5, -1, "\x82\xA0\x82\xA2");
    write(first, 1, 6, 0, "\x82\xA4");
    write(second, 1, 2, 100, "HELLO");
    return d88test::buildImage({first, second});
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
        {"find.d88", findable()},
    };
    for (const auto& file : files) {
        if (!d88test::writeFile(folder + "/" + file.name, file.bytes)) {
            std::perror(file.name);
            return 1;
        }
    }
    return 0;
}
