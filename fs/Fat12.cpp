// FAT12 (PC-98 MS-DOS, FM TOWNS, MSX-DOS, the PC).
//
// LSN 0 is the boot sector; with a BIOS parameter block (byte 0 need not be a jump: FM TOWNS
// writes 'IPL4'):
//
//   offset  size  field                     offset  size  field
//   0B      2     bytes a sector            13      2     sectors in all (0: the one at 20)
//   0D      1     sectors a cluster         15      1     media byte
//   0E      2     reserved sectors          16      2     sectors a table
//   10      1     tables                    20      4     sectors in all
//   11      2     root entries
//
// Then the tables (copies of one another), the root directory, and clusters 2 on. Without a
// block, the first table sector begins with the media byte and FF FF, and the disk is one of:
//
//   disk                 sector  sectors x sides x cyl.  a cluster  table sectors  root  media
//   2HD 1.2 MB           1024    8 x 2 x 77              1          2              192   FE
//   2DD 640 KB           512     8 x 2 x 80              2          2              112   FB
//   2DD 720 KB           512     9 x 2 x 80              2          3              112   F9
//   MSX 1DD 360 KB       512     9 x 1 x 80              2          2              112   F8
//   MSX 1DD 320 KB       512     8 x 1 x 80              2          1              112   FA
//   1.44 MB              512     18 x 2 x 80             1          9              224   F0
// each with one reserved sector and two tables.
//
// Table entries, 12 bits, cluster n at byte n x 3 / 2 (an odd n in the high nibbles): 000 free,
// FF0-FF7 reserved or bad, FF8-FFF the last cluster, else the next.
//
// Directory entry, 32 bytes; first byte 00: the directory ends; E5 deleted; 05 stands for E5
// (a Shift_JIS lead byte):
//   00-07  name   08-0A  extension   0B  attribute: 01 read-only, 02 hidden, 04 system,
//          08 volume label, 10 subdirectory, 20 archive; 0F a long name's piece
//   16     time: hour << 11 | minute << 5 | second / 2      18  date: (year - 1980) << 9 |
//          month << 5 | day                                  1A  first cluster   1C  size, LE32
//
// Length: the size field; the chain must hold at least its clusters.
#include "fs/Layouts.h"
#include "fs/VolumeBuilder.h"

namespace fs {

namespace {

constexpr int kEntrySize = 32;
constexpr int kMaxTableBytes = 16384;
constexpr int kMaxCopies = 3;
constexpr int kMaxRootBytes = 64 * 1024;
constexpr int kAttrReadOnly = 0x01;
constexpr int kAttrHidden = 0x02;
constexpr int kAttrSystem = 0x04;
constexpr int kAttrVolume = 0x08;
constexpr int kAttrDirectory = 0x10;
constexpr int kAttrArchive = 0x20;
constexpr int kAttrLongName = 0x0F;

struct Form {
    const char* name;
    int sectorSize, sectorsPerTrack, sides, cylinders;
    int clusterSectors, tableSectors, rootEntries, media;
};

constexpr Form kForms[] = {
    {"2HD 1.2 MB", 1024, 8, 2, 77, 1, 2, 192, 0xFE},
    {"2DD 640 KB", 512, 8, 2, 80, 2, 2, 112, 0xFB},
    {"2DD 720 KB", 512, 9, 2, 80, 2, 3, 112, 0xF9},
    {"MSX 1DD 360 KB", 512, 9, 1, 80, 2, 2, 112, 0xF8},
    {"MSX 1DD 320 KB", 512, 8, 1, 80, 2, 1, 112, 0xFA},
    {"1.44 MB", 512, 18, 2, 80, 1, 9, 224, 0xF0},
};

struct Layout {
    const char* variant;
    int reserved, tables, tableSectors, rootEntries, clusterSectors, totalSectors;
    int rootLsn, rootSectors, dataLsn, clusters;
    unsigned char boot[16384];
    unsigned char table[kMaxCopies][kMaxTableBytes];
    int copies;
    unsigned char root[kMaxRootBytes];
};

Layout layout;

bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The layout's numbers from the parameter block, or from the form the geometry and media byte
// are; "" when neither.
const char* readParameters(const SectorIndex& index, Layout& l) {
    const Geometry& g = index.geometry();
    if (g.sectorSize < 128 || g.sectorSize > 16384 || g.logicalSectors() == 0) {
        return "the geometry has no sectors";
    }
    index.readLogical(0, l.boot);
    const unsigned char* b = l.boot;
    const int bytesPerSector = b[0x0B] | (b[0x0C] << 8);
    const int total16 = b[0x13] | (b[0x14] << 8);
    const int total32 = int(d88::readLe32(b + 0x20));
    if (bytesPerSector == g.sectorSize && powerOfTwo(b[0x0D]) && (b[0x0E] | (b[0x0F] << 8)) >= 1 &&
        b[0x10] >= 1 && b[0x10] <= 4 && (b[0x11] | (b[0x12] << 8)) > 0 &&
        (b[0x16] | (b[0x17] << 8)) > 0 && b[0x15] >= 0xF0) {
        l.variant = "parameter block";
        l.reserved = b[0x0E] | (b[0x0F] << 8);
        l.clusterSectors = b[0x0D];
        l.tables = b[0x10];
        l.rootEntries = b[0x11] | (b[0x12] << 8);
        l.tableSectors = b[0x16] | (b[0x17] << 8);
        l.totalSectors = total16 != 0 ? total16 : total32;
        return "";
    }
    for (const Form& f : kForms) {
        if (f.sectorSize != g.sectorSize || f.sectorsPerTrack != g.sectorsPerTrack ||
            f.sides != g.sides) {
            continue;
        }
        unsigned char first[16384];
        index.readLogical(1, first);
        if (first[0] != f.media || first[1] != 0xFF || first[2] != 0xFF) continue;
        l.variant = f.name;
        l.reserved = 1;
        l.clusterSectors = f.clusterSectors;
        l.tables = 2;
        l.rootEntries = f.rootEntries;
        l.tableSectors = f.tableSectors;
        l.totalSectors = f.sectorsPerTrack * f.sides * f.cylinders;
        return "";
    }
    return "neither a parameter block nor a table of a known form";
}

const char* readLayout(const SectorIndex& index, Layout& l) {
    const char* why = readParameters(index, l);
    if (*why != '\0') return why;
    const int size = index.geometry().sectorSize;
    const int logical = index.geometry().logicalSectors();
    if (l.totalSectors <= 0 || l.totalSectors > logical) l.totalSectors = logical;
    l.rootLsn = l.reserved + l.tables * l.tableSectors;
    l.rootSectors = (l.rootEntries * kEntrySize + size - 1) / size;
    l.dataLsn = l.rootLsn + l.rootSectors;
    if (l.dataLsn >= l.totalSectors) return "its areas leave no room for clusters";
    l.clusters = (l.totalSectors - l.dataLsn) / l.clusterSectors;
    if (l.clusters > kMaxClusters - 2) l.clusters = kMaxClusters - 2;
    l.copies = l.tables < kMaxCopies ? l.tables : kMaxCopies;
    const int tableBytes = (l.clusters + 2) * 3 / 2 + 1;
    if (tableBytes > kMaxTableBytes || l.tableSectors * size < tableBytes) {
        return "its table is too small for its clusters";
    }
    const int readSectors = (tableBytes + size - 1) / size;
    for (int k = 0; k < l.copies; ++k) {
        for (int s = 0; s < readSectors; ++s) {
            index.readLogical(l.reserved + k * l.tableSectors + s, l.table[k] + s * size);
        }
    }
    int rootRead = l.rootSectors;
    if (rootRead * size > kMaxRootBytes) rootRead = kMaxRootBytes / size;
    for (int s = 0; s < rootRead; ++s) index.readLogical(l.rootLsn + s, l.root + s * size);
    l.rootEntries = rootRead * size / kEntrySize < l.rootEntries ? rootRead * size / kEntrySize
                                                                 : l.rootEntries;
    return "";
}

int entryOf(const unsigned char* table, int n) {
    const unsigned char* at = table + n * 3 / 2;
    return (n & 1) == 0 ? at[0] | ((at[1] & 0x0F) << 8) : (at[0] >> 4) | (at[1] << 4);
}

// The entry the copies' majority holds; the first copy's where there is none.
int majorityEntry(const Layout& l, int n, bool& agree) {
    const int a = entryOf(l.table[0], n);
    agree = true;
    if (l.copies == 1) return a;
    const int b = entryOf(l.table[1], n);
    if (l.copies == 2) {
        agree = a == b;
        return a;
    }
    const int c = entryOf(l.table[2], n);
    agree = a == b && a == c;
    return a == b || a == c ? a : b == c ? b : a;
}

Link linkOf(const Layout& l, int entry) {
    if (entry == 0) return Link{Link::kFree, 0};
    if (entry >= 0xFF8) return Link{Link::kLast, l.clusterSectors};
    if (entry >= 0xFF0 || entry == 1) return Link{Link::kReserved, 0};
    return Link{Link::kNext, entry};
}

bool isNameByte(unsigned char b) { return b >= 0x20 && b != 0x7F; }

EntryUse useOf(const unsigned char* e) {
    if (e[0] == 0x00) return EntryUse::kEnd;
    return e[0] == 0xE5 || e[0x0B] == kAttrLongName || (e[0x0B] & kAttrVolume) != 0
               ? EntryUse::kPassOver
               : EntryUse::kUsed;
}

bool soundEntry(const Layout& l, const unsigned char* e) {
    for (int i = 0; i < 11; ++i) {
        if (!isNameByte(e[i]) && !(i == 0 && e[0] == 0x05)) return false;
    }
    const int first = e[0x1A] | (e[0x1B] << 8);
    const std::int64_t size = std::uint32_t(d88::readLe32(e + 0x1C));
    if (first == 0) return size == 0 || (e[0x0B] & kAttrDirectory) != 0;
    if (first < 2 || first >= l.clusters + 2) return false;
    bool agree = true;
    const Link link = linkOf(l, majorityEntry(l, first, agree));
    return link.kind == Link::kNext || link.kind == Link::kLast;
}

// Takes in the entries of a directory from `bytes` (`count` of them, from LSN `lsnOf(k)` for
// entry k), each the child of `parent`.
template <typename LsnOf>
void readEntries(VolumeBuilder& b, const unsigned char* bytes, int count,
                 int parent, LsnOf lsnOf) {
    const int size = b.index().geometry().sectorSize;
    for (int n = 0; n < count; ++n) {
        const unsigned char* e = bytes + n * kEntrySize;
        if (useOf(e) == EntryUse::kEnd) return;
        if (useOf(e) == EntryUse::kPassOver) continue;
        if (e[0] == '.') continue;
        const int entryLsn = lsnOf(n * kEntrySize / size);
        const int entryOffset = n * kEntrySize % size;
        if (!isNameByte(e[0]) && e[0] != 0x05) {
            b.entryNotValid(entryLsn, entryOffset);
            continue;
        }
        unsigned char name[8];
        for (int i = 0; i < 8; ++i) name[i] = e[i];
        if (name[0] == 0x05) name[0] = 0xE5;
        FileEntry f = newEntry();
        setName(f, name, 8, e + 8, 3, Charset::kShiftJis);
        f.parent = parent;
        const int attr = e[0x0B];
        f.storedAttributes = attr;
        if ((attr & kAttrReadOnly) != 0) f.attributes |= attribute::kReadOnly;
        if ((attr & kAttrHidden) != 0) f.attributes |= attribute::kHidden;
        if ((attr & kAttrSystem) != 0) f.attributes |= attribute::kSystem;
        if ((attr & kAttrArchive) != 0) f.attributes |= attribute::kArchive;
        const bool directory = (attr & kAttrDirectory) != 0;
        f.type = directory ? FileType::kDirectory : FileType::kFile;
        f.sizeField = std::uint32_t(d88::readLe32(e + 0x1C));
        f.size = f.sizeField;
        f.lengthBy = directory ? LengthBy::kWholeSectors : LengthBy::kSizeField;
        const int time = e[0x16] | (e[0x17] << 8), date = e[0x18] | (e[0x19] << 8);
        if (date != 0) {
            f.dated = true;
            f.year = 1980 + (date >> 9);
            f.month = (date >> 5) & 0x0F;
            f.day = date & 0x1F;
            f.hour = time >> 11;
            f.minute = (time >> 5) & 0x3F;
            f.second = (time & 0x1F) * 2;
        }
        f.firstCluster = e[0x1A] | (e[0x1B] << 8);
        f.entryLsn = entryLsn;
        f.entryOffset = entryOffset;
        b.takeFile(f, EndMarker::kFirst1A, f.sizeField > 0 || directory);
    }
}

}  // namespace

Candidate fitFat12(const SectorIndex& index) {
    Layout& l = layout;
    const char* why = readLayout(index, l);
    if (*why != '\0') return fitOf(System::kFat12, "", 0, why);
    const int tableSound = soundLinks(2, l.clusters, [&](int n) {
        bool agree = true;
        return linkOf(l, majorityEntry(l, n, agree));
    });
    int used = 0, sound = 0;
    countEntries(l.root, l.rootEntries, kEntrySize, useOf,
                 [&](const unsigned char* e) { return soundEntry(l, e); }, used, sound);
    return fitOf(System::kFat12, l.variant, fitScore(tableSound, l.clusters, sound, used));
}

void readFat12(const SectorIndex& index, const Candidate&, Volume& volume) {
    Layout& l = layout;
    if (*readLayout(index, l) != '\0') return;
    VolumeBuilder& b = volumeBuilder();
    b.begin(index, volume, System::kFat12, l.variant, 2, l.clusters, l.clusterSectors, l.dataLsn);
    int disagreeing = 0, firstDisagreeing = -1;
    for (int n = 2; n < l.clusters + 2; ++n) {
        bool agree = true;
        b.link(n) = linkOf(l, majorityEntry(l, n, agree));
        if (!agree && disagreeing++ == 0) firstDisagreeing = n;
    }
    b.setRoles(0, l.reserved, SectorRole::kSystem);
    b.setRoles(0, 1, SectorRole::kBoot);
    b.setRoles(l.reserved, l.tables * l.tableSectors, SectorRole::kTable);
    b.setRoles(l.rootLsn, l.rootSectors, SectorRole::kDirectory);
    if (disagreeing > 0) {
        Problem p{ProblemCode::kTablesDisagree};
        p.count = disagreeing;
        p.cluster = firstDisagreeing;
        b.addProblem(p);
    }
    const int rootLsn = l.rootLsn;
    readEntries(b, l.root, l.rootEntries, -1, [rootLsn](int s) { return rootLsn + s; });
    b.readSubdirectories(kEntrySize, [&b](const unsigned char* bytes, int count, int parent,
                                          auto lsnOf) {
        readEntries(b, bytes, count, parent, lsnOf);
    });
    b.finish();
}

}  // namespace fs
