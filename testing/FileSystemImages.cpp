/*
 * Builds disks that hold an N88-BASIC, Hu-BASIC, F-BASIC or FAT12 file system. The constructor
 * turns a variant's name into a layout of directory, table and data sectors; add() then chains
 * clusters, copies the data in and writes the directory entry. Sectors are numbered from 0 across
 * the whole disk (LSN), and the chains stay as plain numbers in codes_. Only disk() encodes them
 * into the table sectors, on a copy, before cutting the result into tracks. A directory has to be
 * added before the files whose parent it is.
 */
#include "testing/FileSystemImages.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace d88test {

namespace {

// `systemTrack` counts tracks over both sides, so 37 on a two-sided disk is cylinder 18, head 1.
// `reserved` lists the clusters that add() must not hand out by itself.
struct N88Variant {
    const char* name;
    int sectorsPerTrack, sides, cylinders, clusterSectors, clusters, systemTrack, directorySectors;
    std::vector<int> reserved;
};

// The reserved clusters have to cover the system track: for 2D it starts at sector 37 * 16 = 592,
// and 592 / 8 = 74, so its 16 sectors are clusters 74 and 75.
const N88Variant kN88Variants[] = {
    {"1D", 16, 1, 40, 8, 80, 18, 12, {36, 37}},
    {"2D", 16, 2, 40, 8, 160, 37, 12, {74, 75}},
    {"2DD", 16, 2, 80, 16, 160, 80, 12, {80}},
    {"2HD", 26, 2, 77, 26, 154, 70, 22, {0, 1, 70}},
};

// With `parameterBlock` false the boot sector stays zero, and the media byte in the table is what
// the disk says of its format.
struct FatVariant {
    const char* name;
    bool parameterBlock;
    int sectorSize, sectorsPerTrack, sides, cylinders, clusterSectors, tableSectors, rootEntries;
    int media;
};

// "2HD" and "2HD 1.2 MB" differ only in the parameter block. In a new row, rootEntries * 32 should
// be a multiple of the sector size, since the division that sizes the root directory rounds down.
const FatVariant kFatVariants[] = {
    {"2HD", true, 1024, 8, 2, 77, 1, 2, 192, 0xFE},
    {"1.44 MB", true, 512, 18, 2, 80, 1, 9, 224, 0xF0},
    {"2HD 1.2 MB", false, 1024, 8, 2, 77, 1, 2, 192, 0xFE},
    {"2DD 640 KB", false, 512, 8, 2, 80, 2, 2, 112, 0xFB},
    {"2DD 720 KB", false, 512, 9, 2, 80, 2, 3, 112, 0xF9},
    {"MSX 1DD 360 KB", false, 512, 9, 1, 80, 2, 2, 112, 0xF8},
    {"MSX 1DD 320 KB", false, 512, 8, 1, 80, 2, 1, 112, 0xFA},
};

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is stored as 45 23.
void putLe16(unsigned char* at, int v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void putLe32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Fills exactly `room` bytes with no terminator: longer text is cut, shorter text is followed by
// spaces.
void putPadded(unsigned char* at, const std::string& text, int room) {
    for (int i = 0; i < room; ++i) {
        at[i] = i < int(text.size()) ? static_cast<unsigned char>(text[std::size_t(i)]) : ' ';
    }
}

// A linear congruential step modulo 2^32. The low bits of such a generator repeat after short
// periods, so the top 24 are returned.
std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

// Settles the layout first, since the sectors can be made only once their size and number are
// known, and marks system clusters in codes_ before the rest are filled in as free. An unknown
// variant throws std::invalid_argument.
FsImage::FsImage(FsKind kind, const std::string& variant) : kind_(kind), variant_(variant) {
    int freeFill = 0xFF;
    int directoryFill = 0xFF;
    if (kind == FsKind::kN88Basic) {
        const N88Variant* v = nullptr;
        for (const N88Variant& each : kN88Variants) {
            if (variant == each.name) v = &each;
        }
        if (v == nullptr) throw std::invalid_argument("no such N88-BASIC variant");
        sectorsPerTrack_ = v->sectorsPerTrack;
        sides_ = v->sides;
        cylinders_ = v->cylinders;
        clusterSectors_ = v->clusterSectors;
        clusterCount_ = v->clusters;
        entrySize_ = 16;
        const int system = v->systemTrack * v->sectorsPerTrack;
        for (int s = 0; s < v->directorySectors; ++s) directoryLsns_.push_back(system + s);
        // Three copies of the table follow the directory after a gap of one sector: on 2D the
        // directory is 592 to 603, 604 is skipped, and the tables are 605 to 607.
        for (int k = 0; k < 3; ++k) tableLsns_.push_back(system + v->directorySectors + 1 + k);
        // Any code but the free one keeps add() from choosing the cluster.
        for (int c : v->reserved) codes_[c] = 0xFE;
    } else if (kind == FsKind::kHuBasic) {
        if (variant != "2D" && variant != "2DD" && variant != "2HD") {
            throw std::invalid_argument("no such Hu-BASIC variant");
        }
        const bool hd = variant == "2HD";
        sectorsPerTrack_ = hd ? 26 : 16;
        cylinders_ = variant == "2D" ? 40 : hd ? 77 : 80;
        clusterSectors_ = 16;
        clusterCount_ = variant == "2D" ? 80 : hd ? 250 : 160;
        entrySize_ = 32;
        tableSectors_ = variant == "2D" ? 1 : 2;
        tableLsns_.push_back(hd ? 28 : 14);
        for (int s = 0; s < 16; ++s) directoryLsns_.push_back((hd ? 32 : 16) + s);
        // The clusters up to the directory's end chain as one.
        const int system = (directoryLsns_.back() + 16) / 16;
        // On 2HD the directory ends at sector 47, so system is 63 / 16 = 3: cluster 0 leads to 1,
        // 1 to 2, and 2 ends the chain. The end code 0x8F is 0x7F + 16, a last cluster with all 16
        // sectors in use, as add() writes it.
        for (int c = 0; c + 1 < system; ++c) codes_[c] = c + 1;
        codes_[system - 1] = 0x8F;
        freeFill = 0x00;
    } else if (kind == FsKind::kFBasic) {
        if (variant != "2D") throw std::invalid_argument("no such F-BASIC variant");
        clusterSectors_ = 8;
        clusterCount_ = 152;
        // Cluster 0 starts past the table and the directory, so no cluster needs reserving here.
        dataLsn_ = 64;
        entrySize_ = 32;
        tableLsns_.push_back(32);
        for (int s = 35; s < 64; ++s) directoryLsns_.push_back(s);
    } else {
        const FatVariant* v = nullptr;
        for (const FatVariant& each : kFatVariants) {
            if (variant == each.name) v = &each;
        }
        if (v == nullptr) throw std::invalid_argument("no such FAT12 variant");
        sectorSize_ = v->sectorSize;
        sectorsPerTrack_ = v->sectorsPerTrack;
        sides_ = v->sides;
        cylinders_ = v->cylinders;
        clusterSectors_ = v->clusterSectors;
        tableSectors_ = v->tableSectors;
        entrySize_ = 32;
        // FAT12 numbers its data clusters from 2, since table entries 0 and 1 hold no chain.
        firstCluster_ = 2;
        // Boot sector, two tables, root directory, then data. For 1.44 MB the tables start at 1
        // and 10, the root at 19 with 224 * 32 / 512 = 14 sectors, and the data at 33, which
        // leaves (2880 - 33) / 1 = 2847 clusters.
        tableLsns_ = {1, 1 + v->tableSectors};
        const int rootLsn = 1 + 2 * v->tableSectors;
        const int rootSectors = v->rootEntries * 32 / v->sectorSize;
        for (int s = 0; s < rootSectors; ++s) directoryLsns_.push_back(rootLsn + s);
        dataLsn_ = rootLsn + rootSectors;
        const int total = v->sectorsPerTrack * v->sides * v->cylinders;
        clusterCount_ = (total - dataLsn_) / v->clusterSectors;
        freeFill = 0x000;
        directoryFill = 0x00;
    }
    const int total = sectorsPerTrack_ * sides_ * cylinders_;
    sectors_.assign(std::size_t(total), Bytes(std::size_t(sectorSize_), 0));
    for (int lsn : directoryLsns_) {
        std::fill(sectors_[std::size_t(lsn)].begin(), sectors_[std::size_t(lsn)].end(),
                  static_cast<unsigned char>(directoryFill));
    }
    for (int c = firstCluster_; c < firstCluster_ + clusterCount_; ++c) {
        // The codes set above for system clusters must survive, so only clusters without one
        // become free.
        if (codes_.count(c) == 0) codes_[c] = freeFill;
    }
    if (kind == FsKind::kFBasic) sectors_[2][0] = 'S';
    if (kind == FsKind::kFat12) {
        // Cannot stay null: the same search succeeded above, or the constructor would have thrown.
        const FatVariant* v = nullptr;
        for (const FatVariant& each : kFatVariants) {
            if (variant == each.name) v = &each;
        }
        unsigned char* boot = sectors_[0].data();
        if (v->parameterBlock) {
            std::memcpy(boot, "IPL4", 4);
            putLe16(boot + 0x0B, v->sectorSize);
            boot[0x0D] = static_cast<unsigned char>(v->clusterSectors);
            // One reserved sector and two tables, which must agree with the places given to
            // tableLsns_.
            putLe16(boot + 0x0E, 1);
            boot[0x10] = 2;
            putLe16(boot + 0x11, v->rootEntries);
            putLe16(boot + 0x13, total);
            boot[0x15] = static_cast<unsigned char>(v->media);
            putLe16(boot + 0x16, v->tableSectors);
            putLe16(boot + 0x18, v->sectorsPerTrack);
            putLe16(boot + 0x1A, v->sides);
        }
        // The table's first two entries: the media byte, then FF FF.
        codes_[0] = 0xF00 | v->media;
        codes_[1] = 0xFFF;
    }
    // Slot counter 0 belongs to the root directory and file f has counter f + 1, so nextSlot_
    // stays one longer than files_ and a parent of -1 means the root.
    nextSlot_.push_back(0);
}

// On a 1.44 MB disk cluster 5 starts at 33 + (5 - 2) * 1 = 36.
int FsImage::clusterLsn(int cluster) const {
    return dataLsn_ + (cluster - firstCluster_) * clusterSectors_;
}

// Lists the sectors in file order, following the chain as it was laid, not codes_, so a later
// setCode() does not change it. The last cluster gives only its used sectors.
std::vector<int> FsImage::lsnsOf(int file) const {
    std::vector<int> lsns;
    const Laid& laid = files_[std::size_t(file)];
    for (std::size_t k = 0; k < laid.clusters.size(); ++k) {
        const int count = k + 1 == laid.clusters.size() ? laid.lastSectors : clusterSectors_;
        for (int s = 0; s < count; ++s) lsns.push_back(clusterLsn(laid.clusters[k]) + s);
    }
    return lsns;
}

// Hands out the directory's next slot and counts it as taken; slots are not reused. With 512-byte
// sectors and 32-byte entries, 16 fit in a sector, so slot 18 is in the directory's second sector
// at offset 64. A full directory throws before the counter moves.
int FsImage::directoryRoom(int parent, int& lsn, int& offset) {
    int& slot = nextSlot_[std::size_t(parent + 1)];
    std::vector<int> lsns = parent < 0 ? directoryLsns_ : lsnsOf(parent);
    const int perSector = sectorSize_ / entrySize_;
    if (slot >= int(lsns.size()) * perSector) throw std::length_error("the directory is full");
    lsn = lsns[std::size_t(slot / perSector)];
    offset = slot % perSector * entrySize_;
    return slot++;
}

// Each call takes a new slot, so a caller that wants the same entry again should keep the pointer
// or the position.
unsigned char* FsImage::nextEntry(int& lsn, int& offset, int parent) {
    directoryRoom(parent, lsn, offset);
    return sector(lsn) + offset;
}

unsigned char* FsImage::entry(int file) {
    const Laid& laid = files_[std::size_t(file)];
    return sector(laid.entryLsn) + laid.entryOffset;
}

// The pointer leads into the image itself, so writes through it show in later disk() calls. A
// number outside the disk throws std::out_of_range.
unsigned char* FsImage::sector(int lsn) { return sectors_.at(std::size_t(lsn)).data(); }

// Takes the lowest free clusters, then lets the other add() lay the file. The size worked out here
// must match what that one stores.
int FsImage::add(const FsFile& file) {
    Bytes data = file.data;
    const bool marked = (kind_ == FsKind::kFBasic && !file.randomAccess) ||
                        (file.ascii && kind_ != FsKind::kFat12);
    // The end mark counts too: a marked file whose data exactly fills one cluster needs a second.
    std::size_t bytes = data.size() + (marked ? 1 : 0);
    if (file.directory) bytes = std::size_t(clusterSectors_ * sectorSize_);
    const std::size_t clusterBytes = std::size_t(clusterSectors_ * sectorSize_);
    std::size_t need = (bytes + clusterBytes - 1) / clusterBytes;
    // An empty FAT12 file owns no cluster; in the other systems even an empty file has one.
    if (need == 0 && kind_ != FsKind::kFat12) need = 1;
    std::vector<int> clusters;
    // Must equal the freeFill the constructor gave this kind, or no cluster would be found.
    const int free = kind_ == FsKind::kHuBasic || kind_ == FsKind::kFat12 ? 0 : 0xFF;
    for (int c = firstCluster_; c < firstCluster_ + clusterCount_ && clusters.size() < need; ++c) {
        if (codes_[c] == free) clusters.push_back(c);
    }
    // Nothing has been changed yet, so the image is as it was before the call.
    if (clusters.size() < need) throw std::length_error("the disk is full");
    return add(file, clusters);
}

// The clusters are used in the order given, with no look at whether they are free, so a caller can
// scatter a file or choose its place.
int FsImage::add(const FsFile& file, const std::vector<int>& clusters) {
    Laid laid;
    laid.clusters = clusters;
    laid.parent = file.parent;
    Bytes data = file.data;
    const bool marked = (kind_ == FsKind::kFBasic && !file.randomAccess) ||
                        (file.ascii && kind_ != FsKind::kFat12);
    // The mark is stored with the data, but the entry's size field leaves it out.
    if (marked) data.push_back(0x1A);
    if (file.directory) {
        // No entry yet: FAT12 ends its listing at the first entry of 00, Hu-BASIC marks every
        // entry unused with FF.
        data.assign(std::size_t(clusterSectors_ * sectorSize_), kind_ == FsKind::kHuBasic ? 0xFF : 0x00);
    }
    const int sectorsUsed = int((data.size() + std::size_t(sectorSize_) - 1) / std::size_t(sectorSize_));
    // FAT12 does not record how much of the last cluster is used, so all of it counts. Elsewhere
    // 11 sectors in two clusters of 8 leave 11 - 8 = 3, and an empty file still counts one.
    laid.lastSectors = clusters.empty() ? 0
                       : kind_ == FsKind::kFat12
                           ? clusterSectors_
                           : std::max(1, sectorsUsed - (int(clusters.size()) - 1) * clusterSectors_);
    // The chain, and the bytes in its sectors.
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const bool last = k + 1 == clusters.size();
        const int c = clusters[k];
        if (!last) {
            const int next = clusters[k + 1];
            // With a two-sector table a cluster number is split into seven low bits and a high
            // byte: 130 becomes 258, or 0x102, whose low byte is 2 and high byte 1.
            codes_[c] = kind_ == FsKind::kHuBasic && clusterCount_ > 128 && next >= 128 ? next + 0x80
                                                                                       : next;
        } else if (kind_ == FsKind::kN88Basic) {
            // The end code also carries the sectors used. For 3 of them it is 0xC3 here, 0x82 in
            // Hu-BASIC and 0xC2 in F-BASIC, which counts from zero.
            codes_[c] = 0xC0 + laid.lastSectors;
        } else if (kind_ == FsKind::kHuBasic) {
            codes_[c] = 0x7F + laid.lastSectors;
        } else if (kind_ == FsKind::kFBasic) {
            codes_[c] = 0xC0 + laid.lastSectors - 1;
        } else {
            codes_[c] = 0xFFF;
        }
    }
    // Stored before the data is copied, because lsnsOf() looks the file up by its index.
    files_.push_back(laid);
    const int index = int(files_.size()) - 1;
    nextSlot_.push_back(0);
    const std::vector<int> lsns = lsnsOf(index);
    for (std::size_t s = 0; s < lsns.size(); ++s) {
        Bytes& to = sectors_.at(std::size_t(lsns[s]));
        // Clears what the sector held before, so the space after the file's end reads as zero.
        std::fill(to.begin(), to.end(), 0);
        const std::size_t from = s * std::size_t(sectorSize_);
        for (std::size_t b = 0; b < to.size() && from + b < data.size(); ++b) to[b] = data[from + b];
    }
    // Given the stored element, not the local `laid`, so that entry() later finds the position
    // filled in here.
    writeEntry(file, files_.back());
    return index;
}

void FsImage::writeEntry(const FsFile& file, Laid& laid) {
    directoryRoom(file.parent, laid.entryLsn, laid.entryOffset);
    unsigned char* e = sector(laid.entryLsn) + laid.entryOffset;
    std::memset(e, 0, std::size_t(entrySize_));
    const int first = laid.clusters.empty() ? 0 : laid.clusters[0];
    // A size field of 0 or more overrides the real length, so an entry can disagree with its data.
    // A negative attribute likewise means the default for the kind of file.
    const int size = file.sizeField >= 0 ? file.sizeField : int(file.data.size());
    switch (kind_) {
        case FsKind::kN88Basic:
            putPadded(e, file.name, 6);
            putPadded(e + 6, file.extension, 3);
            e[9] = static_cast<unsigned char>(file.attribute >= 0 ? file.attribute
                                              : file.ascii        ? 0x00
                                                                  : 0x01);
            e[10] = static_cast<unsigned char>(first);
            std::memset(e + 11, 0xFF, 5);
            break;
        case FsKind::kHuBasic:
            e[0] = static_cast<unsigned char>(file.attribute >= 0 ? file.attribute
                                              : file.directory    ? 0x80
                                              : file.ascii        ? 0x04
                                                                  : 0x01);
            putPadded(e + 1, file.name, 13);
            putPadded(e + 0x0E, file.extension, 3);
            e[0x11] = 0x20;
            putLe16(e + 0x12, size);
            putLe16(e + 0x14, file.load);
            putLe16(e + 0x16, file.exec);
            e[0x18] = 0x86;
            e[0x19] = 0x41;
            e[0x1A] = 0x23;
            e[0x1B] = 0x12;
            e[0x1C] = 0x34;
            putLe16(e + 0x1E, first);
            break;
        case FsKind::kFBasic:
            putPadded(e, file.name, 8);
            e[11] = static_cast<unsigned char>(file.attribute >= 0 ? file.attribute : 2);
            e[12] = file.ascii ? 0xFF : 0x00;
            e[13] = file.randomAccess ? 0xFF : 0x00;
            e[14] = static_cast<unsigned char>(first);
            break;
        case FsKind::kFat12:
            putPadded(e, file.name, 8);
            putPadded(e + 8, file.extension, 3);
            // A first byte of E5 marks a deleted entry in FAT, so a name that really starts with
            // it is stored with 05.
            if (e[0] == 0xE5) e[0] = 0x05;
            e[0x0B] = static_cast<unsigned char>(file.attribute >= 0 ? file.attribute
                                                 : file.directory    ? 0x10
                                                                     : 0x20);
            // A fixed time and date, 12:34:56 on 23 April 1993; FAT stores seconds halved, hence
            // 28.
            putLe16(e + 0x16, (12 << 11) | (34 << 5) | 28);
            putLe16(e + 0x18, ((1993 - 1980) << 9) | (4 << 5) | 23);
            putLe16(e + 0x1A, first);
            // FAT directories record a size of 0; their length comes from the chain.
            putLe32(e + 0x1C, file.directory ? 0 : std::uint32_t(size));
            break;
    }
}

// Applies to all copies of the table: exceptions made for this cluster by setCodeInCopy() are
// dropped, so make those afterwards.
void FsImage::setCode(int cluster, int code) {
    codes_[cluster] = code;
    for (auto it = copyCodes_.begin(); it != copyCodes_.end();) {
        it = it->first.second == cluster ? copyCodes_.erase(it) : std::next(it);
    }
}

void FsImage::setCodeInCopy(int copy, int cluster, int code) { copyCodes_[{copy, cluster}] = code; }

// Replaces the table sectors whole, so bytes written there through sector() do not reach the disk;
// table changes have to go through setCode() or setCodeInCopy().
void FsImage::writeTables(std::vector<Bytes>& logical) const {
    for (std::size_t copy = 0; copy < tableLsns_.size(); ++copy) {
        Bytes table(std::size_t(tableSectors_ * sectorSize_),
                    kind_ == FsKind::kHuBasic || kind_ == FsKind::kFat12 ? 0x00 : 0xFF);
        auto codeAt = [&](int c) {
            auto it = copyCodes_.find({int(copy), c});
            return it != copyCodes_.end() ? it->second : codes_.at(c);
        };
        for (const auto& [c, unused] : codes_) {
            (void)unused;
            const int code = codeAt(c);
            if (kind_ == FsKind::kN88Basic) {
                table[std::size_t(c)] = static_cast<unsigned char>(code);
            } else if (kind_ == FsKind::kFBasic) {
                table[std::size_t(5 + c)] = static_cast<unsigned char>(code);
            } else if (kind_ == FsKind::kHuBasic) {
                if (tableSectors_ == 1) {
                    table[std::size_t(c)] = static_cast<unsigned char>(code);
                } else {
                    // Each 256 bytes serve 128 clusters, low bytes first and high bytes 0x80
                    // further on: cluster 130 has its low byte at 258 and its high byte at 386.
                    const std::size_t at = std::size_t(256 * (c / 128) + c % 128);
                    table[at] = static_cast<unsigned char>(code);
                    table[at + 0x80] = static_cast<unsigned char>(code >> 8);
                }
            } else {
                // Two codes share three bytes, so each write keeps the neighbour's half of the
                // middle one. Codes 0x123 for cluster 2 and 0x456 for cluster 3 give 23 61 45 from
                // byte 3.
                unsigned char* at = table.data() + c * 3 / 2;
                if ((c & 1) == 0) {
                    at[0] = static_cast<unsigned char>(code);
                    at[1] = static_cast<unsigned char>((at[1] & 0xF0) | ((code >> 8) & 0x0F));
                } else {
                    at[0] = static_cast<unsigned char>((at[0] & 0x0F) | ((code & 0x0F) << 4));
                    at[1] = static_cast<unsigned char>(code >> 4);
                }
            }
        }
        if (kind_ == FsKind::kFBasic) {
            // Cluster codes start at byte 5, so these leading bytes overwrite none of them.
            table[0] = 0x00;
            std::fill(table.begin() + 1, table.begin() + 5, 0xFF);
        }
        for (int s = 0; s < tableSectors_; ++s) {
            Bytes& to = logical[std::size_t(tableLsns_[copy] + s)];
            std::copy(table.begin() + s * sectorSize_, table.begin() + (s + 1) * sectorSize_,
                      to.begin());
        }
    }
}

Disk FsImage::disk() const {
    // Works on a copy, so the image can be changed further and disk() called again.
    std::vector<Bytes> logical = sectors_;
    writeTables(logical);
    Disk disk;
    disk.name = "FS " + variant_;
    // The sector ID gives the size as a power of two times 128: 512 is 2 and 1024 is 3.
    int sizeCode = 0;
    while ((128 << sizeCode) < sectorSize_) ++sizeCode;
    // Starts from the seed at each call, so the same image gives the same sector order.
    std::uint32_t state = shuffleSeed_;
    for (int t = 0; t < cylinders_ * sides_; ++t) {
        const int cylinder = t / sides_, head = t % sides_;
        Track track;
        for (int r = 1; r <= sectorsPerTrack_; ++r) {
            const int lsn = t * sectorsPerTrack_ + r - 1;
            // A missing sector has no ID on the track at all, and the others keep their numbers.
            if (missing_.count(lsn) != 0) continue;
            Sector s;
            s.id = d88::SectorId{static_cast<unsigned char>(cylinder),
                                 static_cast<unsigned char>(head), static_cast<unsigned char>(r),
                                 static_cast<unsigned char>(sizeCode)};
            s.data = logical[std::size_t(lsn)];
            auto status = status_.find(lsn);
            if (status != status_.end()) s.status = status->second;
            track.sectors.push_back(std::move(s));
        }
        if (shuffleSeed_ != 0) {
            // A Fisher-Yates shuffle: each sector moves with its ID and data, so only the order on
            // the track changes. A seed of 0 keeps them in ascending order.
            for (std::size_t i = track.sectors.size(); i > 1; --i) {
                std::swap(track.sectors[i - 1], track.sectors[nextRandom(state) % i]);
            }
        }
        // Track numbers leave room for two sides, so a one-sided disk fills just the even ones:
        // cylinder 5 is track 10.
        disk.tracks[sides_ == 2 ? t : 2 * cylinder] = std::move(track);
    }
    return disk;
}

// Keeps the tracks and IDs of a standard disk and overwrites only the data, so no file system is
// laid on it.
Disk blankDisk(unsigned char fill) {
    Disk disk = standardDisk(80, 16, 1, 0);
    for (auto& [t, track] : disk.tracks) {
        (void)t;
        for (Sector& s : track.sectors) std::fill(s.data.begin(), s.data.end(), fill);
    }
    disk.name = "BLANK";
    return disk;
}

}  // namespace d88test
