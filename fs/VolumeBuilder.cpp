/*
 * Builds a Volume from a file system's cluster links and directory entries. begin resets
 * everything and marks each cluster free, so the links must be filled in before takeFile, which
 * adds an entry, follows its chain and works out its length and state. The files share per-cluster
 * records of how many claimed a cluster, which was first and which walked it last; these reveal
 * loops and cross-links. finish comes after the last file, because it judges the clusters nobody
 * claimed.
 */
#include "fs/VolumeBuilder.h"

#include <cstring>

namespace fs {

namespace {

// Deleted data still reads as good data, so it does not count against a file; every other status
// but fine does.
bool isMarkedStatus(int status) {
    switch (d88::statusKind(status)) {
        case d88::SectorStatus::kFine:
        case d88::SectorStatus::kDeletedData:
            return false;
        default:
            return true;
    }
}

}  // namespace

FileEntry newEntry() {
    // Zeroes the whole entry first; the fields set to -1 are those where 0 could be a real value,
    // such as load address 0 or parent file 0.
    FileEntry e{};
    e.parent = -1;
    e.type = FileType::kFile;
    e.lengthBy = LengthBy::kSizeField;
    e.sizeField = -1;
    e.load = -1;
    e.exec = -1;
    e.year = e.month = e.day = e.hour = e.minute = e.second = -1;
    e.firstCluster = -1;
    e.firstSector = 0;
    e.state = FileState::kWhole;
    e.entryLsn = -1;
    e.entryOffset = -1;
    return e;
}

void setName(FileEntry& entry, const unsigned char* name, int nameBytes,
             const unsigned char* extension, int extensionBytes, Charset charset) {
    while (nameBytes > 0 && name[nameBytes - 1] == ' ') --nameBytes;
    while (extensionBytes > 0 && extension[extensionBytes - 1] == ' ') --extensionBytes;
    // Cut only after the padding is gone, so a wide field loses characters only when its text
    // itself is too long. The limits also keep `text` within bounds: 13 x 3 + 1 + 3 x 3 + 1 = 50
    // bytes, exactly kMaxNameText.
    if (nameBytes > kMaxNameBytes) nameBytes = kMaxNameBytes;
    if (extensionBytes > kMaxExtensionBytes) extensionBytes = kMaxExtensionBytes;
    std::memcpy(entry.name, name, std::size_t(nameBytes));
    entry.nameLength = nameBytes;
    std::memcpy(entry.extension, extension, std::size_t(extensionBytes));
    entry.extensionLength = extensionBytes;
    entry.shiftJisName = charset == Charset::kShiftJis;
    int at = decodeName(name, nameBytes, charset, entry.text);
    if (extensionBytes > 0) {
        // The dot replaces the zero that ended the name; the second decodeName writes a new one.
        entry.text[at++] = '.';
        decodeName(extension, extensionBytes, charset, entry.text + at);
    }
}

// Resets the counts but not the arrays, whose old contents remain; readers must stay below the
// counts.
void clearVolume(Volume& volume) {
    volume.system = System::kNone;
    volume.variant = "";
    volume.fileCount = 0;
    volume.sectorCount = 0;
    volume.problemCount = 0;
    volume.problemsLeftOut = 0;
    volume.logicalSectors = 0;
    volume.clusters = 0;
    volume.clusterSectors = 0;
    volume.freeClusters = 0;
    volume.freeBytes = 0;
}

// Every caller gets the same builder, so a begin for one volume discards the working state of the
// one before.
VolumeBuilder& volumeBuilder() {
    static VolumeBuilder builder;
    return builder;
}

void VolumeBuilder::begin(const SectorIndex& index, Volume& volume, System system,
                          const char* variant, int firstCluster, int clusters, int clusterSectors,
                          int dataLsn) {
    // Both are kept as pointers and used by the later calls, so index and volume must outlive the
    // build.
    index_ = &index;
    volume_ = &volume;
    Volume& v = volume;
    clearVolume(v);
    v.system = system;
    v.variant = variant;
    v.geometry = index.geometry();
    if (clusters > kMaxClusters) clusters = kMaxClusters;
    v.clusters = clusters < 0 ? 0 : clusters;
    v.clusterSectors = clusterSectors;
    int logical = index.geometry().logicalSectors();
    if (logical > kMaxLogicalSectors) logical = kMaxLogicalSectors;
    v.logicalSectors = logical;
    for (int s = 0; s < logical; ++s) {
        v.roles[s] = SectorRole::kOutside;
        v.owners[s] = -1;
    }
    firstCluster_ = firstCluster;
    dataLsn_ = dataLsn;
    for (int c = 0; c < v.clusters; ++c) {
        links_[c] = Link{Link::kFree, 0};
        claims_[c] = 0;
        owner_[c] = -1;
        // -1 rather than 0, or file 0 would seem to have walked every cluster already and its
        // chain would be reported as a loop.
        lastWalker_[c] = -1;
    }
}

void VolumeBuilder::setRoles(int firstLsn, int count, SectorRole role) {
    for (int s = firstLsn; s < firstLsn + count; ++s) {
        // Sectors off the disk are skipped, so a caller may pass an area that a short disk holds
        // only in part. A later call overrides an earlier one.
        if (s >= 0 && s < volume_->logicalSectors) volume_->roles[s] = role;
    }
}

void VolumeBuilder::addProblem(const Problem& problem) {
    Volume& v = *volume_;
    if (v.problemCount < kMaxProblems) {
        v.problems[v.problemCount++] = problem;
    } else {
        ++v.problemsLeftOut;
    }
}

int VolumeBuilder::addFile(const FileEntry& entry) {
    Volume& v = *volume_;
    if (v.fileCount == kMaxFiles) {
        // One problem counts every entry left out.
        if (v.problemCount > 0 && v.problems[v.problemCount - 1].code == ProblemCode::kTooManyFiles) {
            // Only the latest problem is looked at, so another problem in between starts a new
            // count.
            ++v.problems[v.problemCount - 1].count;
        } else {
            Problem p{ProblemCode::kTooManyFiles};
            p.count = 1;
            addProblem(p);
        }
        return -1;
    }
    const int i = v.fileCount++;
    v.files[i] = entry;
    v.files[i].firstSector = v.sectorCount;
    v.files[i].sectorCount = 0;
    broken_[i] = false;
    return i;
}

// Appends the cluster's first `sectors` sectors to the file's chain. walkChain has already raised
// claims_ for this cluster, so a count of 2 here means that another file holds it as well.
void VolumeBuilder::takeCluster(int i, int c, int sectors) {
    Volume& v = *volume_;
    const int k = c - firstCluster_;
    const bool directory = v.files[i].type == FileType::kDirectory;
    const int lsn = clusterLsn(c);
    for (int s = 0; s < sectors && v.sectorCount < kMaxFileSectors; ++s) {
        FileSector& fs = v.sectors[v.sectorCount++];
        fs.lsn = lsn + s;
        fs.sector = index_->find(fs.lsn);
        if (fs.sector >= 0) {
            const IndexedSector& found = index_->sector(fs.sector);
            fs.track = found.track;
            fs.id = found.id;
            fs.status = found.status;
            // A record that is there but holds less data than a full sector counts as missing,
            // though `sector` still points to it.
            fs.state = isMarkedStatus(found.status) ? SectorState::kMarked
                       : found.dataSize < index_->geometry().sectorSize ? SectorState::kMissing
                                                                          : SectorState::kFine;
        } else {
            const LogicalPlace at = index_->place(fs.lsn);
            fs.track = index_->homeTrack(fs.lsn);
            // With no record to copy from, the entry shows the ID and track where the sector
            // should have been.
            fs.id = d88::SectorId{(unsigned char)at.cylinder, (unsigned char)at.head,
                                  (unsigned char)at.r, (unsigned char)index_->geometry().sizeCode};
            fs.status = 0;
            fs.state = SectorState::kMissing;
        }
        // Set by finishFile, since the file's length may depend on what the last sector of the
        // finished chain holds.
        fs.from = 0;
        fs.length = 0;
        ++v.files[i].sectorCount;
        if (fs.lsn < v.logicalSectors) {
            SectorRole& role = v.roles[fs.lsn];
            // The second file changes the role only; `owners` keeps the first one.
            if (claims_[k] > 1) {
                role = SectorRole::kCrossLinked;
            } else {
                role = directory ? SectorRole::kDirectory : SectorRole::kFile;
                v.owners[fs.lsn] = i;
            }
        }
    }
}

// Follows the links from firstCluster and takes each cluster, until a last link or a fault. A
// fault sets broken_, which finishFile turns into a partial file; the sectors taken before it stay
// in the chain.
void VolumeBuilder::walkChain(int i, bool hasChain) {
    FileEntry& file = volume_->files[i];
    file.firstSector = volume_->sectorCount;
    file.sectorCount = 0;
    int c = file.firstCluster;
    // Without a chain, a first cluster off the table means an empty file and no problem; with one,
    // the loop reports it.
    if (!hasChain && !isCluster(c)) return;
    bool reportedShare = false;
    // Ends: each step takes a cluster this walk has not, and a cluster is taken twice at most.
    for (;;) {
        Problem p{ProblemCode::kChainLeavesDisk};
        p.file = i;
        p.cluster = c;
        if (!isCluster(c)) {
            addProblem(p);
            broken_[i] = true;
            return;
        }
        const int k = c - firstCluster_;
        const Link link = links_[k];
        if (link.kind == Link::kFree || link.kind == Link::kReserved ||
            link.kind == Link::kInvalid) {
            p.code = link.kind == Link::kFree       ? ProblemCode::kChainRunsIntoFree
                     : link.kind == Link::kReserved ? ProblemCode::kChainRunsIntoReserved
                                                    : ProblemCode::kChainLeavesDisk;
            addProblem(p);
            broken_[i] = true;
            return;
        }
        // Tested before claims_, so that running into its own cluster is a loop and not a share:
        // in 5 to 6 to 5, the second visit to 5 stops here with its claim still at 1.
        if (lastWalker_[k] == i) {
            p.code = ProblemCode::kChainLoops;
            addProblem(p);
            broken_[i] = true;
            return;
        }
        lastWalker_[k] = i;
        // Reported once a file: chains that meet at a cluster follow the same links from there on,
        // and each further cluster would repeat the problem.
        if (claims_[k] > 0 && !reportedShare) {
            p.code = ProblemCode::kSharedCluster;
            p.other = owner_[k];
            addProblem(p);
            reportedShare = true;
        }
        // A third file stops here, which keeps the total within the two entries a sector that
        // kMaxFileSectors allows for.
        if (claims_[k] >= 2) {
            broken_[i] = true;
            return;
        }
        if (claims_[k]++ == 0) owner_[k] = i;
        // A last link's value is the number of sectors used in that cluster: with 8 sectors a
        // cluster, 3 takes three, and 8 or more takes all eight.
        const int sectors = link.kind == Link::kLast && link.value < volume_->clusterSectors
                                ? link.value
                                : volume_->clusterSectors;
        takeCluster(i, c, sectors);
        if (link.kind == Link::kLast) return;
        c = link.value;
    }
}

void VolumeBuilder::finishFile(int i, EndMarker marker) {
    Volume& v = *volume_;
    FileEntry& file = v.files[i];
    const int size = index_->geometry().sectorSize;
    // The chain is one unbroken run, because walkChain finishes a file before the next one adds
    // sectors.
    FileSector* chain = v.sectors + file.firstSector;
    const std::int64_t chainBytes = std::int64_t(file.sectorCount) * size;
    if (file.lengthBy == LengthBy::kEndMarker) {
        // In the last sector of the chain; a chain that breaks has none to tell.
        std::int64_t length = -1;
        if (file.sectorCount > 0 && !broken_[i]) {
            const FileSector& last = chain[file.sectorCount - 1];
            // A missing last sector gives 0 bytes, so no marker is found and the length falls back
            // to whole sectors below.
            const int got = last.sector >= 0 ? index_->read(last.sector, sectorBytes_, size) : 0;
            int at = -1;
            for (int b = 0; b < got; ++b) {
                const unsigned char byte = sectorBytes_[b];
                if (byte == 0x1A || (marker == EndMarker::kFirst1AOr00 && byte == 0x00)) {
                    at = b;
                    // For kLast1A the scan goes on, so a later 1A replaces an earlier one; the
                    // other markers stop at the first hit.
                    if (marker != EndMarker::kLast1A) break;
                }
            }
            // The marker itself is not counted: three sectors of 256 with the marker at byte 10 of
            // the last give 768 - 256 + 10 = 522.
            if (at >= 0) length = chainBytes - size + at;
        }
        if (length < 0) {
            file.lengthBy = LengthBy::kWholeSectors;
        } else {
            file.size = length;
        }
    }
    if (file.lengthBy == LengthBy::kWholeSectors) file.size = chainBytes;
    file.heldBytes = chainBytes < file.size ? chainBytes : file.size;
    // A broken chain already has a problem that explains the shortfall, so it gets no second one.
    if (file.lengthBy == LengthBy::kSizeField && chainBytes < file.size && !broken_[i]) {
        Problem p{ProblemCode::kChainEndsEarly};
        p.file = i;
        p.count = chainBytes;
        p.to = file.size;
        addProblem(p);
    }
    file.spoiledBytes = 0;
    for (int s = 0; s < file.sectorCount; ++s) {
        FileSector& sector = chain[s];
        sector.from = std::int64_t(s) * size;
        const std::int64_t left = file.size - sector.from;
        // A length of 600 over four 256-byte sectors gives 256, 256, 88 and 0.
        sector.length = left <= 0 ? 0 : left < size ? int(left) : size;
        // A bad sector past the file's end spoils none of its bytes, so it is not reported.
        if (sector.state == SectorState::kFine || sector.length == 0) continue;
        file.spoiledBytes += sector.length;
        Problem p{sector.state == SectorState::kMarked ? ProblemCode::kSectorMarked
                                                       : ProblemCode::kSectorMissing};
        p.file = i;
        p.lsn = sector.lsn;
        p.from = sector.from;
        p.to = sector.from + sector.length;
        p.count = sector.status;
        addProblem(p);
    }
    // Partial wins over damaged: missing length is told first, even when sectors that are held are
    // spoiled too.
    file.state = broken_[i] || file.heldBytes < file.size ? FileState::kPartial
                 : file.spoiledBytes > 0                  ? FileState::kDamaged
                                                          : FileState::kWhole;
}

int VolumeBuilder::takeFile(const FileEntry& entry, EndMarker marker, bool hasChain,
                            bool rootsOwn) {
    const int i = addFile(entry);
    // An entry left out claims no clusters, so finish will show those its chain links as leaks.
    if (i < 0) return -1;
    // Such a directory stays in the list with size 0 and no sectors. Its chain is not walked, so
    // the claims and owners of the clusters remain as they were.
    if (entry.type == FileType::kDirectory && (rootsOwn || taken(entry.firstCluster))) {
        Problem p{ProblemCode::kDirectoryLoops};
        p.file = i;
        p.cluster = entry.firstCluster;
        addProblem(p);
        FileEntry& file = volume_->files[i];
        file.size = 0;
        file.state = FileState::kPartial;
        return i;
    }
    walkChain(i, hasChain);
    finishFile(i, marker);
    return i;
}

// Copies from byte `from` until `count`, the file's end, or the first sector that is missing or
// short; a result below `count` can mean any of these. Needs the size that finishFile sets. With
// 256-byte sectors, `from` 300 starts at byte 44 of the chain's second sector.
int VolumeBuilder::fileBytes(int i, std::int64_t from, unsigned char* dest, int count) {
    const FileEntry& file = volume_->files[i];
    const int size = index_->geometry().sectorSize;
    int got = 0;
    while (got < count && from + got < file.size) {
        const std::int64_t at = from + got;
        const std::int64_t s = at / size;
        if (s >= file.sectorCount) break;
        const FileSector& sector = volume_->sectors[file.firstSector + s];
        // Overwrites sectorBytes_, the same buffer finishFile searches for end markers.
        if (sector.sector < 0 || index_->read(sector.sector, sectorBytes_, size) < size) break;
        for (int b = int(at % size); b < size && got < count && from + got < file.size; ++b) {
            dest[got++] = sectorBytes_[b];
        }
    }
    return got;
}

void VolumeBuilder::entryNotValid(int lsn, int offset) {
    Problem p{ProblemCode::kEntryNotValid};
    p.lsn = lsn;
    p.from = offset;
    addProblem(p);
}

// Run once, after every file is taken: it adds to the free count that begin cleared, and a file
// taken later would find its clusters already marked as leaks.
void VolumeBuilder::finish() {
    Volume& v = *volume_;
    for (int k = 0; k < v.clusters; ++k) {
        if (claims_[k] > 0) continue;
        const Link::Kind kind = links_[k].kind;
        const SectorRole role = kind == Link::kFree       ? SectorRole::kFree
                                : kind == Link::kReserved ? SectorRole::kReserved
                                                          : SectorRole::kLeak;
        if (kind == Link::kFree) ++v.freeClusters;
        const int lsn = clusterLsn(firstCluster_ + k);
        for (int s = lsn; s < lsn + v.clusterSectors && s < v.logicalSectors; ++s) {
            // Only sectors still outside every area change, so roles given earlier, such as a
            // table or directory lying inside a cluster, survive.
            if (s >= 0 && v.roles[s] == SectorRole::kOutside) v.roles[s] = role;
        }
    }
    // Ten free clusters of 8 sectors of 256 bytes make 20480.
    v.freeBytes = std::int64_t(v.freeClusters) * v.clusterSectors * v.geometry.sectorSize;
}

}  // namespace fs
