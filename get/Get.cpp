/*
 * Reads one disk of an image, recognises its file system and writes the chosen files to the host,
 * with a manifest line for each one written. Options are parsed first, then the image, sector
 * index, volume and host names at file scope are filled; the functions that write files read these
 * directly, so they work only once get has filled them. A file that cannot be written does not
 * stop those after it, but a read error of the image does.
 */
#include "get/Get.h"

#include <cstdio>
#include <cstring>

#include "d88/ByteSink.h"
#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fs/HostName.h"
#include "fscommand/FsCommand.h"
#include "get/Folder.h"
#include "output/Messages.h"

namespace d88get {

namespace {

constexpr char kProgram[] = "d88get";
constexpr char kUsage[] =
    "usage: d88get [--disk K] [--fs NAME] [-C DIR] [--sectors] [--] IMAGE [NAME...]\n";
constexpr int kMaxPath = 4096;

d88::D88Image image;
fs::SectorIndex sectorIndex;
fs::Volume volume;
fs::HostNames hostNames;
d88::FileSink sink;
bool chosen[fs::kMaxFiles];
// Holds one sector at a time, so the volume's sector size must not exceed it.
unsigned char sectorBytes[16384];

struct Request {
    const char* folder = nullptr;  // -C DIR
    bool wholeSectors = false;     // --sectors
};

// DIR/PATH of file i, and PATH alone at `relative` within it.
bool hostPath(const Request& request, int i, char (&out)[kMaxPath], const char*& relative) {
    int at = 0;
    if (request.folder != nullptr) {
        at = std::snprintf(out, kMaxPath, "%s/", request.folder);
        // snprintf returns the length it wanted, so kMaxPath or more means the folder was cut off.
        // For the folder "out" it returns 4, and the relative name starts at out + 4.
        if (at < 0 || at >= kMaxPath) return false;
    }
    relative = out + at;
    hostNames.path(volume, i, '/', out + at, kMaxPath - at);
    return true;
}

// Only prints: the exit status comes from the damaged flag in get.
void warn(const char* path, const char* words) {
    output::reportProblemf(kProgram, output::Failure::kFileDamaged, path, "warning: %s", words);
}

// The warnings of a file written that is not whole.
void warnOfDamage(const char* path, int i) {
    const fs::FileEntry& f = volume.files[i];
    char words[160];
    for (int p = 0; p < volume.problemCount; ++p) {
        const fs::Problem& problem = volume.problems[p];
        // The list covers the whole volume, so problems of other files are passed over.
        if (problem.file != i) continue;
        if (problem.code == fs::ProblemCode::kSectorMarked) {
            // `to` is one past the last byte: from 256 and to 512 print as 256-511. For this code
            // `count` carries the mark itself, hence the hexadecimal.
            std::snprintf(words, sizeof words,
                          "bytes %lld-%lld as the dumping tool read them from a sector it "
                          "marked 0x%02X (logical sector %d)",
                          static_cast<long long>(problem.from), static_cast<long long>(problem.to - 1),
                          unsigned(problem.count), problem.lsn);
            warn(path, words);
        } else if (problem.code == fs::ProblemCode::kSectorMissing) {
            std::snprintf(words, sizeof words,
                          "bytes %lld-%lld zeros: logical sector %d is missing or short",
                          static_cast<long long>(problem.from), static_cast<long long>(problem.to - 1),
                          problem.lsn);
            warn(path, words);
        }
    }
    if (f.state == fs::FileState::kPartial) {
        std::snprintf(words, sizeof words,
                      "its chain breaks: %lld of its %lld bytes written (d88ls says why)",
                      static_cast<long long>(f.heldBytes), static_cast<long long>(f.size));
        warn(path, words);
    }
}

// The folders above file i, made where they are not.
bool makeFoldersAbove(const Request& request, int i) {
    int chain[64];
    int depth = 0;
    // Collects the parents from the innermost outwards until a negative parent; the depth test
    // keeps the walk inside chain even if the links formed a loop.
    for (int at = volume.files[i].parent; at >= 0 && depth < 64; at = volume.files[at].parent) {
        chain[depth++] = at;
    }
    // Goes from the outermost folder inwards, because a folder can only be made in one that
    // exists. For A/B/FILE the chain is B, A, and A is made before A/B. The -C folder itself is
    // not made here.
    for (int d = depth - 1; d >= 0; --d) {
        char path[kMaxPath];
        const char* relative = nullptr;
        if (!hostPath(request, chain[d], path, relative)) return false;
        // A folder that already stands gives 0, so files sharing a parent can each ask for it
        // again.
        if (const int error = makeFolder(path)) {
            output::reportProblem(kProgram, output::Failure::kFolderNotMade, path,
                                  std::strerror(error));
            return false;
        }
    }
    return true;
}

// The stored name goes out as hexadecimal bytes, which keeps what the host name had to change.
// Name bytes 41 42 with extension byte 43 give 4142.43; without an extension there is no dot.
void writeManifest(output::Output& out, const char* relative, const fs::FileEntry& f) {
    output::writeEscaped(out, relative);
    out.put('\t');
    for (int k = 0; k < f.nameLength; ++k) out.hex2(f.name[k]);
    if (f.extensionLength > 0) out.put('.');
    for (int k = 0; k < f.extensionLength; ++k) out.hex2(f.extension[k]);
    out.put('\n');
}

// Writes file i; false after an error, which is said.
bool writeFile(const Request& request, int i, const d88::FileIdentity& identity,
               output::Output& out) {
    const fs::FileEntry& f = volume.files[i];
    char path[kMaxPath];
    const char* relative = nullptr;
    if (!hostPath(request, i, path, relative)) {
        output::reportProblem(kProgram, output::Failure::kNameTooLong, f.text,
                              "the host name would be too long");
        return false;
    }
    if (!makeFoldersAbove(request, i)) return false;
    // A directory has no bytes to copy: it becomes a folder, even if nothing in it was chosen, and
    // gets its own manifest line.
    if (f.type == fs::FileType::kDirectory) {
        if (const int error = makeFolder(path)) {
            output::reportProblem(kProgram, output::Failure::kFolderNotMade, path,
                                  std::strerror(error));
            return false;
        }
        writeManifest(out, relative, f);
        return true;
    }
    if (const int error = sink.create(path, &identity, 1)) {
        output::reportNotWritten(kProgram, path, error, output::ImageNaming::kTheImage);
        return false;
    }
    // The offset grows by what each sector gave. With --sectors, three sectors of 256 bytes make a
    // file of 768, whatever length the entry states.
    std::int64_t at = 0;
    const int sectorSize = volume.geometry.sectorSize;
    for (int s = 0; s < f.sectorCount; ++s) {
        const fs::FileSector& sector = volume.sectors[f.firstSector + s];
        int count = 0;
        if (request.wholeSectors) {
            sectorIndex.readLogical(sector.lsn, sectorBytes);
            count = sectorSize;
        } else {
            count = fs::fileBytesOf(sectorIndex, sector, sectorBytes);
        }
        sink.writeAt(at, sectorBytes, count);
        at += count;
    }
    // Checked before finish, so that bytes from a failed read do not become a finished file.
    // Nothing is printed here because get sees the same error and reports it.
    if (image.readError() != 0) {
        sink.abandon();
        return false;
    }
    if (const int error = sink.finish()) {
        output::reportNotWritten(kProgram, path, error, output::ImageNaming::kTheImage);
        return false;
    }
    // Written only after finish succeeded, so a manifest line stands for a file that was
    // completed, though perhaps a damaged one.
    writeManifest(out, relative, f);
    if (f.state != fs::FileState::kWhole) warnOfDamage(relative, i);
    return true;
}

int get(const char* imagePath, int disk, fs::System forced, const Request& request, char** names,
        int nameCount, output::Output& out) {
    const int read =
        fscommand::readDisk(kProgram, imagePath, disk, forced, image, sectorIndex, volume);
    if (read == fscommand::kError) return read;
    if (read == fscommand::kNoFileSystem) {
        output::reportProblemf(kProgram, output::Failure::kNoFileSystem, imagePath,
                               "disk %d: no file system recognised (d88ls shows how close each "
                               "came)",
                               disk);
        return read;
    }
    // A failed choice sets the status but does not return: whatever is marked in chosen is still
    // written.
    int status = fscommand::chooseFiles(kProgram, volume, names, nameCount, chosen)
                     ? fscommand::kAllWhole
                     : fscommand::kError;
    d88::FileIdentity identity;
    if (const int error = image.fileIdentity(identity)) {
        output::reportReadError(kProgram, imagePath, error);
        return fscommand::kError;
    }
    hostNames.set(volume);
    // Any problem of the volume counts as damage, even one that concerns no chosen file.
    bool damaged = volume.problemCount > 0;
    for (int i = 0; i < volume.fileCount; ++i) {
        if (!chosen[i]) continue;
        if (!writeFile(request, i, identity, out)) {
            // Tells a failing image, which ends the run, from a failure on the host side, which
            // costs only this file.
            if (image.readError() != 0) {
                output::reportReadError(kProgram, imagePath, image.readError());
                return fscommand::kError;
            }
            status = fscommand::kError;
            continue;
        }
        if (volume.files[i].state != fs::FileState::kWhole) damaged = true;
    }
    // An error outranks damage: one file not written and another damaged give kError, not
    // kDamaged.
    if (status == fscommand::kAllWhole && damaged) status = fscommand::kDamaged;
    return status;
}

}  // namespace

int run(int argc, char** argv, output::Output& out) {
    int disk = 0;
    fs::System forced = fs::System::kNone;
    Request request;
    // The program's own options.
    auto takeOwn = [&](int& next) {
        // Returns 1 after taking an option and moving next past it, 0 for an option that is not
        // its own, and -1 after a reported error.
        if (std::strcmp(argv[next], "--sectors") == 0) {
            request.wholeSectors = true;
            ++next;
            return 1;
        }
        if (std::strcmp(argv[next], "-C") != 0) return 0;
        if (next + 1 >= argc) {
            output::reportProblem(kProgram, output::Failure::kBadOptionValue, "-C",
                                  "a value must follow");
            return -1;
        }
        request.folder = argv[next + 1];
        next += 2;
        return 1;
    };
    const int at = fscommand::takeOptions(kProgram, kUsage, argc, argv, disk, forced, takeOwn);
    if (at < 0) return fscommand::kError;
    // What follows the image is the names. With argc 5 and the image at 2, the names start at
    // argv[3] and number 5 - 2 - 1 = 2.
    const int status = get(argv[at], disk, forced, request, argv + at + 1, argc - at - 1, out);
    image.close();
    // Comes last, so that a manifest that could not be written out turns even a good status into
    // kError.
    if (!output::finishStandardOutput(kProgram, out)) return fscommand::kError;
    return status;
}

}  // namespace d88get
