#include "diff/Diff.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "dumps/ImageSet.h"
#include "dumps/Messages.h"
#include "inspect/JsonReport.h"
#include "inspect/Output.h"

namespace d88diff {

namespace {

constexpr char kProgram[] = "d88diff";
constexpr char kUsage[] = "usage: d88diff [--json] A B\n";
constexpr int kSides = 2;

// What differs, with its stable name. Name and write protect say nothing of the content.
enum class Code {
    kMoreDisks,
    kName,
    kWriteProtect,
    kMediaType,
    kTrackOnlyInA,
    kTrackOnlyInB,
    kSectorOnlyInA,
    kSectorOnlyInB,
    kData,
    kSize,
    kStatus,
    kDensity,
    kDeletedMark,
};

const char* codeName(Code code) {
    switch (code) {
        case Code::kMoreDisks: return "more-disks";
        case Code::kName: return "name";
        case Code::kWriteProtect: return "write-protect";
        case Code::kMediaType: return "media-type";
        case Code::kTrackOnlyInA: return "track-only-in-a";
        case Code::kTrackOnlyInB: return "track-only-in-b";
        case Code::kSectorOnlyInA: return "sector-only-in-a";
        case Code::kSectorOnlyInB: return "sector-only-in-b";
        case Code::kData: return "data";
        case Code::kSize: return "size";
        case Code::kStatus: return "status";
        case Code::kDensity: return "density";
        case Code::kDeletedMark: return "deleted-mark";
    }
    return "";
}

bool aboutContent(Code code) { return code != Code::kName && code != Code::kWriteProtect; }

// The program's state, all of it here.
d88::D88Image sideImages[kSides];
d88::TrackSectors sideTracks[kSides];
dumps::ImageSet sides(kProgram, sideImages, sideTracks, kSides);
d88::SectorMatcher matcher;
int partners[d88::kMaxTrackRecords + 1];
bool matched[d88::kMaxTrackRecords + 1];
unsigned char data[kSides][d88::kMaxDataSize];
d88info::Output output;
bool json = false;

struct Totals {
    std::int64_t compared = 0;
    std::int64_t differing = 0;
    bool anyLine = false;
    bool contentDiffers = false;
};
Totals totals;

// Where a difference lies: a disk (or the file, for -1), a track (or none, -1), a sector (or
// none) and which occurrence of its ID in the track it is, counted from 1.
struct Place {
    int disk = -1;
    int track = -1;
    const d88::SectorId* id = nullptr;
    int occurrence = 1;
};

// The position-th sector's occurrence of its ID in its track, counted from 1.
int occurrenceOf(const d88::TrackSectors& track, int position) {
    return d88::occurrenceOf(position, [&track](int i) { return track.id(i); });
}

void writeLine(const Place& at, Code code, const char* detail) {
    if (aboutContent(code)) totals.contentDiffers = true;
    const bool first = !totals.anyLine;
    totals.anyLine = true;
    if (json) {
        if (!first) output.put(',');
        output.literal("{\"code\":\"");
        output.text(codeName(code));
        output.put('"');
        if (at.disk >= 0) {
            output.literal(",\"disk\":");
            output.decimal(at.disk);
        }
        if (at.track >= 0) {
            output.literal(",\"track\":");
            output.decimal(at.track);
        }
        if (at.id != nullptr) {
            output.literal(",\"sector\":{");
            dumps::writeIdJson(output, *at.id);
            output.literal(",\"occurrence\":");
            output.decimal(at.occurrence);
            output.put('}');
        }
        output.literal(",\"detail\":");
        d88info::writeJsonString(output, detail);
        output.put('}');
        return;
    }
    if (at.disk < 0) {
        output.literal("file");
    } else {
        output.literal("disk ");
        output.decimal(at.disk);
    }
    if (at.track >= 0) {
        output.literal(" track ");
        output.decimal(at.track);
    }
    if (at.id != nullptr) {
        output.literal(" sector ");
        dumps::writeIdText(output, *at.id);
        if (at.occurrence > 1) {
            output.put('#');
            output.decimal(at.occurrence);
        }
    }
    output.put(' ');
    output.text(codeName(code));
    output.literal(": ");
    output.text(detail);
    output.put('\n');
}

// A byte field that differs: "0xAA in A, 0xBB in B".
void byteLine(const Place& at, Code code, int a, int b) {
    if (a == b) return;
    char detail[64];
    std::snprintf(detail, sizeof detail, "0x%02X in A, 0x%02X in B", unsigned(a), unsigned(b));
    writeLine(at, code, detail);
}

// A name as d88info shows it: its bytes before the first zero, control bytes as \xNN.
void putName(char*& at, const d88::DiskFacts& facts) {
    *at++ = '"';
    for (int i = 0; i < facts.nameLength; ++i) {
        const unsigned char byte = facts.name[i];
        if (d88info::isControlByte(byte)) {
            at += std::snprintf(at, 5, "\\x%02X", unsigned(byte));
        } else {
            *at++ = char(byte);
        }
    }
    *at++ = '"';
}

void compareHeaders(int disk) {
    const d88::DiskFacts& a = sides.image(0).diskFacts();
    const d88::DiskFacts& b = sides.image(1).diskFacts();
    Place at;
    at.disk = disk;
    if (std::memcmp(a.name, b.name, d88::kDiskNameSize) != 0) {
        char detail[4 * 2 * d88::kDiskNameSize + 32];
        char* p = detail;
        putName(p, a);
        p += std::snprintf(p, 8, " in A, ");
        putName(p, b);
        std::snprintf(p, 8, " in B");
        writeLine(at, Code::kName, detail);
    }
    byteLine(at, Code::kWriteProtect, a.writeProtect, b.writeProtect);
    byteLine(at, Code::kMediaType, a.mediaType, b.mediaType);
}

// Reads the data the image holds of a sector; its length, or -1 on a read error.
int readData(int side, const d88::SectorDetails& sector) {
    d88::D88Image& image = sides.image(side);
    const int held = d88::heldDataSize(image, sector);
    return image.readFileBytes(sector.dataOffset, data[side], held) < held ? -1 : held;
}

// Compares the a-th sector of A's track with the b-th of B's; false on a read error.
bool compareSectors(int disk, int a, int b) {
    const d88::SectorDetails& sa = sides.track(0).sectors[a];
    const d88::SectorDetails& sb = sides.track(1).sectors[b];
    const d88::SectorId id = sa.id();
    Place at;
    at.disk = disk;
    at.track = sides.track(0).track;
    at.id = &id;
    at.occurrence = occurrenceOf(sides.track(0), a);
    ++totals.compared;
    const int sizeA = readData(0, sa);
    const int sizeB = readData(1, sb);
    if (sizeA < 0 || sizeB < 0) return false;
    const bool contentDiffered = totals.contentDiffers;
    totals.contentDiffers = false;

    const int common = sizeA < sizeB ? sizeA : sizeB;
    if (std::memcmp(data[0], data[1], std::size_t(common)) != 0) {
        int differing = 0;
        int firstAt = -1;
        for (int i = 0; i < common; ++i) {
            if (data[0][i] == data[1][i]) continue;
            if (firstAt < 0) firstAt = i;
            ++differing;
        }
        char detail[96];
        std::snprintf(detail, sizeof detail, "%d of %d bytes differ, the first at byte %d",
                      differing, common, firstAt);
        writeLine(at, Code::kData, detail);
    }
    if (sizeA != sizeB) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%d bytes in A, %d in B", sizeA, sizeB);
        writeLine(at, Code::kSize, detail);
    }
    byteLine(at, Code::kStatus, sa.status(), sb.status());
    byteLine(at, Code::kDensity, sa.density(), sb.density());
    byteLine(at, Code::kDeletedMark, sa.deletedMark(), sb.deletedMark());
    if (totals.contentDiffers) ++totals.differing;
    totals.contentDiffers = totals.contentDiffers || contentDiffered;
    return true;
}

void onlyInOne(int disk, int side, int position) {
    const d88::TrackSectors& track = sides.track(side);
    const d88::SectorDetails& s = track.sectors[position];
    const d88::SectorId id = s.id();
    Place at;
    at.disk = disk;
    at.track = track.track;
    at.id = &id;
    at.occurrence = occurrenceOf(track, position);
    char detail[64];
    std::snprintf(detail, sizeof detail, "status 0x%02X, %d bytes", unsigned(s.status()),
                  d88::heldDataSize(sides.image(side), s));
    writeLine(at, side == 0 ? Code::kSectorOnlyInA : Code::kSectorOnlyInB, detail);
}

// False on trouble, which is reported.
bool compareTrack(int disk, int track) {
    if (!sides.loadTrack(track)) return false;
    const int countA = sides.track(0).count;
    const int countB = sides.track(1).count;
    if (countA == 0 && countB == 0) return true;
    if (countA == 0 || countB == 0) {
        Place at;
        at.disk = disk;
        at.track = track;
        char detail[32];
        std::snprintf(detail, sizeof detail, "%d sectors", countA + countB);
        writeLine(at, countA == 0 ? Code::kTrackOnlyInB : Code::kTrackOnlyInA, detail);
        return true;
    }
    matcher.match(sides.track(0), sides.track(1), partners);
    for (int b = 0; b < countB; ++b) matched[b] = false;
    for (int a = 0; a < countA; ++a) {
        if (partners[a] == d88::kNoMatch) {
            onlyInOne(disk, 0, a);
            continue;
        }
        matched[partners[a]] = true;
        if (!compareSectors(disk, a, partners[a])) return false;
    }
    for (int b = 0; b < countB; ++b) {
        if (!matched[b]) onlyInOne(disk, 1, b);
    }
    return true;
}

// False on trouble, which is reported.
bool compare(const char* const* paths) {
    if (!sides.open(paths, kSides)) return false;
    for (int side = 0; side < kSides; ++side) {
        if (sides.image(side).diskCount() == 0) {
            dumps::reportProblem(kProgram, paths[side], "no disk image found");
            return false;
        }
    }
    const int countA = sides.image(0).diskCount();
    const int countB = sides.image(1).diskCount();
    if (json) output.literal("{\"differences\":[");
    if (countA != countB) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%d disks in A, %d in B", countA, countB);
        writeLine(Place{}, Code::kMoreDisks, detail);
    }
    const int both = countA < countB ? countA : countB;
    for (int disk = 0; disk < both; ++disk) {
        if (!sides.selectDisk(disk)) return false;
        compareHeaders(disk);
        for (int track = 0; track < d88::kTrackCount; ++track) {
            if (!compareTrack(disk, track)) {
                sides.noReadError();
                return false;
            }
        }
    }
    if (!sides.noReadError()) return false;
    if (json) {
        output.literal("],\"compared\":");
        output.decimal(totals.compared);
        output.literal(",\"differing\":");
        output.decimal(totals.differing);
        output.literal(",\"sameContent\":");
        output.text(totals.contentDiffers ? "false" : "true");
        output.literal(",\"a\":");
        d88info::writeJsonString(output, sides.path(0));
        output.literal(",\"b\":");
        d88info::writeJsonString(output, sides.path(1));
        output.literal("}\n");
    } else {
        output.literal("compared ");
        output.decimal(totals.compared);
        output.literal(" sectors: ");
        output.decimal(totals.differing);
        output.literal(" differ\n");
    }
    return true;
}

}  // namespace

int run(int argc, char** argv) {
    json = false;
    totals = Totals{};
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--json") == 0) {
        json = true;
        ++at;
    }
    bool optionsEnded = false;
    if (at < argc && std::strcmp(argv[at], "--") == 0) {
        optionsEnded = true;
        ++at;
    }
    bool usable = argc - at == kSides;
    for (int i = at; usable && i < argc; ++i) {
        // An unknown option is a usage error; after "--" a path may start with '-'.
        if (!optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0') usable = false;
    }
    if (!usable) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool compared = compare(argv + at);
    sides.close();
    // A document cut short by trouble is no document: none is shown.
    if (!compared && json) output.discard();
    if (!dumps::finishStandardOutput(kProgram, output)) return 2;
    if (!compared) return 2;
    return totals.contentDiffers ? 1 : 0;
}

}  // namespace d88diff
