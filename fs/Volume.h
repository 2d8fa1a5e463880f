// What a disk's file system holds, as plain data in fixed storage: its files, each tied to the
// sectors that hold it and the bytes of the file each holds, the role of every other sector, and
// the problems found, with stable codes for programs to word as they like.
#pragma once

#include <cstdint>

#include "fs/SectorIndex.h"

namespace fs {

enum class System { kNone, kN88Basic, kHuBasic, kFBasic, kFat12 };
// "n88-basic", ...: the names --fs takes and the reports print, in the order of System.
constexpr const char* kSystemNames[] = {"none", "n88-basic", "hu-basic", "f-basic", "fat12"};
constexpr int kSystemCount = 5;
constexpr const char* systemName(System s) { return kSystemNames[int(s)]; }

enum class FileType { kBasic, kAscii, kBinary, kData, kFile, kDirectory };
constexpr const char* kFileTypeNames[] = {"basic", "ascii", "binary", "data", "file", "directory"};
constexpr const char* fileTypeName(FileType t) { return kFileTypeNames[int(t)]; }

// How a file's exact length is known.
enum class LengthBy { kSizeField, kEndMarker, kWholeSectors };
constexpr const char* kLengthByNames[] = {"size-field", "end-marker", "whole-sectors"};
constexpr const char* lengthByName(LengthBy l) { return kLengthByNames[int(l)]; }

enum class FileState { kWhole, kDamaged, kPartial };
constexpr const char* kFileStateNames[] = {"whole", "damaged", "partial"};
constexpr const char* fileStateName(FileState s) { return kFileStateNames[int(s)]; }

// Attributes, whatever bits each file system keeps them in.
namespace attribute {
constexpr unsigned kReadOnly = 0x01;
constexpr unsigned kHidden = 0x02;
constexpr unsigned kSystem = 0x04;
constexpr unsigned kVerify = 0x08;
constexpr unsigned kProtected = 0x10;     // saved protected: its bytes are scrambled
constexpr unsigned kAsciiForm = 0x20;     // a BASIC program or data kept as text
constexpr unsigned kRandomAccess = 0x40;
constexpr unsigned kArchive = 0x80;
}  // namespace attribute
constexpr const char* kAttributeNames[] = {"read-only", "hidden",    "system",        "verify",
                                           "protected", "ascii",     "random-access", "archive"};
constexpr int kAttributeCount = 8;

enum class SectorState { kFine, kMarked, kMissing };
constexpr const char* kSectorStateNames[] = {"fine", "marked", "missing"};
constexpr const char* sectorStateName(SectorState s) { return kSectorStateNames[int(s)]; }

// One sector of a file's chain, in file order.
struct FileSector {
    int lsn;
    int sector;  // in the disk's SectorIndex; -1 when the disk holds no such sector
    int track;   // where it is stored, or the track it belongs on when missing
    d88::SectorId id;  // its ID as found, or as the file system asks for it
    std::int64_t from;  // the first byte of the file it holds
    int length;         // bytes of the file it holds: 0 for a sector of the chain past the end
    SectorState state;
    int status;  // the record's status byte; 0 when missing
};

constexpr int kMaxNameBytes = 13;  // Hu-BASIC's names are the longest
constexpr int kMaxExtensionBytes = 3;
// A name and an extension decoded, with a dot: up to three UTF-8 bytes a stored byte.
constexpr int kMaxNameText = 3 * (kMaxNameBytes + kMaxExtensionBytes) + 2;

struct FileEntry {
    unsigned char name[kMaxNameBytes];  // as stored, padding cut
    int nameLength;
    unsigned char extension[kMaxExtensionBytes];
    int extensionLength;
    char text[kMaxNameText];  // NAME.EXT (NAME without an extension) in UTF-8, zero-ended
    bool shiftJisName;        // the name is Shift_JIS, not the machine's half-width kana
    int parent;               // the directory holding it, -1 for the root
    FileType type;
    unsigned attributes;  // of namespace attribute
    int storedAttributes; // the attribute or mode byte as stored
    std::int64_t size;    // its length: what extraction writes
    LengthBy lengthBy;
    std::int64_t sizeField;  // the directory's size field, -1 where it keeps none
    int load;  // load address, -1 where none is kept
    int exec;  // execution address, -1 where none is kept
    bool dated;
    int year, month, day, hour, minute, second;  // -1 each where not kept
    int firstCluster;
    int firstSector;  // of its chain in Volume::sectors
    int sectorCount;
    FileState state;
    std::int64_t heldBytes;     // of its length, in the chain found: less when it breaks
    std::int64_t spoiledBytes;  // of those, in sectors marked or missing
    int entryLsn;     // where its directory entry lies
    int entryOffset;
};

// The role of a logical sector.
enum class SectorRole : unsigned char {
    kOutside,      // beyond every area of the file system
    kBoot,
    kId,
    kTable,
    kDirectory,
    kSystem,       // of the file system's own area, none of the above
    kReserved,     // the table marks it reserved or bad
    kFree,
    kFile,
    kLeak,         // the table marks it in use, yet no file holds it
    kCrossLinked,  // two files hold it
};
constexpr const char* kSectorRoleNames[] = {"outside", "boot",  "id",   "table",
                                            "directory", "system", "reserved", "free",
                                            "file",    "leak",  "cross-linked"};
constexpr const char* sectorRoleName(SectorRole r) { return kSectorRoleNames[int(r)]; }

enum class ProblemCode {
    kChainLoops,        // file, cluster: the chain comes back to a cluster it holds
    kChainLeavesDisk,   // file, cluster (the value that points off the table)
    kChainRunsIntoFree,      // file, cluster
    kChainRunsIntoReserved,  // file, cluster
    kChainEndsEarly,    // file: count bytes held of `to` the size says
    kSharedCluster,     // file, other, cluster: the file's chain runs into other's
    kTablesDisagree,    // count entries differ, first at cluster; the majority is used
    kEntryNotValid,     // lsn, offset (in `from`): a directory entry read as no file
    kSectorMarked,      // file, lsn, bytes from..to of the file it spoils, status in count
    kSectorMissing,     // file, lsn, bytes from..to
    kTooManyFiles,      // count: entries left out
    kDirectoryLoops,    // file: a directory that holds itself or one above it
};
constexpr const char* kProblemNames[] = {
    "chain-loops",    "chain-leaves-disk", "chain-runs-into-free", "chain-runs-into-reserved",
    "chain-ends-early", "shared-cluster",  "tables-disagree",      "entry-not-valid",
    "sector-marked",  "sector-missing",    "too-many-files",       "directory-loops"};
constexpr const char* problemName(ProblemCode c) { return kProblemNames[int(c)]; }

struct Problem {
    ProblemCode code;
    int file = -1;
    int other = -1;
    int cluster = -1;
    int lsn = -1;
    std::int64_t from = -1;
    std::int64_t to = -1;
    std::int64_t count = -1;
};

// How well one file system's layout fits the disk, 0 to 100, and why it did not fit where it
// did not.
struct Candidate {
    System system = System::kNone;
    const char* variant = "";
    int score = 0;
    const char* reason = "";  // the first test it failed, or "" when every one passed
};
// A file system is recognised at this score or above.
constexpr int kRecognitionThreshold = 60;

constexpr int kMaxFiles = 2048;
constexpr int kMaxLogicalSectors = kMaxIndexedSectors;
// A cluster is held by two files at most: a third that runs into it stops there.
constexpr int kMaxFileSectors = 2 * kMaxLogicalSectors;
constexpr int kMaxProblems = 1024;
constexpr int kMaxClusters = 4096;

struct Volume {
    System system = System::kNone;
    const char* variant = "";
    Geometry geometry;
    int clusters = 0;
    int clusterSectors = 0;
    int freeClusters = 0;
    std::int64_t freeBytes = 0;
    Candidate candidates[kSystemCount - 1];  // every file system's fit, in the order of System

    int fileCount = 0;
    FileEntry files[kMaxFiles];
    int sectorCount = 0;
    FileSector sectors[kMaxFileSectors];
    int logicalSectors = 0;
    SectorRole roles[kMaxLogicalSectors];
    int owners[kMaxLogicalSectors];  // the first file holding each sector, else -1
    int problemCount = 0;
    int problemsLeftOut = 0;
    Problem problems[kMaxProblems];
};

// The names `nameOf(j)` of file i and of the directories above it, outermost first, joined by
// `slash` into `out` of `room` bytes; zero-ended, cut short when it does not fit. Returns its
// length. A parent always comes before its children in the volume, so the climb ends; past 64
// levels the outermost are left out.
template <typename NameOf>
int joinPath(const Volume& volume, int i, char slash, char* out, int room, NameOf nameOf) {
    int chain[64];
    int depth = 0;
    for (int at = i; at >= 0 && depth < 64; at = volume.files[at].parent) chain[depth++] = at;
    int length = 0;
    for (int d = depth - 1; d >= 0; --d) {
        const char* name = nameOf(chain[d]);
        int n = 0;
        while (name[n] != '\0') ++n;
        if (length + n + 1 >= room) break;
        for (int k = 0; k < n; ++k) out[length + k] = name[k];
        length += n;
        if (d > 0) out[length++] = slash;
    }
    out[length] = '\0';
    return length;
}

}  // namespace fs
