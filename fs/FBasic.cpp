// F-BASIC (Fujitsu FM-7, FM-77, FM-8), on 2D disks: 40 cylinders x 2 sides x 16 x 256.
//
//   place               LSN      holds
//   C0 H0 R1-2          0-1      the boot program
//   C0 H0 R3            2        the ID sector: byte 0 'S'
//   C1 H0 R1            32       the allocation table
//   C1 H0 R4 - C1 H1 R16  35-63  the directory, 232 entries
//   cylinders 2-39      64-1279  152 clusters of 8 sectors: cluster c at track 4 + c / 2,
//                                first R (c mod 2) x 8 + 1, that is LSN 64 + 8c
//
// Table: byte 0 is 00 or E5, bytes 1-4 FF; the entry of cluster c is byte 5 + c: 00-97 the next
// cluster, C0 + n the last, n + 1 of its sectors used, FE reserved, FF free.
//
// Directory entry, 32 bytes; first byte 00 deleted, FF unused:
//   0-7  name, space-padded   11  type: 00 BASIC, 01 data, 02 machine code
//   12   FF: ASCII            13  FF: random access       14  first cluster
//
// Length: a file that is not random access ends at the last 1A of its last sector; one that
// is, whole sectors.
//
// Machine code (type 02, not ASCII) keeps its addresses in its own bytes, big-endian:
//   header   00, length (2), load address (2)
//   the length's bytes of code
//   trailer  FF, 00 00, exec address (2)
// A header that does not begin with 00 or whose length runs past the file gives no address;
// a trailer that is not FF 00 00 gives no exec address.
#include "fs/Layouts.h"
#include "fs/VolumeBuilder.h"

namespace fs {

namespace {

constexpr int kEntrySize = 32;
constexpr int kTableLsn = 32;
constexpr int kIdLsn = 2;
constexpr int kDirectoryLsn = 35;
constexpr int kDirectorySectors = 29;
constexpr int kDataLsn = 64;
constexpr int kClusters = 152;
constexpr int kClusterSectors = 8;
constexpr int kTableFirstEntry = 5;

struct Layout {
    unsigned char id[256];
    unsigned char table[256];
    unsigned char directory[kDirectorySectors * 256];
};

Layout layout;

bool fits(const Geometry& g) {
    return g.sectorSize == 256 && g.sectorsPerTrack == 16 && g.sides == 2 && g.cylinders <= 42;
}

Link linkOf(int code) {
    if (code < kClusters) return Link{Link::kNext, code};
    if (code >= 0xC0 && code < 0xC0 + kClusterSectors) return Link{Link::kLast, code - 0xC0 + 1};
    if (code == 0xFE) return Link{Link::kReserved, 0};
    if (code == 0xFF) return Link{Link::kFree, 0};
    return Link{Link::kInvalid, code};
}

void readLayout(const SectorIndex& index, Layout& l) {
    index.readLogical(kIdLsn, l.id);
    index.readLogical(kTableLsn, l.table);
    for (int s = 0; s < kDirectorySectors; ++s) {
        index.readLogical(kDirectoryLsn + s, l.directory + 256 * s);
    }
}

int be16(const unsigned char* at) { return (at[0] << 8) | at[1]; }

constexpr int kHeaderBytes = 5;
constexpr int kTrailerBytes = 5;

// The load and exec addresses that machine code file i keeps in its header and trailer.
void readAddresses(VolumeBuilder& b, int i) {
    FileEntry& f = b.volume().files[i];
    unsigned char header[kHeaderBytes];
    if (b.fileBytes(i, 0, header, kHeaderBytes) < kHeaderBytes || header[0] != 0x00) return;
    const int length = be16(header + 1);
    if (kHeaderBytes + length > f.size) return;
    f.load = be16(header + 3);
    unsigned char trailer[kTrailerBytes];
    if (b.fileBytes(i, kHeaderBytes + length, trailer, kTrailerBytes) == kTrailerBytes &&
        trailer[0] == 0xFF && trailer[1] == 0x00 && trailer[2] == 0x00) {
        f.exec = be16(trailer + 3);
    }
}

EntryUse useOf(const unsigned char* e) {
    return e[0] == 0x00 || e[0] == 0xFF ? EntryUse::kPassOver : EntryUse::kUsed;
}

bool soundEntry(const Layout& l, const unsigned char* e) {
    for (int i = 0; i < 8; ++i) {
        if (e[i] < 0x20 || e[i] == 0x7F) return false;
    }
    if (e[11] > 2 || e[14] >= kClusters) return false;
    const Link link = linkOf(l.table[kTableFirstEntry + e[14]]);
    return link.kind == Link::kNext || link.kind == Link::kLast;
}

}  // namespace

Candidate fitFBasic(const SectorIndex& index) {
    if (!fits(index.geometry())) return fitOf(System::kFBasic, "", 0, "the geometry is not 2D");
    Layout& l = layout;
    readLayout(index, l);
    if (l.id[0] != 'S') {
        return fitOf(System::kFBasic, "2D", 10, "its ID sector does not begin with S");
    }
    if (l.table[1] != 0xFF || l.table[2] != 0xFF || l.table[3] != 0xFF || l.table[4] != 0xFF ||
        (l.table[0] != 0x00 && l.table[0] != 0xE5)) {
        return fitOf(System::kFBasic, "2D", 20,
                     "its table does not begin with 00 or E5, then FF FF FF FF");
    }
    const int tableSound =
        soundLinks(0, kClusters, [&](int c) { return linkOf(l.table[kTableFirstEntry + c]); });
    int used = 0, sound = 0;
    countEntries(l.directory, kDirectorySectors * 256 / kEntrySize, kEntrySize, useOf,
                 [&](const unsigned char* e) { return soundEntry(l, e); }, used, sound);
    return fitOf(System::kFBasic, "2D", fitScore(tableSound, kClusters, sound, used));
}

void readFBasic(const SectorIndex& index, const Candidate&, Volume& volume) {
    Layout& l = layout;
    readLayout(index, l);
    VolumeBuilder& b = volumeBuilder();
    b.begin(index, volume, System::kFBasic, "2D", 0, kClusters, kClusterSectors, kDataLsn);
    for (int c = 0; c < kClusters; ++c) b.link(c) = linkOf(l.table[kTableFirstEntry + c]);
    b.setRoles(0, kDataLsn, SectorRole::kSystem);
    b.setRoles(0, 2, SectorRole::kBoot);
    b.setRoles(kIdLsn, 1, SectorRole::kId);
    b.setRoles(kTableLsn, 1, SectorRole::kTable);
    b.setRoles(kDirectoryLsn, kDirectorySectors, SectorRole::kDirectory);

    for (int n = 0; n < kDirectorySectors * 256 / kEntrySize; ++n) {
        const unsigned char* e = l.directory + n * kEntrySize;
        if (useOf(e) == EntryUse::kPassOver) continue;
        const int entryLsn = kDirectoryLsn + n * kEntrySize / 256;
        const int entryOffset = n * kEntrySize % 256;
        if (e[11] > 2) {
            b.entryNotValid(entryLsn, entryOffset);
            continue;
        }
        FileEntry f = newEntry();
        setName(f, e, 8, e + 8, 0, Charset::kHalfWidthKana);
        f.storedAttributes = e[11];
        f.type = e[11] == 0 ? FileType::kBasic : e[11] == 1 ? FileType::kData : FileType::kBinary;
        if (e[12] == 0xFF) f.attributes |= attribute::kAsciiForm;
        const bool random = e[13] == 0xFF;
        if (random) f.attributes |= attribute::kRandomAccess;
        f.lengthBy = random ? LengthBy::kWholeSectors : LengthBy::kEndMarker;
        f.firstCluster = e[14];
        f.entryLsn = entryLsn;
        f.entryOffset = entryOffset;
        const int i = b.takeFile(f, EndMarker::kLast1A);
        if (i >= 0 && f.type == FileType::kBinary && e[12] != 0xFF) readAddresses(b, i);
    }
    b.finish();
}

}  // namespace fs
