#include "ls/List.h"

#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fscommand/FsCommand.h"
#include "output/Json.h"
#include "output/Messages.h"

namespace d88ls {

namespace {

constexpr char kProgram[] = "d88ls";
constexpr char kUsage[] = "usage: d88ls [--json] [--disk K] [--fs NAME] [--] IMAGE [NAME...]\n";

d88::D88Image image;
fs::SectorIndex sectorIndex;
fs::Volume volume;
bool shown[fs::kMaxFiles];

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
    for (int i = 0; i < volume.fileCount; ++i) files += shown[i] ? 1 : 0;
    out.decimal(files);
    out.text(files == 1 ? " file, " : " files, ");
    out.decimal(volume.freeBytes);
    out.literal(" bytes free\n");
    for (int i = 0; i < volume.fileCount; ++i) {
        if (!shown[i]) continue;
        const fs::FileEntry& f = volume.files[i];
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

void writeHex(output::JsonWriter& json, const unsigned char* bytes, int length) {
    char text[2 * fs::kMaxNameBytes + 1];
    static const char kDigits[] = "0123456789ABCDEF";
    for (int k = 0; k < length; ++k) {
        text[2 * k] = kDigits[bytes[k] >> 4];
        text[2 * k + 1] = kDigits[bytes[k] & 0x0F];
    }
    text[2 * length] = '\0';
    json.plainString(text);
}

void writeCandidatesJson(output::JsonWriter& json) {
    json.key("candidates");
    json.beginArray();
    for (const fs::Candidate& c : volume.candidates) {
        json.beginObject();
        json.plainMember("name", fs::systemName(c.system));
        json.plainMember("variant", c.variant);
        json.member("score", c.score);
        json.plainMember("reason", c.reason);
        json.endObject();
    }
    json.endArray();
}

void writeFileJson(output::JsonWriter& json, int i) {
    char path[1024];
    const fs::FileEntry& f = volume.files[i];
    json.beginObject();
    fs::filePath(volume, i, '/', path, int(sizeof path));
    json.stringMember("path", path);
    json.stringMember("name", f.text);
    json.key("storedName");
    writeHex(json, f.name, f.nameLength);
    json.key("storedExtension");
    writeHex(json, f.extension, f.extensionLength);
    json.plainMember("type", fs::fileTypeName(f.type));
    json.key("attributes");
    json.beginArray();
    for (int a = 0; a < fs::kAttributeCount; ++a) {
        if ((f.attributes & (1u << a)) != 0) json.plainString(fs::kAttributeNames[a]);
    }
    json.endArray();
    json.member("storedAttributes", f.storedAttributes);
    json.member("size", f.size);
    json.plainMember("lengthBy", fs::lengthByName(f.lengthBy));
    if (f.sizeField >= 0) json.member("sizeField", f.sizeField);
    if (f.load >= 0) json.member("load", f.load);
    if (f.exec >= 0) json.member("exec", f.exec);
    if (f.dated) {
        char date[80];
        if (f.hour >= 0) {
            std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month,
                          f.day, f.hour, f.minute, f.second < 0 ? 0 : f.second);
        } else {
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", f.year, f.month, f.day);
        }
        json.plainMember("date", date);
    }
    json.plainMember("state", fs::fileStateName(f.state));
    json.member("heldBytes", f.heldBytes);
    json.member("spoiledBytes", f.spoiledBytes);
    json.member("firstCluster", f.firstCluster);
    json.key("sectors");
    json.beginArray();
    for (int s = 0; s < f.sectorCount; ++s) {
        const fs::FileSector& sector = volume.sectors[f.firstSector + s];
        json.beginObject();
        json.member("lsn", sector.lsn);
        json.member("track", sector.track);
        json.member("c", sector.id.c);
        json.member("h", sector.id.h);
        json.member("r", sector.id.r);
        json.member("n", sector.id.n);
        json.member("from", sector.from);
        json.member("length", sector.length);
        json.plainMember("state", fs::sectorStateName(sector.state));
        json.member("status", sector.status);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeJson(output::Output& out, const char* path, int disk, bool recognised) {
    output::JsonWriter json(out);
    json.beginObject();
    json.stringMember("image", path);
    json.member("disk", disk);
    json.key("geometry");
    json.beginObject();
    json.member("sectorSize", volume.geometry.sectorSize);
    json.member("sectorsPerTrack", volume.geometry.sectorsPerTrack);
    json.member("sides", volume.geometry.sides);
    json.member("cylinders", volume.geometry.cylinders);
    json.endObject();
    writeCandidatesJson(json);
    json.key("fileSystem");
    if (!recognised) {
        json.startValue().literal("null");
        json.endObject();
        out.put('\n');
        return;
    }
    json.beginObject();
    json.plainMember("name", fs::systemName(volume.system));
    json.plainMember("variant", volume.variant);
    json.member("clusters", volume.clusters);
    json.member("clusterSectors", volume.clusterSectors);
    json.member("freeClusters", volume.freeClusters);
    json.member("freeBytes", volume.freeBytes);
    json.endObject();
    json.key("files");
    json.beginArray();
    for (int i = 0; i < volume.fileCount; ++i) {
        if (shown[i]) writeFileJson(json, i);
    }
    json.endArray();
    // The roles of the logical sectors, in runs of one role.
    json.key("roles");
    json.beginArray();
    for (int s = 0; s < volume.logicalSectors;) {
        int end = s + 1;
        while (end < volume.logicalSectors && volume.roles[end] == volume.roles[s]) ++end;
        json.beginObject();
        json.plainMember("role", fs::sectorRoleName(volume.roles[s]));
        json.member("lsn", s);
        json.member("count", end - s);
        json.endObject();
        s = end;
    }
    json.endArray();
    json.key("problems");
    json.beginArray();
    char other[1024];
    for (int p = 0; p < volume.problemCount; ++p) {
        const fs::Problem& problem = volume.problems[p];
        json.beginObject();
        json.plainMember("code", fs::problemName(problem.code));
        if (problem.file >= 0) {
            fs::filePath(volume, problem.file, '/', other, int(sizeof other));
            json.stringMember("file", other);
        }
        if (problem.other >= 0) {
            fs::filePath(volume, problem.other, '/', other, int(sizeof other));
            json.stringMember("other", other);
        }
        if (problem.cluster >= 0) json.member("cluster", problem.cluster);
        if (problem.lsn >= 0) json.member("lsn", problem.lsn);
        if (problem.from >= 0) json.member("from", problem.from);
        if (problem.to >= 0) json.member("to", problem.to);
        if (problem.count >= 0) json.member("count", problem.count);
        json.endObject();
    }
    json.endArray();
    json.member("problemsLeftOut", volume.problemsLeftOut);
    json.endObject();
    out.put('\n');
}

int list(const char* path, int disk, fs::System forced, bool json, char** names, int nameCount,
         output::Output& out) {
    const int read = fscommand::readDisk(kProgram, path, disk, forced, image, sectorIndex, volume);
    if (read == fscommand::kError) return read;
    if (read == fscommand::kNoFileSystem) {
        if (json) {
            writeJson(out, path, disk, false);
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
    int status = fscommand::kAllWhole;
    for (int i = 0; i < volume.fileCount; ++i) shown[i] = nameCount == 0;
    for (int k = 0; k < nameCount; ++k) {
        bool found = false;
        for (int i = 0; i < volume.fileCount; ++i) {
            if (fscommand::names(volume, i, names[k])) shown[i] = found = true;
        }
        if (!found) {
            output::reportProblem(kProgram, output::Failure::kNoSuchFile, names[k],
                                  "no such file on the disk");
            status = fscommand::kError;
        }
    }
    if (json) {
        writeJson(out, path, disk, true);
    } else {
        writeText(out);
    }
    if (status == fscommand::kAllWhole && hasProblemOrDamage()) status = fscommand::kDamaged;
    return status;
}

}  // namespace

int run(int argc, char** argv, output::Output& out) {
    int at = 1;
    int disk = 0;
    fs::System forced = fs::System::kNone;
    bool json = false;
    while (at < argc && argv[at][0] == '-' && argv[at][1] != '\0') {
        if (std::strcmp(argv[at], "--") == 0) {
            ++at;
            break;
        }
        if (std::strcmp(argv[at], "--json") == 0) {
            json = true;
            ++at;
            continue;
        }
        const int taken = fscommand::takeCommonOption(kProgram, argc, argv, at, disk, forced);
        if (taken == 0) {
            output::reportProblem(kProgram, output::Failure::kUnknownOption, argv[at],
                                  "unknown option");
        }
        if (taken <= 0) {
            std::fputs(kUsage, stderr);
            return fscommand::kError;
        }
    }
    if (at >= argc) {
        std::fputs(kUsage, stderr);
        return fscommand::kError;
    }
    const int status = list(argv[at], disk, forced, json, argv + at + 1, argc - at - 1, out);
    image.close();
    if (!output::finishStandardOutput(kProgram, out)) return fscommand::kError;
    return status;
}

}  // namespace d88ls
