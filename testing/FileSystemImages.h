// Disks that hold a file system, for tests: N88-BASIC (1D, 2D, 2DD, 2HD), Hu-BASIC (2D, 2DD,
// 2HD), F-BASIC (2D) and FAT12 (with a parameter block, or in one of the media-byte forms),
// laid out as those systems write them, files given by their bytes. Every table code, entry
// byte and sector stays open to change afterwards, so that a damaged disk (a loop, a chain off
// the disk, a shared cluster, disagreeing table copies, a marked or missing sector) is as easy
// to make as a sound one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"

namespace d88test {

enum class FsKind { kN88Basic, kHuBasic, kFBasic, kFat12 };

struct FsFile {
    std::string name;       // stored bytes; padded with spaces
    std::string extension;  // stored bytes; F-BASIC keeps none
    Bytes data;             // the file's bytes as the disk holds them
    // The attribute (N88-BASIC), mode (Hu-BASIC), type (F-BASIC: 0 BASIC, 1 data, 2 machine
    // code) or attribute (FAT12) byte; -1: the usual one for a file of bytes (N88-BASIC
    // machine code, Hu-BASIC binary, F-BASIC machine code, a FAT12 archive file).
    int attribute = -1;
    // For a file whose length an end marker tells: the byte written after the data in its last
    // sector (1A), and what fills the rest. F-BASIC's ASCII flag and random-access flag.
    bool ascii = false;
    bool randomAccess = false;
    int load = 0;
    int exec = 0;
    int sizeField = -1;  // Hu-BASIC and FAT12: -1 for data.size()
    // FAT12 and Hu-BASIC: the subdirectory (an earlier file) that holds it.
    int parent = -1;
    // FAT12 and Hu-BASIC: a subdirectory of one cluster, its entries those files whose parent
    // it is.
    bool directory = false;
};

class FsImage {
public:
    // `variant`: N88-BASIC "1D", "2D", "2DD", "2HD"; Hu-BASIC "2D", "2DD", "2HD"; F-BASIC "2D";
    // FAT12 "2HD" (a parameter block on a 1.2 MB disk), "1.44 MB" (a block), or one of the
    // media-byte forms "2HD 1.2 MB", "2DD 640 KB", "2DD 720 KB", "MSX 1DD 360 KB",
    // "MSX 1DD 320 KB".
    FsImage(FsKind kind, const std::string& variant);

    // Lays the file out in the free clusters, lowest first (or in `clusters`, in that order),
    // with its directory entry; returns its number, from 0.
    int add(const FsFile& file);
    int add(const FsFile& file, const std::vector<int>& clusters);

    int sectorSize() const { return sectorSize_; }
    int sectorsPerTrack() const { return sectorsPerTrack_; }
    int sides() const { return sides_; }
    int cylinders() const { return cylinders_; }
    int clusterSectors() const { return clusterSectors_; }
    int clusters() const { return clusterCount_; }
    int firstCluster() const { return firstCluster_; }

    // The clusters file `file` was laid out in, in chain order.
    const std::vector<int>& clustersOf(int file) const { return files_[file].clusters; }
    int clusterLsn(int cluster) const;
    // The LSNs of file `file`'s sectors in file order, as the layout holds them.
    std::vector<int> lsnsOf(int file) const;

    // A table code, in the system's own form (N88-BASIC C0 + n, FAT12 FFF, ...), in every copy
    // of the table or in copy `copy` alone.
    void setCode(int cluster, int code);
    void setCodeInCopy(int copy, int cluster, int code);
    int code(int cluster) const { return codes_.at(cluster); }

    // File `file`'s directory entry, and the bytes of any logical sector.
    unsigned char* entry(int file);
    unsigned char* sector(int lsn);
    // The LSN of the directory sector with `file`'s entry, and its offset there.
    int entryLsn(int file) const { return files_[file].entryLsn; }
    int entryOffset(int file) const { return files_[file].entryOffset; }
    // Raw bytes of the next directory slot, for entries no file stands behind (past the end
    // marker, not valid): returns its LSN and offset.
    unsigned char* nextEntry(int& lsn, int& offset, int parent = -1);

    // The status byte of a sector's record, as a dumping tool writes it (0xB0 data CRC error).
    void mark(int lsn, unsigned char status) { status_[lsn] = status; }
    // A sector the disk does not hold.
    void drop(int lsn) { missing_.insert(lsn); }
    // Every track's sectors stored in a scrambled order.
    void shuffle(std::uint32_t seed) { shuffleSeed_ = seed; }

    // The disk, tables written out. Every track is stored in the track of its cylinder and
    // head (2 x cylinder + head), a single-sided disk's cylinders at even tracks.
    Disk disk() const;
    Bytes image() const { return buildImage(disk()); }

private:
    struct Laid {
        std::vector<int> clusters;
        int lastSectors = 0;
        int entryLsn = 0;
        int entryOffset = 0;
        int parent = -1;
    };
    void writeEntry(const FsFile& file, Laid& laid);
    void writeTables(std::vector<Bytes>& logical) const;
    int directoryRoom(int parent, int& lsn, int& offset);

    FsKind kind_;
    std::string variant_;
    int sectorSize_ = 256;
    int sectorsPerTrack_ = 16;
    int sides_ = 2;
    int cylinders_ = 40;
    int clusterSectors_ = 8;
    int clusterCount_ = 0;
    int firstCluster_ = 0;
    int dataLsn_ = 0;
    int entrySize_ = 16;
    std::vector<int> directoryLsns_;  // the root directory's sectors
    std::vector<int> tableLsns_;      // the first sector of each table copy
    int tableSectors_ = 1;
    std::map<int, int> codes_;        // by cluster, in every copy
    std::map<std::pair<int, int>, int> copyCodes_;  // (copy, cluster): a copy that differs
    std::vector<Bytes> sectors_;      // every logical sector
    std::vector<Laid> files_;
    std::vector<int> nextSlot_;       // the next free entry of each directory: root, then files
    std::map<int, unsigned char> status_;
    std::set<int> missing_;
    std::uint32_t shuffleSeed_ = 0;
};

// A disk of none of these file systems: 2D, every sector filled with `fill`.
Disk blankDisk(unsigned char fill);

}  // namespace d88test
