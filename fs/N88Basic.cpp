// N88-BASIC disk BASIC (PC-8801, PC-8001, PC-6001, PC-9801 N88-BASIC(86)).
//
// One system track holds the directory, the ID sector and three copies of the allocation
// table; the rest of the disk is clusters, cluster c at LSN c x sectors a cluster.
//
//   variant  geometry            system track  directory R  ID R  table R     a cluster  clusters  reserved
//   1D       35/40 x 1 x 16 x 256  C18 H0       1-12         13    14, 15, 16  8          2 a cyl.  36, 37
//   2D       40 x 2 x 16 x 256     C18 H1       1-12         13    14, 15, 16  8          160       74, 75
//   2DD      80 x 2 x 16 x 256     C40 H0       1-12         13    14, 15, 16  16         160       80
//   2HD      77 x 2 x 26 x 256     C35 H0       1-22         23    24, 25, 26  26         154       0, 1, 70
//
// Table byte of cluster c (bytes past the cluster count are ignored):
//   00 to clusters - 1  the next cluster
//   C0 + n              the last cluster, n sectors of it used (1 to a cluster's sectors)
//   FE                  reserved          FF  free
//
// Directory entry, 16 bytes; first byte FF: never used, the listing ends; 00: deleted.
//   0-5  name, space-padded      6-8  extension, space-padded
//   9    attribute: 80 tokenized BASIC, 01 machine code, neither ASCII; 10 write-protected,
//        20 saved protected (scrambled), 40 verify; bits 0C set: not a valid entry
//   10   first cluster           11-15  unused
//
// Length: ASCII ends at the first 1A or 00 of its last sector; tokenized BASIC and machine code
// are whole sectors, machine code beginning with its start and end addresses (LE16 each).
#include <cstring>

#include "fs/Layouts.h"
#include "fs/VolumeBuilder.h"

namespace fs {

namespace {

constexpr int kEntrySize = 16;
constexpr int kEndOfListing = 0xFF;
constexpr int kDeleted = 0x00;
constexpr int kAttrBasic = 0x80;
constexpr int kAttrMachineCode = 0x01;
constexpr int kAttrWriteProtected = 0x10;
constexpr int kAttrProtected = 0x20;
constexpr int kAttrVerify = 0x40;
constexpr int kAttrNotValid = 0x0C;
constexpr int kCodeLast = 0xC0;
constexpr int kCodeReserved = 0xFE;
constexpr int kCodeFree = 0xFF;

struct Variant {
    const char* name;
    int sectorsPerTrack;
    int sides;
    int clusterSectors;
    int systemTrack;  // cylinder x sides + head
    int directorySectors;
    int reserved[3];
    int reservedCount;
};

constexpr Variant k1D35 = {"1D", 16, 1, 8, 18, 12, {36, 37, 0}, 2};
constexpr Variant k2D = {"2D", 16, 2, 8, 37, 12, {74, 75, 0}, 2};
constexpr Variant k2DD = {"2DD", 16, 2, 16, 80, 12, {80, 0, 0}, 1};
constexpr Variant k2HD = {"2HD", 26, 2, 26, 70, 22, {0, 1, 70}, 3};

// The variant the disk's geometry is, or null.
const Variant* variantOf(const Geometry& g) {
    if (g.sectorSize != 256) return nullptr;
    if (g.sectorsPerTrack == 26 && g.sides == 2) return &k2HD;
    if (g.sectorsPerTrack != 16) return nullptr;
    if (g.sides == 1) return &k1D35;
    return g.cylinders > 42 ? &k2DD : &k2D;
}

int clusterCount(const Variant& v, const Geometry& g) {
    if (v.sides == 1) return g.cylinders >= 40 ? 80 : 70;
    return v.clusterSectors == 26 ? 154 : 160;
}

struct Layout {
    const Variant* variant = nullptr;
    int clusters = 0;
    int systemLsn = 0;
    unsigned char table[256];  // the majority of the three copies
    int disagreeing = 0;       // entries the copies do not all agree on
    int firstDisagreeing = -1;
    unsigned char directory[22 * 256];
};

Layout layout;

Link linkOf(const Layout& l, int code) {
    if (code < l.clusters) return Link{Link::kNext, code};
    if (code > kCodeLast && code <= kCodeLast + l.variant->clusterSectors) {
        return Link{Link::kLast, code - kCodeLast};
    }
    if (code == kCodeReserved) return Link{Link::kReserved, 0};
    if (code == kCodeFree) return Link{Link::kFree, 0};
    return Link{Link::kInvalid, code};
}

bool readLayout(const SectorIndex& index, Layout& l) {
    l.variant = variantOf(index.geometry());
    if (l.variant == nullptr) return false;
    const Variant& v = *l.variant;
    l.clusters = clusterCount(v, index.geometry());
    l.systemLsn = v.systemTrack * v.sectorsPerTrack;
    unsigned char copies[3][256];
    for (int k = 0; k < 3; ++k) {
        index.readLogical(l.systemLsn + v.directorySectors + 1 + k, copies[k]);
    }
    l.disagreeing = 0;
    l.firstDisagreeing = -1;
    for (int c = 0; c < 256; ++c) {
        const unsigned char a = copies[0][c], b = copies[1][c], d = copies[2][c];
        l.table[c] = a == b || a == d ? a : b == d ? b : a;
        if (c < l.clusters && (a != b || a != d)) {
            if (l.disagreeing++ == 0) l.firstDisagreeing = c;
        }
    }
    for (int s = 0; s < v.directorySectors; ++s) {
        index.readLogical(l.systemLsn + s, l.directory + s * 256);
    }
    return true;
}

EntryUse useOf(const unsigned char* e) {
    return e[0] == kEndOfListing ? EntryUse::kEnd
           : e[0] == kDeleted    ? EntryUse::kPassOver
                                 : EntryUse::kUsed;
}

bool isNameByte(unsigned char b) { return b >= 0x20 && b != 0x7F; }

// A used entry (neither deleted nor past the end) that can be a file's.
bool soundEntry(const Layout& l, const unsigned char* e) {
    for (int i = 0; i < 9; ++i) {
        if (!isNameByte(e[i])) return false;
    }
    if ((e[9] & kAttrNotValid) != 0) return false;
    const Link first = linkOf(l, e[10]);
    return e[10] < l.clusters && (first.kind == Link::kNext || first.kind == Link::kLast);
}

}  // namespace

Candidate fitN88Basic(const SectorIndex& index) {
    if (!readLayout(index, layout)) return fitOf(System::kN88Basic, "", 0, kNoVariantFits);
    const Layout& l = layout;
    for (int k = 0; k < l.variant->reservedCount; ++k) {
        if (l.table[l.variant->reserved[k]] != kCodeReserved) {
            return fitOf(System::kN88Basic, l.variant->name, 10,
                         "its reserved clusters are not marked reserved");
        }
    }
    const int tableSound = soundLinks(0, l.clusters, [&](int c) { return linkOf(l, l.table[c]); });
    int used = 0, sound = 0;
    countEntries(l.directory, l.variant->directorySectors * 256 / kEntrySize, kEntrySize, useOf,
                 [&](const unsigned char* e) { return soundEntry(l, e); }, used, sound);
    return fitOf(System::kN88Basic, l.variant->name, fitScore(tableSound, l.clusters, sound, used));
}

void readN88Basic(const SectorIndex& index, const Candidate&, Volume& volume) {
    Layout& l = layout;
    if (!readLayout(index, l)) return;
    const Variant& v = *l.variant;
    VolumeBuilder& b = volumeBuilder();
    b.begin(index, volume, System::kN88Basic, v.name, 0, l.clusters, v.clusterSectors, 0);
    for (int c = 0; c < l.clusters; ++c) b.link(c) = linkOf(l, l.table[c]);
    b.setRoles(l.systemLsn, v.directorySectors, SectorRole::kDirectory);
    b.setRoles(l.systemLsn + v.directorySectors, 1, SectorRole::kId);
    b.setRoles(l.systemLsn + v.directorySectors + 1, 3, SectorRole::kTable);
    if (l.disagreeing > 0) {
        Problem p{ProblemCode::kTablesDisagree};
        p.count = l.disagreeing;
        p.cluster = l.firstDisagreeing;
        b.addProblem(p);
    }

    const int entries = v.directorySectors * 256 / kEntrySize;
    for (int n = 0; n < entries; ++n) {
        const unsigned char* e = l.directory + n * kEntrySize;
        if (useOf(e) == EntryUse::kEnd) break;
        if (useOf(e) == EntryUse::kPassOver) continue;
        const int entryLsn = l.systemLsn + n * kEntrySize / 256;
        const int entryOffset = n * kEntrySize % 256;
        if ((e[9] & kAttrNotValid) != 0) {
            b.entryNotValid(entryLsn, entryOffset);
            continue;
        }
        FileEntry f = newEntry();
        setName(f, e, 6, e + 6, 3, Charset::kHalfWidthKana);
        f.storedAttributes = e[9];
        f.type = (e[9] & kAttrBasic) != 0        ? FileType::kBasic
                 : (e[9] & kAttrMachineCode) != 0 ? FileType::kBinary
                                                  : FileType::kAscii;
        if ((e[9] & kAttrWriteProtected) != 0) f.attributes |= attribute::kReadOnly;
        if ((e[9] & kAttrProtected) != 0) f.attributes |= attribute::kProtected;
        if ((e[9] & kAttrVerify) != 0) f.attributes |= attribute::kVerify;
        f.lengthBy = f.type == FileType::kAscii ? LengthBy::kEndMarker : LengthBy::kWholeSectors;
        f.firstCluster = e[10];
        f.entryLsn = entryLsn;
        f.entryOffset = entryOffset;
        const int i = b.takeFile(f, EndMarker::kFirst1AOr00);
        if (i < 0) continue;
        FileEntry& added = volume.files[i];
        unsigned char start[4];
        if (added.type == FileType::kBinary && b.fileBytes(i, 0, start, 4) == 4) {
            added.load = start[0] | (start[1] << 8);
        }
    }
    b.finish();
}

}  // namespace fs
