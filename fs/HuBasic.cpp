// Hu-BASIC (Sharp X1, X1turbo; S-OS disks share it).
//
// Clusters of 16 sectors on every variant: cluster c is LSN 16c to 16c + 15.
//
//   variant  sectors a track  table LSN  directory LSN  clusters
//   2D       16               14         16-31          80
//   2DD      16               14-15      16-31          160
//   2HD      26               28-29      32-47          250
//
// Table code of a cluster: 00 free; 80-8F the last cluster, (code - 7F) sectors of it used;
// else the next cluster. The clusters up to the directory's end chain as one file: on 2D clusters
// 0 and 1 hold 01 and 8F. A table of more than 128 clusters
// keeps 128 a sector, a code's low byte at offset i and its high byte at i + 80, clusters from
// 128 on coded from 100 on (code - 80). A disk whose table's byte 0 is not 01 holds no Hu-BASIC
// file system (a boot-only disk keeps a boot record at LSN 0 and no table).
//
// Directory entry, 32 bytes:
//   00     mode: 00 deleted, FF unused; 01 binary, 02 BASIC, 04 ASCII, 80 subdirectory,
//          10 hidden, 20 verify, 40 read-only
//   01-0D  name (13), space-padded     0E-10  extension (3)     11  password (20 none)
//   12     size, LE16                  14     load address      16  exec address
//   18-1A  date in BCD: year, month x 16 + weekday, day         1B-1C  time: hour, minute
//   1E-1F  first cluster, LE16
//
// Length: binary and BASIC by the size field; ASCII by it too where it is not 0, else the
// file ends at the first 1A of its last sector.
#include "fs/Layouts.h"
#include "fs/VolumeBuilder.h"

namespace fs {

namespace {

constexpr int kEntrySize = 32;
constexpr int kModeDeleted = 0x00;
constexpr int kModeUnused = 0xFF;
constexpr int kModeBinary = 0x01;
constexpr int kModeBasic = 0x02;
constexpr int kModeAscii = 0x04;
constexpr int kModeHidden = 0x10;
constexpr int kModeVerify = 0x20;
constexpr int kModeReadOnly = 0x40;
constexpr int kModeDirectory = 0x80;
constexpr int kClusterSectors = 16;

struct Variant {
    const char* name;
    int sectorsPerTrack;
    int tableLsn;
    int tableSectors;
    int directoryLsn;
    int clusters;
    // The clusters up to the directory's end: the boot record's, the table's and the root's.
    constexpr int systemClusters() const {
        return (directoryLsn + 16 + kClusterSectors - 1) / kClusterSectors;
    }
};

constexpr Variant k2D = {"2D", 16, 14, 1, 16, 80};
constexpr Variant k2DD = {"2DD", 16, 14, 2, 16, 160};
constexpr Variant k2HD = {"2HD", 26, 28, 2, 32, 250};

const Variant* variantOf(const Geometry& g) {
    if (g.sectorSize != 256 || g.sides != 2) return nullptr;
    if (g.sectorsPerTrack == 26) return &k2HD;
    if (g.sectorsPerTrack != 16) return nullptr;
    return g.cylinders > 42 ? &k2DD : &k2D;
}

struct Layout {
    const Variant* variant = nullptr;
    unsigned char table[2 * 256];
    unsigned char directory[16 * 256];
};

Layout layout;

int codeOf(const Layout& l, int c) {
    if (l.variant->tableSectors == 1) return l.table[c];
    const unsigned char* sector = l.table + 256 * (c / 128);
    return sector[c % 128] | (sector[c % 128 + 0x80] << 8);
}

Link linkOf(const Layout& l, int c) {
    const int code = codeOf(l, c);
    if (code == 0) return Link{Link::kFree, 0};
    if (code >= 0x80 && code <= 0x8F) return Link{Link::kLast, code - 0x7F};
    if (code < 0x80) return Link{Link::kNext, code};
    if (code >= 0x100) return Link{Link::kNext, code - 0x80};
    return Link{Link::kInvalid, code};
}

bool readLayout(const SectorIndex& index, Layout& l) {
    l.variant = variantOf(index.geometry());
    if (l.variant == nullptr) return false;
    for (int s = 0; s < l.variant->tableSectors; ++s) {
        index.readLogical(l.variant->tableLsn + s, l.table + 256 * s);
    }
    for (int s = 0; s < 16; ++s) index.readLogical(l.variant->directoryLsn + s, l.directory + 256 * s);
    return true;
}

EntryUse useOf(const unsigned char* e) {
    return e[0] == kModeDeleted || e[0] == kModeUnused ? EntryUse::kPassOver : EntryUse::kUsed;
}

bool soundEntry(const Layout& l, const unsigned char* e) {
    if ((e[0] & (kModeBinary | kModeBasic | kModeAscii | kModeDirectory)) == 0) return false;
    for (int i = 1; i <= 0x10; ++i) {
        if (e[i] < 0x20 || e[i] == 0x7F) return false;
    }
    const int first = e[0x1E] | (e[0x1F] << 8);
    if (first >= l.variant->clusters) return false;
    const Link link = linkOf(l, first);
    return link.kind == Link::kNext || link.kind == Link::kLast;
}

int bcd(int byte) {
    const int high = byte >> 4, low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

void setDate(FileEntry& f, const unsigned char* e) {
    const int year = bcd(e[0x18]), month = e[0x19] >> 4, day = bcd(e[0x1A]);
    const int hour = bcd(e[0x1B]), minute = bcd(e[0x1C]);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return;
    f.dated = true;
    // Two digits of the year: the machines date from 1982 on.
    f.year = year >= 80 ? 1900 + year : 2000 + year;
    f.month = month;
    f.day = day;
    if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
        f.hour = hour;
        f.minute = minute;
    }
}

// Takes in the entries of a directory from `bytes` (`count` of them, entry k in the sector of
// LSN `lsnOf(k x 32 / 256)`), each the child of `parent`. A subdirectory is one cluster chain of
// entries of the root's form; one that names the root's own clusters or a directory read already
// is not read again.
template <typename LsnOf>
void readEntries(VolumeBuilder& b, const unsigned char* bytes, int count, int parent, LsnOf lsnOf) {
    const int systemClusters = layout.variant->systemClusters();
    for (int n = 0; n < count; ++n) {
        const unsigned char* e = bytes + n * kEntrySize;
        if (useOf(e) == EntryUse::kPassOver) continue;
        const int mode = e[0];
        const int entryLsn = lsnOf(n * kEntrySize / 256);
        const int entryOffset = n * kEntrySize % 256;
        if ((mode & (kModeBinary | kModeBasic | kModeAscii | kModeDirectory)) == 0) {
            b.entryNotValid(entryLsn, entryOffset);
            continue;
        }
        FileEntry f = newEntry();
        setName(f, e + 1, 13, e + 0x0E, 3, Charset::kHalfWidthKana);
        f.parent = parent;
        f.storedAttributes = mode;
        f.type = (mode & kModeDirectory) != 0 ? FileType::kDirectory
                 : (mode & kModeBinary) != 0  ? FileType::kBinary
                 : (mode & kModeBasic) != 0   ? FileType::kBasic
                                              : FileType::kAscii;
        if ((mode & kModeHidden) != 0) f.attributes |= attribute::kHidden;
        if ((mode & kModeVerify) != 0) f.attributes |= attribute::kVerify;
        if ((mode & kModeReadOnly) != 0) f.attributes |= attribute::kReadOnly;
        f.sizeField = e[0x12] | (e[0x13] << 8);
        f.size = f.sizeField;
        f.lengthBy = f.type == FileType::kDirectory ? LengthBy::kWholeSectors
                     : f.type == FileType::kAscii && f.sizeField == 0 ? LengthBy::kEndMarker
                                                                      : LengthBy::kSizeField;
        f.load = e[0x14] | (e[0x15] << 8);
        f.exec = e[0x16] | (e[0x17] << 8);
        setDate(f, e);
        f.firstCluster = e[0x1E] | (e[0x1F] << 8);
        f.entryLsn = entryLsn;
        f.entryOffset = entryOffset;
        b.takeFile(f, EndMarker::kFirst1A, true,
                   f.type == FileType::kDirectory && f.firstCluster < systemClusters);
    }
}

}  // namespace

Candidate fitHuBasic(const SectorIndex& index) {
    if (!readLayout(index, layout)) return fitOf(System::kHuBasic, "", 0, kNoVariantFits);
    const Layout& l = layout;
    if (codeOf(l, 0) != 0x01) {
        return fitOf(System::kHuBasic, l.variant->name, 10, "its table does not begin with 01");
    }
    const int tableSound = soundLinks(0, l.variant->clusters, [&](int c) { return linkOf(l, c); });
    int used = 0, sound = 0;
    countEntries(l.directory, 16 * 256 / kEntrySize, kEntrySize, useOf,
                 [&](const unsigned char* e) { return soundEntry(l, e); }, used, sound);
    return fitOf(System::kHuBasic, l.variant->name,
                 fitScore(tableSound, l.variant->clusters, sound, used));
}

void readHuBasic(const SectorIndex& index, const Candidate&, Volume& volume) {
    Layout& l = layout;
    if (!readLayout(index, l)) return;
    const Variant& v = *l.variant;
    VolumeBuilder& b = volumeBuilder();
    b.begin(index, volume, System::kHuBasic, v.name, 0, v.clusters, kClusterSectors, 0);
    for (int c = 0; c < v.clusters; ++c) b.link(c) = linkOf(l, c);
    // The first clusters hold the boot record, the table and the directory.
    for (int c = 0; c < v.systemClusters(); ++c) b.link(c) = Link{Link::kReserved, 0};
    b.setRoles(0, 1, SectorRole::kBoot);
    b.setRoles(1, v.directoryLsn + 16 - 1, SectorRole::kSystem);
    b.setRoles(v.tableLsn, v.tableSectors, SectorRole::kTable);
    b.setRoles(v.directoryLsn, 16, SectorRole::kDirectory);

    const int directoryLsn = v.directoryLsn;
    readEntries(b, l.directory, 16 * 256 / kEntrySize, -1,
                [directoryLsn](int k) { return directoryLsn + k; });
    b.readSubdirectories(kEntrySize, [&b](const unsigned char* bytes, int count, int parent,
                                          auto lsnOf) {
        readEntries(b, bytes, count, parent, lsnOf);
    });
    b.finish();
}

}  // namespace fs
