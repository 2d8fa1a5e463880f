// What every file system of clusters and an allocation table shares: the table decoded into
// links, a file's chain walked through them, the file's length found and its sectors' byte
// ranges and damage told, and the roles of the sectors no file holds. Each file system's own
// code (N88Basic.cpp, HuBasic.cpp, FBasic.cpp, Fat12.cpp) decodes its table and directory into
// these.
//
// A walk costs what the disk holds, whatever the tables say: a chain that comes back to a
// cluster it holds ends there, and a cluster is taken by two files at most, so that all the
// chains of a disk together visit each cluster at most twice.
#pragma once

#include "fs/NameText.h"
#include "fs/Volume.h"

namespace fs {

// One cluster's entry of the allocation table.
struct Link {
    enum Kind : unsigned char { kNext, kLast, kFree, kReserved, kInvalid };
    Kind kind;
    int value;  // kNext: the next cluster (perhaps off the table); kLast: sectors it uses
};

// Where a file ends within its last sector, for files whose length an end marker tells.
enum class EndMarker {
    kFirst1AOr00,  // at the first 1A or 00
    kFirst1A,
    kLast1A,
};

class VolumeBuilder {
public:
    // Starts `volume` afresh, on the disk `index` holds: clusters `firstCluster` to `firstCluster + clusters - 1` of
    // `clusterSectors` sectors each, the first at `dataLsn`. Every sector's role is kOutside
    // until said otherwise.
    void begin(const SectorIndex& index, Volume& volume, System system, const char* variant, int firstCluster, int clusters,
               int clusterSectors, int dataLsn);
    // The table's entry of cluster c, for the file system's code to fill.
    Link& link(int c) { return links_[c - firstCluster_]; }
    bool isCluster(int c) const { return c >= firstCluster_ && c < firstCluster_ + clusters(); }
    int clusters() const { return volume_->clusters; }
    int clusterLsn(int c) const { return dataLsn_ + (c - firstCluster_) * volume_->clusterSectors; }

    // Whether a file's chain holds cluster c already.
    bool taken(int c) const { return isCluster(c) && claims_[c - firstCluster_] > 0; }
    // Whether file i's chain broke before its end.
    bool broken(int i) const { return broken_[i]; }

    void setRoles(int firstLsn, int count, SectorRole role);
    void addProblem(const Problem& problem);
    // Takes in a directory entry; its index, or -1 when the volume holds kMaxFiles already
    // (a too-many-files problem counts it).
    int addFile(const FileEntry& entry);
    // Walks the chain of file `i` from its first cluster (none when that is not a cluster and
    // `hasChain` is false, as a FAT file of no bytes has none) into the volume's sectors.
    void walkChain(int i, bool hasChain = true);
    // Finds file i's length as its lengthBy says (the end marker read as `marker` says), then
    // the bytes each of its sectors holds, what damage spoils, and its state.
    void finishFile(int i, EndMarker marker);
    // addFile, walkChain and finishFile in one, for a file of a chain; its index or -1. A
    // directory whose first cluster a directory read already holds (or that `rootsOwn` says
    // is one of the root directory's) is taken in but not walked: a directory-loops problem
    // says so, and it is read into no further.
    int takeFile(const FileEntry& entry, EndMarker marker, bool hasChain = true,
                 bool rootsOwn = false);
    // Reads every subdirectory among the volume's files, each once, in the order they are found:
    // the list of files is the queue, so that no loop of directories reads without end. Calls
    // `readEntries(bytes, entryCount, directory, lsnOf)` with the entries of the directory's
    // chain (as far as kMaxDirectoryBytes hold), `lsnOf(k)` the LSN of its sector k.
    template <typename ReadEntries>
    void readSubdirectories(int entrySize, ReadEntries readEntries);
    // Up to `count` bytes of file i (within its length) from byte `from` on, as its sectors
    // hold them, into `dest`; the count read, short where the file ends or the disk holds no
    // sector of it. For the addresses a file's own bytes keep.
    int fileBytes(int i, std::int64_t from, unsigned char* dest, int count);
    // A directory entry at `lsn`, `offset` that no file can stand behind.
    void entryNotValid(int lsn, int offset);
    // The roles of the clusters no file holds, and the free space.
    void finish();

    const SectorIndex& index() const { return *index_; }
    Volume& volume() { return *volume_; }

private:
    void takeCluster(int i, int c, int sectors);

    const SectorIndex* index_ = nullptr;
    Volume* volume_ = nullptr;
    int firstCluster_ = 0;
    int dataLsn_ = 0;
    Link links_[kMaxClusters];
    unsigned char claims_[kMaxClusters];
    int owner_[kMaxClusters];
    int lastWalker_[kMaxClusters];
    bool broken_[kMaxFiles];
    unsigned char sectorBytes_[16384];
    static constexpr int kMaxDirectoryBytes = 16384;
    unsigned char directoryBytes_[kMaxDirectoryBytes];
};

template <typename ReadEntries>
void VolumeBuilder::readSubdirectories(int entrySize, ReadEntries readEntries) {
    const Volume& v = *volume_;
    const int size = index_->geometry().sectorSize;
    for (int i = 0; i < v.fileCount; ++i) {
        const FileEntry& directory = v.files[i];
        if (directory.type != FileType::kDirectory || directory.sectorCount == 0) continue;
        int sectors = directory.sectorCount;
        if (sectors * size > kMaxDirectoryBytes) sectors = kMaxDirectoryBytes / size;
        const FileSector* chain = v.sectors + directory.firstSector;
        for (int s = 0; s < sectors; ++s) {
            index_->readLogical(chain[s].lsn, directoryBytes_ + s * size);
        }
        const unsigned char* bytes = directoryBytes_;
        readEntries(bytes, sectors * size / entrySize, i, [chain](int s) { return chain[s].lsn; });
    }
}

// Empties `volume`: no file system, and no files, sectors, roles, problems or free space.
void clearVolume(Volume& volume);

// An entry of no name, no addresses and no date, in the root, of no chain yet.
FileEntry newEntry();
// Sets the entry's stored name and extension, the spaces that pad each cut, and its text.
void setName(FileEntry& entry, const unsigned char* name, int nameBytes,
             const unsigned char* extension, int extensionBytes, Charset charset);

// The one builder, in static storage: it is too large for the stack.
VolumeBuilder& volumeBuilder();

}  // namespace fs
