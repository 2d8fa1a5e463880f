/*
 * Writes a volume as one JSON object: the image and geometry, the candidates, then either a null
 * file system, which ends the document, or the file system with its files, sector roles and
 * problems. The helpers append to the one JsonWriter that writeVolumeJson creates, so the order of
 * calls is the order of the text, and each closes the objects and arrays it opens. The shared
 * hostNames must be set from the volume before a file is written, because writeFileJson takes the
 * host path from it.
 */
#include "fscommand/VolumeJson.h"

#include <cstdio>

#include "fs/FileSystem.h"
#include "fs/HostName.h"
#include "output/Json.h"

namespace fscommand {

namespace {

// The names d88get gives the files.
fs::HostNames hostNames;

// Two digits a byte, high half first: B1 gives 11 and 1, so "B1". `length` must not exceed
// kMaxNameBytes, which sizes the buffer; a length of 0 writes an empty string.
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

// Comes before the file system in the document, so the scores and reasons are there even when none
// was recognised.
void writeCandidatesJson(output::JsonWriter& json, const fs::Volume& volume) {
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

// The position of a member tells nothing to a reader who goes by key, but some keys can be absent:
// sizeField, load, exec and date appear only when the entry has them.
void writeFileJson(output::JsonWriter& json, const fs::Volume& volume, int i) {
    char path[1024];
    const fs::FileEntry& f = volume.files[i];
    json.beginObject();
    fs::filePath(volume, i, '/', path, int(sizeof path));
    json.stringMember("path", path);
    json.stringMember("name", f.text);
    hostNames.path(volume, i, '/', path, int(sizeof path));
    json.stringMember("hostPath", path);
    json.key("storedName");
    writeHex(json, f.name, f.nameLength);
    json.key("storedExtension");
    writeHex(json, f.extension, f.extensionLength);
    json.plainMember("type", fs::fileTypeName(f.type));
    json.key("attributes");
    json.beginArray();
    for (int a = 0; a < fs::kAttributeCount; ++a) {
        // Bit a stands for the name at index a, so attributes of 5 (bits 0 and 2) list the first
        // and the third name.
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
        // Room for the longest output: six ints of up to 11 characters, five separators and the
        // null come to 72 bytes.
        char date[80];
        // A negative hour means that only the day is known, and the time is left out. A negative
        // second is written as 00, which keeps the form of the text complete.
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
        // A file's sectors stand together in the volume's one array, from firstSector on, in the
        // order of the loop.
        const fs::FileSector& sector = volume.sectors[f.firstSector + s];
        json.beginObject();
        json.member("lsn", sector.lsn);
        json.member("track", sector.track);
        output::writeIdMembers(json, sector.id);
        json.member("from", sector.from);
        json.member("length", sector.length);
        json.plainMember("state", fs::sectorStateName(sector.state));
        json.member("status", sector.status);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace

void writeVolumeJson(output::Output& out, const char* path, int disk, const fs::Volume& volume,
                     const bool* shown, bool recognised) {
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
    writeCandidatesJson(json, volume);
    json.key("fileSystem");
    if (!recognised) {
        // The key is already written, so null must follow as its value. This path closes the outer
        // object and ends the line itself, and the document then has no files, roles or problems.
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
    // Given the whole volume and not `shown`, so the choice of files plays no part in the host
    // names.
    hostNames.set(volume);
    for (int i = 0; i < volume.fileCount; ++i) {
        if (shown == nullptr || shown[i]) writeFileJson(json, volume, i);
    }
    json.endArray();
    // The roles of the logical sectors, in runs of one role.
    json.key("roles");
    json.beginArray();
    for (int s = 0; s < volume.logicalSectors;) {
        // Starting one past s makes each run at least one sector long, so the loop moves on. Roles
        // X X X Y Y give lsn 0 with count 3, then lsn 3 with count 2; the runs leave no gap.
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
    // Problems of the whole volume are written, those of files that `shown` leaves out included. A
    // negative field does not apply to the problem and its key is omitted, while 0 is a real value
    // and is kept.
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


}  // namespace fscommand
