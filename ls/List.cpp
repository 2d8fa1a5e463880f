/*
 * Reads one disk of an image and lists its files as text lines or as a JSON document, with an exit
 * status that tells how sound the disk is. Control goes from run, which parses the options, to
 * list, which fills image, sectorIndex and volume and then has chooseFiles mark in shown the files
 * to print. Both output forms depend on that order, since they read volume and shown without
 * checking them. The state is file-wide, and run closes the image once list is done.
 */
#include "ls/List.h"

#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fscommand/FsCommand.h"
#include "fscommand/VolumeJson.h"
#include "output/Messages.h"

namespace d88ls {

namespace {

constexpr char kProgram[] = "d88ls";
constexpr char kUsage[] = "usage: d88ls [--json] [--disk K] [--fs NAME] [--] IMAGE [NAME...]\n";

d88::D88Image image;
fs::SectorIndex sectorIndex;
fs::Volume volume;
bool shown[fs::kMaxFiles];

// Looks at the whole volume, not at shown: a damaged file that the given names leave out still
// changes the exit status.
bool hasProblemOrDamage() {
    if (volume.problemCount > 0 || volume.problemsLeftOut > 0) return true;
    for (int i = 0; i < volume.fileCount; ++i) {
        if (volume.files[i].state != fs::FileState::kWhole) return true;
    }
    return false;
}

void writeText(output::Output& out) {
    out.text(fs::systemName(volume.system));
    out.put(' ');
    out.text(volume.variant);
    out.literal(": ");
    int files = 0;
    // The count covers the files shown, while the free bytes below are those of the whole volume.
    for (int i = 0; i < volume.fileCount; ++i) files += shown[i] ? 1 : 0;
    out.decimal(files);
    out.text(files == 1 ? " file, " : " files, ");
    out.decimal(volume.freeBytes);
    out.literal(" bytes free\n");
    for (int i = 0; i < volume.fileCount; ++i) {
        if (!shown[i]) continue;
        const fs::FileEntry& f = volume.files[i];
        // The path is written separately, so its length never meets the limit of this buffer.
        char line[64];
        std::snprintf(line, sizeof line, "%-9s %9lld  %-8s ", fs::fileTypeName(f.type),
                      static_cast<long long>(f.size), fs::fileStateName(f.state));
        out.text(line);
        fscommand::writePath(out, volume, i);
        if (f.state == fs::FileState::kPartial) {
            out.literal("  (");
            out.decimal(f.heldBytes);
            out.literal(" bytes found)");
        } else if (f.state == fs::FileState::kDamaged) {
            out.literal("  (");
            out.decimal(f.spoiledBytes);
            out.literal(" bytes spoiled)");
        }
        out.put('\n');
    }
    for (int p = 0; p < volume.problemCount; ++p) {
        out.literal("problem ");
        fscommand::writeProblem(out, volume, volume.problems[p]);
        out.put('\n');
    }
    if (volume.problemsLeftOut > 0) {
        out.literal("problem too-many-problems: ");
        out.decimal(volume.problemsLeftOut);
        out.literal(" more not listed\n");
    }
}

int list(const char* path, int disk, fs::System forced, bool json, char** names, int nameCount,
         output::Output& out) {
    const int read = fscommand::readDisk(kProgram, path, disk, forced, image, sectorIndex, volume);
    if (read == fscommand::kError) return read;
    if (read == fscommand::kNoFileSystem) {
        // No files have been chosen yet, so shown is not passed on.
        if (json) {
            fscommand::writeVolumeJson(out, path, disk, volume, nullptr, false);
        } else {
            output::writeEscaped(out, path);
            out.literal(": disk ");
            out.decimal(disk);
            out.literal(": no file system recognised; each came this close (");
            out.decimal(fs::kRecognitionThreshold);
            out.literal(" needed):\n");
            fscommand::writeCandidates(out, volume);
        }
        return read;
    }
    // A failed choice does not stop the listing: the output is still written and only the status
    // becomes kError.
    int status = fscommand::chooseFiles(kProgram, volume, names, nameCount, shown)
                     ? fscommand::kAllWhole
                     : fscommand::kError;
    if (json) {
        fscommand::writeVolumeJson(out, path, disk, volume, shown, true);
    } else {
        writeText(out);
    }
    // Damage replaces kAllWhole only, so an earlier kError is kept.
    if (status == fscommand::kAllWhole && hasProblemOrDamage()) status = fscommand::kDamaged;
    return status;
}

}  // namespace

int run(int argc, char** argv, output::Output& out) {
    int disk = 0;
    fs::System forced = fs::System::kNone;
    bool json = false;
    // The program's own options.
    auto takeOwn = [&](int& next) {
        // Returning 0 leaves next where it was; an option taken here moves it on by one.
        if (std::strcmp(argv[next], "--json") != 0) return 0;
        json = true;
        ++next;
        return 1;
    };
    const int at = fscommand::takeOptions(kProgram, kUsage, argc, argv, disk, forced, takeOwn);
    if (at < 0) return fscommand::kError;
    // Everything after the image is a name: with argc 5 and at 2, the names are argv[3] and
    // argv[4].
    const int status = list(argv[at], disk, forced, json, argv + at + 1, argc - at - 1, out);
    image.close();
    // Output that could not be finished outranks whatever status the listing gave.
    if (!output::finishStandardOutput(kProgram, out)) return fscommand::kError;
    return status;
}

}  // namespace d88ls
