/*
 * Turns the shared options into a disk number and a file system, reads that disk into a volume,
 * matches names from the command line against the volume's files, and puts its problems and
 * candidates into words. The values takeCommonOption stores are the ones readDisk takes, and the
 * volume readDisk fills is what chooseFiles and the writers work on. A function that fails reports
 * the reason itself before it returns, so its caller need only pass the result on; a file system
 * that is not recognised is the one outcome left for the caller to tell.
 */
#include "fscommand/FsCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/Messages.h"

namespace fscommand {

namespace {

// Bytes for one path with its terminating null, the same room for matching a name and for printing
// it.
constexpr int kMaxPath = 1024;

// Folds just the ASCII capitals, by adding 32 ('Q', 81, becomes 'q', 113), so other bytes must
// match exactly and the locale has no say. Both texts must hold at least n bytes, which is why
// names() compares lengths first.
bool sameFolded(const char* a, const char* b, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        const char x = a[k] >= 'A' && a[k] <= 'Z' ? char(a[k] + 32) : a[k];
        const char y = b[k] >= 'A' && b[k] <= 'Z' ? char(b[k] + 32) : b[k];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Once a value is known to follow, `at` moves by two before that value is judged, so a caller that
// wants to quote the option must keep it beforehand, as takeOptions does. `disk` changes only for
// a good number.
int takeCommonOption(const char* program, int argc, char** argv, int& at, int& disk,
                     fs::System& forced) {
    const char* option = argv[at];
    const bool isDisk = std::strcmp(option, "--disk") == 0;
    const bool isFs = std::strcmp(option, "--fs") == 0;
    if (!isDisk && !isFs) return 0;
    if (at + 1 >= argc) {
        output::reportProblem(program, output::Failure::kBadOptionValue, option,
                              "a value must follow");
        return -1;
    }
    const char* value = argv[at + 1];
    at += 2;
    if (isDisk) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number look wrong.
        errno = 0;
        const long k = std::strtol(value, &end, 10);
        // The first character must be a digit because strtol would also take " 5", "+5" and "-1";
        // this refuses an empty value too. "5x" fails because `end` stops at the x. What passes
        // lies between 0 and kMaxDisks - 1, so the narrowing to int loses nothing.
        if (*value < '0' || *value > '9' || *end != '\0' || errno != 0 || k >= d88::kMaxDisks) {
            output::reportProblemQuoting(program, output::Failure::kBadOptionValue, option,
                                         "not a disk number from 0 to 63", value);
            return -1;
        }
        disk = int(k);
        return 1;
    }
    if (!fs::systemByName(value, forced)) {
        output::reportProblemQuoting(program, output::Failure::kBadOptionValue, option,
                                     "not one of n88-basic, hu-basic, f-basic, fat12", value);
        return -1;
    }
    return 1;
}

// Each step rests on the one before: open, count the disks, select one, read its file system.
// kAllWhole here means only that the reading was done; damage to files does not change the result
// and has to be looked up in the volume.
int readDisk(const char* program, const char* path, int disk, fs::System forced,
             d88::D88Image& image, fs::SectorIndex& index, fs::Volume& volume) {
    // What an image of another format was decoded into, which the reader then reads.
    static formats::AnyImage anyImage;
    if (!output::openAnyImage(program, anyImage, image, path)) return kError;
    // Tested before the disk number, or an image without disks would be reported as lacking disk
    // 0.
    if (image.diskCount() == 0) {
        output::reportProblem(program, output::Failure::kNoDiskImage, path, "no disk image found");
        return kError;
    }
    if (disk >= image.diskCount()) {
        output::reportProblemf(program, output::Failure::kNoSuchDisk, path,
                               "no disk %d: the file holds %d", disk,
                               image.diskCount());
        return kError;
    }
    if (!image.selectDisk(disk)) {
        // selectDisk fails in two ways: a stored read error means the file could not be read, and
        // without one the disk's header is at fault.
        if (image.readError() != 0) {
            output::reportReadError(program, path, image.readError());
        } else {
            output::reportHeaderUnreadable(program, path, disk);
        }
        return kError;
    }
    const fs::ReadResult read = fs::readFileSystem(image, forced, index, volume);
    if (read == fs::ReadResult::kReadError) {
        output::reportReadError(program, path, image.readError());
        return kError;
    }
    if (read == fs::ReadResult::kNotRecognised) {
        // With no system asked for, finding none is an answer rather than an error. Past this line
        // `forced` names a system, so the index int(forced) - 1 below does not start from kNone;
        // it relies on the candidates standing in the order of System's values.
        if (forced == fs::System::kNone) return kNoFileSystem;
        output::reportProblemf(program, output::Failure::kFileSystemDoesNotFit, path,
                               "disk %d: %s does not fit the disk: %s", disk,
                               fs::systemName(forced),
                               volume.candidates[int(forced) - 1].reason);
        return kError;
    }
    return kAllWhole;
}

// `unknown` is null when the reason has been reported already or when the image is missing; then
// the usage alone is printed.
int commandLineWrong(const char* program, const char* usage, const char* unknown) {
    if (unknown != nullptr) {
        output::reportProblem(program, output::Failure::kUnknownOption, unknown, "unknown option");
    }
    std::fputs(usage, stderr);
    return -1;
}

// `chosen` needs room for volume.fileCount entries. One name can mark many files, as a directory
// marks all below it, and a name given twice changes nothing. The search goes on after a name that
// finds nothing, so that each such name is reported.
bool chooseFiles(const char* program, const fs::Volume& volume, char** names, int nameCount,
                 bool* chosen) {
    for (int i = 0; i < volume.fileCount; ++i) chosen[i] = nameCount == 0;
    bool allFound = true;
    for (int k = 0; k < nameCount; ++k) {
        bool found = false;
        for (int i = 0; i < volume.fileCount; ++i) {
            // Qualified because the parameter `names` hides the function of that name.
            if (fscommand::names(volume, i, names[k])) chosen[i] = found = true;
        }
        if (!found) {
            output::reportProblem(program, output::Failure::kNoSuchFile, names[k],
                                  "no such file on the disk");
            allFound = false;
        }
    }
    return allFound;
}

// Compares the name with the file's own path, then with each directory above it, until a negative
// parent ends the climb. For SUB/A.TXT and the name "sub", lengths 9 and 3 differ, then the
// parent's path SUB matches. "sub/" matches neither, its length being 4.
bool names(const fs::Volume& volume, int i, const char* name) {
    char path[kMaxPath];
    const std::size_t n = std::strlen(name);
    for (int at = i; at >= 0; at = volume.files[at].parent) {
        const int length = fs::filePath(volume, at, '/', path, int(sizeof path));
        if (std::size_t(length) == n && sameFolded(path, name, n)) return true;
    }
    return false;
}

void writePath(output::Output& out, const fs::Volume& volume, int i) {
    char path[kMaxPath];
    fs::filePath(volume, i, '/', path, int(sizeof path));
    output::writeEscaped(out, path);
}

// Writes no line end, which is left to the caller. The fields of a problem mean different things
// by code: for kChainEndsEarly `count` is the bytes held and `to` the size, while for
// kSectorMarked `count` carries the mark itself.
void writeProblem(output::Output& out, const fs::Volume& volume, const fs::Problem& p) {
    using fs::ProblemCode;
    out.text(fs::problemName(p.code));
    out.literal(": ");
    if (p.file >= 0) {
        writePath(out, volume, p.file);
        out.literal(": ");
    }
    switch (p.code) {
        case ProblemCode::kChainLoops:
            out.literal("its chain comes back to cluster ");
            out.decimal(p.cluster);
            break;
        case ProblemCode::kChainLeavesDisk:
            out.literal("its chain leaves the disk at cluster ");
            out.decimal(p.cluster);
            break;
        case ProblemCode::kChainRunsIntoFree:
            out.literal("its chain runs into free cluster ");
            out.decimal(p.cluster);
            break;
        case ProblemCode::kChainRunsIntoReserved:
            out.literal("its chain runs into reserved cluster ");
            out.decimal(p.cluster);
            break;
        case ProblemCode::kChainEndsEarly:
            out.literal("its chain holds ");
            out.decimal(p.count);
            out.literal(" of the ");
            out.decimal(p.to);
            out.literal(" bytes its size says");
            break;
        case ProblemCode::kSharedCluster:
            out.literal("its chain runs into cluster ");
            out.decimal(p.cluster);
            out.literal(", which ");
            writePath(out, volume, p.other);
            out.literal(" holds");
            break;
        case ProblemCode::kTablesDisagree:
            out.literal("the table's copies disagree on ");
            out.decimal(p.count);
            out.literal(" clusters, the first ");
            out.decimal(p.cluster);
            out.literal("; the majority is read, the first copy where there is none");
            break;
        case ProblemCode::kEntryNotValid:
            out.literal("the directory entry at offset ");
            out.decimal(p.from);
            out.literal(" of logical sector ");
            out.decimal(p.lsn);
            out.literal(" is not a valid one");
            break;
        case ProblemCode::kSectorMarked:
        // The braces keep `f` within these two cases; without them the later case labels would
        // jump over its initialisation, which C++ forbids.
        case ProblemCode::kSectorMissing: {
            out.literal("bytes ");
            out.decimal(p.from);
            out.put('-');
            // `to` is one past the last byte: from 256 and to 512 print as 256-511.
            out.decimal(p.to - 1);
            out.literal(" in logical sector ");
            out.decimal(p.lsn);
            // The sector of the file's chain that the problem is of.
            const fs::FileEntry& f = volume.files[p.file];
            for (int s = 0; s < f.sectorCount; ++s) {
                const fs::FileSector& sector = volume.sectors[f.firstSector + s];
                // Both the sector number and the starting byte must agree. If no sector does, the
                // track and id are simply left out.
                if (sector.lsn != p.lsn || sector.from != p.from) continue;
                out.literal(" (track ");
                out.decimal(sector.track);
                out.literal(" id ");
                out.byteDecimal(sector.id.c);
                out.put(',');
                out.byteDecimal(sector.id.h);
                out.put(',');
                out.byteDecimal(sector.id.r);
                out.put(',');
                out.byteDecimal(sector.id.n);
                out.put(')');
                // Leaves only the loop, so the reason for the damage is still written after the
                // id.
                break;
            }
            if (p.code == ProblemCode::kSectorMarked) {
                out.literal(", marked 0x");
                out.hex2(unsigned(p.count));
                out.literal(" by the dumping tool");
            } else {
                out.literal(", missing or short: read as zeros");
            }
            break;
        }
        case ProblemCode::kTooManyFiles:
            out.decimal(p.count);
            out.literal(" entries past the first ");
            out.decimal(fs::kMaxFiles);
            out.literal(" left out");
            break;
        case ProblemCode::kDirectoryLoops:
            out.literal("a directory whose cluster ");
            out.decimal(p.cluster);
            out.literal(" belongs to a directory read already");
            break;
    }
}

void writeCandidates(output::Output& out, const fs::Volume& volume) {
    for (const fs::Candidate& c : volume.candidates) {
        out.literal("  ");
        out.text(fs::systemName(c.system));
        if (c.variant[0] != '\0') {
            out.put(' ');
            out.text(c.variant);
        }
        out.literal(": ");
        out.decimal(c.score);
        out.literal(" of 100");
        if (c.reason[0] != '\0') {
            out.literal(", ");
            out.text(c.reason);
        }
        out.put('\n');
    }
}

}  // namespace fscommand
