// Writes the images the browser page's tests load, into the folder given: a damaged disk
// beside a sound one, a disk with a name that is markup, random bytes, a file too short for a
// header, track tables a quarter and just over a quarter wrong, a file of 64 disks for the
// benchmark, a 2HD disk that holds none of the fifteen files, a disk a few stray bytes after
// where it was expected, a size field of 0x80000000 or more, a sector of Shift_JIS text,
// disks with a problem of every kind the page words, two disks with text to find, a clean 2D
// disk with three dumps of it damaged in different places, two dumps that differ in every
// way a comparison tells, a blank disk and a mostly written one, a header alone, 65 disks, a
// disk of each file system, sectors out of order, with a file of a marked sector on the
// N88-BASIC one, two of them among plain disks, and one whose file's chain breaks.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "testing/FileSystemImages.h"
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

Bytes randomBytes(std::size_t size);

// A disk of file system `kind` with three files, one in a subdirectory on FAT12.
Bytes filesDisk(d88test::FsKind kind, const char* variant) {
    d88test::FsImage disk(kind, variant);
    Bytes text(700);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>('A' + i % 26);
    d88test::FsFile first{"HELLO", kind == d88test::FsKind::kFBasic ? "" : "TXT", text};
    first.ascii = kind == d88test::FsKind::kN88Basic;
    disk.add(first);
    disk.add(d88test::FsFile{"GAME", kind == d88test::FsKind::kFBasic ? "" : "BIN", randomBytes(5000)});
    d88test::FsFile third{"A:B", "", Bytes(10, 'z')};
    if (kind == d88test::FsKind::kFat12) {
        d88test::FsFile sub{"SUB", "", {}};
        sub.directory = true;
        third.parent = disk.add(sub);
    }
    disk.add(third);
    if (kind == d88test::FsKind::kN88Basic) disk.mark(disk.lsnsOf(1)[2], 0xB0);
    disk.shuffle(0xF11E);
    return disk.image();
}

// Disks of a file system among disks of none: a plain disk, N88-BASIC, a plain one, Hu-BASIC.
Bytes filesAmongOthers() {
    Bytes image;
    for (const Bytes& disk : {d88test::buildImage(d88test::standardDisk(8, 16, 1, 0)),
                              filesDisk(d88test::FsKind::kN88Basic, "2D"),
                              d88test::buildImage(d88test::standardDisk(4, 16, 1, 0)),
                              filesDisk(d88test::FsKind::kHuBasic, "2D")}) {
        image.insert(image.end(), disk.begin(), disk.end());
    }
    return image;
}

Bytes randomBytes(std::size_t size) {
    std::mt19937 generator(7);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
    return bytes;
}

// An N88-BASIC disk whose second file's chain runs into a free cluster after its second
// cluster (found in part), beside a whole file.
Bytes brokenChainDisk() {
    d88test::FsImage disk(d88test::FsKind::kN88Basic, "2D");
    disk.add(d88test::FsFile{"HELLO", "TXT", Bytes(300, 'h')});
    disk.add(d88test::FsFile{"GAME", "BIN", randomBytes(5000)});
    disk.setCode(disk.clustersOf(1)[1], 100);
    return disk.image();
}

// An empty disk whose first `count` track-table entries point inside the header, which no
// track can: a quarter of the 164 entries is 41.
Bytes entriesInHeader(int count) {
    Disk disk;
    for (int t = 0; t < count; ++t) disk.trackEntryOverrides[t] = 0x100;
    return d88test::buildImage(disk);
}

// Text to find: "HELLO" on both disks, "Hello" on disk 0, and the Shift_JIS "\x82\xA0\x82\xA2\x82\xA4" (あいう)
// running from the end of sector 5 into sector 6 of track 1, stored in scrambled order, after
// a lead byte that would pair with its first byte.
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
    write(first, 2, 1, 20, "Hello");
    write(first, 1, 5, -1, "\x81\x82\xA0\x82\xA2");  // a lead byte, 0x81, just before it
    write(first, 1, 6, 0, "\x82\xA4");
    write(second, 1, 2, 100, "HELLO");
    return d88test::buildImage({first, second});
}

Bytes sixtyFourDisks() {
    std::vector<Disk> disks;
    for (int k = 0; k < 64; ++k) disks.push_back(d88test::standardDisk(160, 16, 1, 0x5EED1234u, k));
    return d88test::buildImage(disks);
}

// 77 cylinders of 8 sectors of 1,024 bytes: where varnop looks for 256-byte sectors there are
// none.
Bytes twoHighDensity() {
    Disk disk = d88test::standardDisk(154, 8, 3, 0);
    disk.name = "2HD";
    disk.mediaType = 0x20;
    return d88test::buildImage(disk);
}

// A small disk, then 5 stray bytes, then a disk whose header the scan does not meet.
Bytes shiftedSecondDisk() {
    Disk first = d88test::standardDisk(4, 16, 1, 0);
    first.name = "FIRST";
    Disk second = d88test::standardDisk(60, 16, 1, 0, 1);
    second.name = "SHIFTED";
    Bytes stray(5, 0xE5);
    return d88test::concat(d88test::concat(d88test::buildImage(first), stray),
                           d88test::buildImage(second));
}

// A disk whose size field reads 0xA13A3A1F: above 0x7FFFFFFF, so below the header as signed.
Bytes hugeSizeField() {
    Disk disk = d88test::standardDisk(4, 16, 1, 0);
    disk.diskSize = std::int32_t(0xA13A3A1Fu - 0x100000000ll);
    return d88test::buildImage(disk);
}

// Sector 1 of track 0 holds text that tells a Shift_JIS dump apart from a byte-wise one: a
// two-byte character across the end of the first row of 16, 0x80, a lead byte of a user-defined
// character and half-width katakana.
Bytes shiftJisText() {
    Disk disk = d88test::standardDisk(2, 16, 1, 0);
    d88test::Sector* first = nullptr;
    for (auto& s : disk.tracks[0].sectors) {
        if (s.id.r == 1) first = &s;
    }
    const unsigned char text[] = {
        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0x82,  // row 0
        0xA0, 'x', 0x80, 'y', 0xF0, 0x40, 0xB1, 0xB2, 0xB3, 0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0x00,
    };
    std::copy(std::begin(text), std::end(text), first->data.begin());
    return d88test::buildImage(disk);
}

// Problems of the kinds the damaged disk lacks: track-table entries inside the header, past
// the disk's end and on another track's start; a record of count 0; sector counts that
// disagree; a duplicate ID; IDs of another cylinder; then a disk that runs past the file's end.
Bytes manyProblems() {
    Disk first = d88test::damagedDisk();
    first.trackEntryOverrides[100] = 0x100;
    first.trackEntryOverrides[101] = 0x7FFFFFF0;
    first.trackEntryOverrides[102] = 0x2B0;
    first.tracks[30] = d88test::unformattedTrack(64);
    first.tracks[31].sectors[3].sectorCount = 9;
    first.tracks[32].sectors[4].id = first.tracks[32].sectors[5].id;
    for (int i = 0; i < 3; ++i) first.tracks[33].sectors[std::size_t(i)].id.c = 70;
    Disk second = d88test::standardDisk(10, 16, 1, 0, 1);
    second.diskSize = 200000;
    Bytes image = d88test::buildImage({first, second});
    image.resize(image.size() - 1000);
    return image;
}

// Two disks: a blank one as a formatter leaves it, every sector 0xE5 but those of PCM00's
// track, which are 0xFF; then one that holds data but for MUS00's track, all 0x00, and lacks
// sector 3 of track 5.
Bytes blankDisks() {
    Disk blank = d88test::standardDisk(80, 16, 1, 0);
    blank.name = "BLANK";
    Disk mostly = d88test::standardDisk(80, 16, 1, 0, 1);
    mostly.name = "MOSTLY";
    for (int t = 0; t < 80; ++t) {
        for (d88test::Sector& sector : blank.tracks[std::size_t(t)].sectors) {
            sector.data.assign(sector.data.size(), t == 40 ? 0xFF : 0xE5);
        }
    }
    for (d88test::Sector& sector : mostly.tracks[35].sectors) {
        sector.data.assign(sector.data.size(), 0x00);
    }
    // Sector 3 of track 5 missing: DRIVER's run stops there on this disk alone.
    auto& track5 = mostly.tracks[5].sectors;
    track5.erase(std::find_if(track5.begin(), track5.end(),
                              [](const d88test::Sector& s) { return s.id.r == 3; }));
    return d88test::buildImage({blank, mostly});
}

// 65 small disks: one more than the reader takes.
Bytes sixtyFiveDisks() {
    std::vector<Disk> disks;
    for (int k = 0; k < 65; ++k) disks.push_back(d88test::standardDisk(2, 16, 1, 0, k));
    return d88test::buildImage(disks);
}

// A disk's header and nothing after it: its track table points past the file's end.
Bytes headerOnly() {
    Bytes image = d88test::buildImage(d88test::standardDisk(80, 16, 1, 0));
    image.resize(688);
    return image;
}

// The clean 2D disk with sector 3 of track 1 holding other data, marked sound: merged with the
// clean disk, a conflict that only the user can decide.
Bytes soundCopyThatDiffers() {
    Disk disk = d88test::twoDDump(0);
    for (d88test::Sector& s : disk.tracks[1].sectors) {
        if (s.id.r == 3) s.data.assign(s.data.size(), 0x5A);
    }
    return d88test::buildImage(disk);
}

// Two dumps of one disk that differ in every way the comparison tells apart, and that merge
// into a line of most kinds: A is two disks, B three (the third, another disk, is added).
// Disk 0 differs in name, write protect and media type; track 0 is A's alone, track 1 B's;
// on track 2 each holds a sector the other lacks, and B two more, one marked and one of
// another cylinder; on track 3 sectors 1 to 6 differ in data, in data with both marked, in
// size, in status, in density and in deleted mark; track 4 is stored in another order in B,
// and B's track 9 starts where its track 8 does.
Disk kindsDisk() {
    Disk disk = d88test::standardDisk(10, 8, 1, 0);
    disk.name = "ALPHA";
    disk.mediaType = 0x00;
    return disk;
}

d88test::Sector* sectorNumbered(Disk& disk, int track, int r) {
    for (d88test::Sector& s : disk.tracks[track].sectors) {
        if (s.id.r == r) return &s;
    }
    return nullptr;
}

Bytes kindsA() {
    Disk disk = kindsDisk();
    disk.tracks.erase(1);
    auto& track2 = disk.tracks[2].sectors;
    track2.erase(track2.begin() + 6);  // sector 7
    sectorNumbered(disk, 3, 2)->status = 0xB0;
    sectorNumbered(disk, 3, 4)->status = 0xB0;
    return d88test::buildImage({disk, d88test::standardDisk(4, 8, 1, 0, 1)});
}

Bytes kindsB() {
    Disk disk = kindsDisk();
    disk.name = "BRAVO";
    disk.mediaType = 0x10;
    disk.writeProtect = 0x10;
    disk.tracks.erase(0);
    auto& track2 = disk.tracks[2].sectors;
    track2.erase(track2.begin() + 7);  // sector 8
    d88test::Sector marked = track2[0];
    marked.id.r = 9;
    marked.status = 0xB0;
    d88test::Sector foreign = track2[0];
    foreign.id.r = 10;
    foreign.id.c = 30;
    track2.push_back(marked);
    track2.push_back(foreign);
    sectorNumbered(disk, 3, 1)->data[0] ^= 0xFF;
    d88test::Sector* bothMarked = sectorNumbered(disk, 3, 2);
    bothMarked->data[5] ^= 0xFF;
    bothMarked->status = 0xA0;
    sectorNumbered(disk, 3, 3)->data.resize(128);
    sectorNumbered(disk, 3, 5)->density = 0x40;
    sectorNumbered(disk, 3, 6)->deletedMark = 0x10;
    auto& track4 = disk.tracks[4].sectors;
    std::reverse(track4.begin(), track4.end());
    // Track 9's entry at track 8's: the two share their bytes.
    const Bytes laidOut = d88test::buildImage(disk);
    const int entry8 = 0x20 + 4 * 8;
    disk.trackEntryOverrides[9] = std::int32_t(laidOut[entry8] | laidOut[entry8 + 1] << 8 |
                                               laidOut[entry8 + 2] << 16 | laidOut[entry8 + 3] << 24);
    return d88test::buildImage(
        {disk, d88test::standardDisk(4, 8, 1, 0, 1), d88test::standardDisk(4, 8, 1, 0, 2)});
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
        {"conflict.d88", soundCopyThatDiffers()},
        {"kinds-a.d88", kindsA()},
        {"kinds-b.d88", kindsB()},
        {"2hd.d88", twoHighDensity()},
        {"shifted.d88", shiftedSecondDisk()},
        {"huge-size.d88", hugeSizeField()},
        {"sjis.d88", shiftJisText()},
        {"many-problems.d88", manyProblems()},
        {"find.d88", findable()},
        {"blank.d88", blankDisks()},
        {"header-only.d88", headerOnly()},
        {"disks65.d88", sixtyFiveDisks()},
        {"files-partial.d88", brokenChainDisk()},
        {"files-n88.d88", filesDisk(d88test::FsKind::kN88Basic, "2D")},
        {"files-hu.d88", filesDisk(d88test::FsKind::kHuBasic, "2D")},
        {"files-fbasic.d88", filesDisk(d88test::FsKind::kFBasic, "2D")},
        {"files-fat12.d88", filesDisk(d88test::FsKind::kFat12, "2HD")},
        {"files-among.d88", filesAmongOthers()},
    };
    for (const auto& file : files) {
        if (!d88test::writeFile(folder + "/" + file.name, file.bytes)) {
            std::perror(file.name);
            return 1;
        }
    }
    return 0;
}
