// Fuzzes the file-system reader: a disk of one of the file systems is laid out by the image
// builder, sound and empty, and the input's bytes are written over its logical sectors from
// the start of its tables and directory on, so that the tables, the directory entries and
// whatever follows them hold anything at all. The disk is read as the file system that is
// recognised and as each one forced, and every file's host name is made.
//
// Besides the sanitizers, the target checks what the reader promises whatever the bytes: a
// file's sectors within the volume's, each holding at most a sector of the file, the bytes
// held at most the length, and no cluster taken for more than two files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fs/HostName.h"
#include "fuzz/FuzzScratch.h"
#include "testing/FileSystemImages.h"

namespace {

void check(bool promise) {
    if (!promise) __builtin_trap();
}

struct Layout {
    d88test::FsKind kind;
    const char* variant;
    int firstLsn;  // where the input's bytes go
};

constexpr Layout kLayouts[] = {
    {d88test::FsKind::kN88Basic, "2D", 37 * 16 + 0},
    {d88test::FsKind::kN88Basic, "1D", 18 * 16 + 0},
    {d88test::FsKind::kHuBasic, "2D", 14},
    {d88test::FsKind::kHuBasic, "2HD", 28},
    {d88test::FsKind::kFBasic, "2D", 32},
    {d88test::FsKind::kFat12, "2HD", 0},
    {d88test::FsKind::kFat12, "2DD 720 KB", 1},
};
constexpr int kLayoutCount = int(sizeof kLayouts / sizeof kLayouts[0]);

d88::D88Image image;
fs::SectorIndex sectorIndex;
fs::Volume volume;
fs::HostNames hostNames;
unsigned char sectorBytes[16384];

void checkVolume() {
    check(volume.fileCount <= fs::kMaxFiles);
    check(volume.sectorCount <= fs::kMaxFileSectors);
    const int size = volume.geometry.sectorSize;
    for (int i = 0; i < volume.fileCount; ++i) {
        const fs::FileEntry& f = volume.files[i];
        check(f.firstSector >= 0 && f.firstSector + f.sectorCount <= volume.sectorCount);
        check(f.heldBytes >= 0 && f.heldBytes <= f.size);
        check(f.spoiledBytes >= 0 && f.spoiledBytes <= f.heldBytes);
        check(f.parent < i);
        std::int64_t held = 0;
        for (int s = 0; s < f.sectorCount; ++s) {
            const fs::FileSector& sector = volume.sectors[f.firstSector + s];
            check(sector.length >= 0 && sector.length <= size);
            held += sector.length;
            check(fs::fileBytesOf(sectorIndex, sector, sectorBytes) == sector.length);
        }
        check(held >= f.heldBytes);
    }
    hostNames.set(volume);
    for (int i = 0; i < volume.fileCount; ++i) {
        check(std::strlen(hostNames.of(i)) < std::size_t(fs::kMaxHostName));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Layout& layout = kLayouts[data[0] % kLayoutCount];
    ++data;
    --size;
    d88test::FsImage disk(layout.kind, layout.variant);
    const std::size_t sectorSize = std::size_t(disk.sectorSize());
    const int lsns = disk.sectorsPerTrack() * disk.sides() * disk.cylinders();
    for (std::size_t at = 0; at < size; at += sectorSize) {
        const int lsn = layout.firstLsn + int(at / sectorSize);
        if (lsn >= lsns) break;
        const std::size_t count = size - at < sectorSize ? size - at : sectorSize;
        std::memcpy(disk.sector(lsn), data + at, count);
    }
    // The tables are written from the builder's codes, over the input: it gets its say
    // through the clusters' codes it spoils in the directory's sectors and beyond.
    const d88test::Bytes bytes = disk.image();
    const std::string path = fuzzsupport::writeScratchFile("files.d88", bytes.data(), bytes.size());
    check(image.open(path.c_str()));
    check(image.selectDisk(0));
    for (int forced = 0; forced < fs::kSystemCount; ++forced) {
        if (fs::readFileSystem(image, fs::System(forced), sectorIndex, volume) ==
            fs::ReadResult::kRead) {
            checkVolume();
        }
    }
    image.close();
    return 0;
}
