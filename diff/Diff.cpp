#include "diff/Diff.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "dumps/ImageSet.h"
#include "output/Json.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace diff {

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
    kOrder,
    kTracksOverlap,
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
        case Code::kOrder: return "order";
        case Code::kTracksOverlap: return "tracks-overlap";
    }
    return "";
}

static_assert(int(Code::kTracksOverlap) + 1 == kDifferenceKinds, "every kind is counted");

// Decides the exit status: a code not named here counts as content, so one line of it makes run
// return 1. A new code that should leave the status at 0 has to be added.
bool aboutContent(Code code) { return code != Code::kName && code != Code::kWriteProtect; }

// The program's state, all of it here.
d88::D88Image sideImages[kSides];
d88::TrackSectors sideTracks[kSides];
dumps::ImageSet sides(kProgram, sideImages, sideTracks, kSides);
d88::SectorMatcher matcher;
int partners[d88::kMaxDumpTrackRecords + 1];
bool matched[d88::kMaxDumpTrackRecords + 1];
int rankInB[d88::kMaxDumpTrackRecords + 1];
unsigned char data[kSides][d88::kMaxDataSize];

struct Totals {
    std::int64_t compared = 0;
    std::int64_t differing = 0;
    std::int64_t onlyIn[kSides] = {};  // sectors one file holds and the other does not
    std::int64_t reordered = 0;        // tracks whose common sectors are stored in another order
    bool contentDiffers = false;
};

// The numbers a line stands on, beside its words, for the JSON document: a member each, by
// name; names of null are left out.
struct Numbers {
    static constexpr int kMost = 6;
    const char* names[kMost] = {};
    std::int64_t values[kMost] = {};

    Numbers& add(const char* name, std::int64_t value) {
        for (int i = 0; i < kMost; ++i) {
            if (names[i] != nullptr) continue;
            names[i] = name;
            values[i] = value;
            break;
        }
        return *this;
    }
};

// Texts a line stands on beside its numbers, for the JSON document: the bytes of the two
// disks' names, as hexadecimal digits, for a name that differs.
struct NameBytes {
    char a[2 * d88::kDiskNameSize + 1] = "";
    char b[2 * d88::kDiskNameSize + 1] = "";
};

// Where a difference lies: a disk (or the file, for -1), a track (or none, -1), a sector (or
// none) and which occurrence of its ID in the track it is, counted from 1.
struct Place {
    int disk = -1;
    int track = -1;
    // Not owned: it points at an ID the caller keeps alive until writeLine returns.
    const d88::SectorId* id = nullptr;
    int occurrence = 1;
};

// The position-th sector's occurrence of its ID in its track, counted from 1.
int occurrenceOf(const d88::TrackSectors& track, int position) {
    return d88::occurrenceOf(position, [&track](int i) { return track.id(i); });
}

// What the comparison says: a line a difference and a summary, or all of it as one JSON
// document.
class Differences {
public:
    enum class Form { kText, kJson };
    Differences(output::Output& out, Form form) : out_(out), json_(out), form_(form) {}

    Totals totals;

    void begin() {
        if (form_ != Form::kJson) return;
        json_.beginObject();
        json_.key("differences");
        json_.beginArray();
    }
    void line(const Place& at, Code code, const char* detail, const Numbers& numbers = {},
              const NameBytes* names = nullptr);
    void end(const char* pathA, const char* pathB);

private:
    output::Output& out_;
    output::JsonWriter json_;
    Form form_;
};

void Differences::line(const Place& at, Code code, const char* detail, const Numbers& numbers,
                       const NameBytes* names) {
    if (aboutContent(code)) totals.contentDiffers = true;
    if (form_ == Form::kJson) {
        json_.beginObject();
        json_.plainMember("code", codeName(code));
        if (at.disk >= 0) json_.member("disk", at.disk);
        if (at.track >= 0) json_.member("track", at.track);
        if (at.id != nullptr) {
            json_.key("sector");
            json_.beginObject();
            output::writeIdMembers(json_, *at.id);
            json_.member("occurrence", at.occurrence);
            json_.endObject();
        }
        json_.stringMember("detail", detail);
        for (int i = 0; i < Numbers::kMost && numbers.names[i] != nullptr; ++i) {
            json_.keyNamed(numbers.names[i]);
            json_.number(numbers.values[i]);
        }
        if (names != nullptr) {
            json_.plainMember("nameHexA", names->a);
            json_.plainMember("nameHexB", names->b);
        }
        json_.endObject();
        return;
    }
    if (at.disk < 0) {
        out_.literal("file");
    } else {
        out_.literal("disk ");
        out_.decimal(at.disk);
    }
    if (at.track >= 0) {
        out_.literal(" track ");
        out_.decimal(at.track);
    }
    if (at.id != nullptr) {
        out_.literal(" sector ");
        dumps::writeIdText(out_, *at.id);
        if (at.occurrence > 1) {
            out_.put('#');
            out_.decimal(at.occurrence);
        }
    }
    out_.put(' ');
    out_.text(codeName(code));
    out_.literal(": ");
    out_.text(detail);
    out_.put('\n');
}

void Differences::end(const char* pathA, const char* pathB) {
    if (form_ == Form::kJson) {
        json_.endArray();
        json_.member("compared", totals.compared);
        json_.member("differing", totals.differing);
        json_.member("onlyInA", totals.onlyIn[0]);
        json_.member("onlyInB", totals.onlyIn[1]);
        json_.member("reordered", totals.reordered);
        json_.key("sameContent");
        json_.boolean(!totals.contentDiffers);
        json_.stringMember("a", pathA);
        json_.stringMember("b", pathB);
        json_.endObject();
        out_.put('\n');
        return;
    }
    out_.literal("compared ");
    out_.decimal(totals.compared);
    out_.literal(" sectors: ");
    out_.decimal(totals.differing);
    out_.literal(" differ, ");
    out_.decimal(totals.onlyIn[0]);
    out_.literal(" only in A, ");
    out_.decimal(totals.onlyIn[1]);
    out_.literal(" only in B, ");
    out_.decimal(totals.reordered);
    out_.literal(" tracks in another order\n");
}

// A byte field that differs: "0xAA in A, 0xBB in B".
void byteLine(Differences& said, const Place& at, Code code, int a, int b) {
    if (a == b) return;
    char detail[64];
    std::snprintf(detail, sizeof detail, "0x%02X in A, 0x%02X in B", unsigned(a), unsigned(b));
    said.line(at, code, detail, Numbers().add("a", a).add("b", b));
}

// A name as d88info shows it: its bytes before the first zero, control bytes as \xNN.
void putName(char*& at, const d88::DiskFacts& facts) {
    *at++ = '"';
    for (int i = 0; i < facts.nameLength; ++i) at = output::put::escapedByte(at, facts.name[i]);
    *at++ = '"';
}

// The bytes of a name before its first zero, as hexadecimal digits.
void putNameHex(char* at, const d88::DiskFacts& facts) {
    for (int i = 0; i < facts.nameLength; ++i) at = output::put::hex2(at, facts.name[i]);
    *at = '\0';
}

void compareHeaders(Differences& said, int disk) {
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
        NameBytes names;
        putNameHex(names.a, a);
        putNameHex(names.b, b);
        said.line(at, Code::kName, detail, {}, &names);
    }
    byteLine(said, at, Code::kWriteProtect, a.writeProtect, b.writeProtect);
    byteLine(said, at, Code::kMediaType, a.mediaType, b.mediaType);
}

// Reads the data the image holds of a sector; its length, or -1 on a read error.
int readData(int side, const d88::SectorDetails& sector) {
    d88::D88Image& image = sides.image(side);
    const int held = d88::heldDataSize(image, sector);
    // A short read counts as an error, so stale bytes from the previous sector are never compared.
    return image.readFileBytes(sector.dataOffset, data[side], held) < held ? -1 : held;
}

// Compares the a-th sector of A's track with the b-th of B's; false on a read error.
bool compareSectors(Differences& said, int disk, int a, int b) {
    const d88::SectorDetails& sa = sides.track(0).sectors[a];
    const d88::SectorDetails& sb = sides.track(1).sectors[b];
    const d88::SectorId id = sa.id();
    Place at;
    at.disk = disk;
    at.track = sides.track(0).track;
    at.id = &id;
    at.occurrence = occurrenceOf(sides.track(0), a);
    ++said.totals.compared;
    const int sizeA = readData(0, sa);
    const int sizeB = readData(1, sb);
    if (sizeA < 0 || sizeB < 0) return false;
    const bool contentDiffered = said.totals.contentDiffers;
    said.totals.contentDiffers = false;

    // Between two marked copies the data says less than the statuses: the line shows both.
    const bool bothMarked = !d88::markedSound(sa.status()) && !d88::markedSound(sb.status());
    char marked[64] = "";
    if (bothMarked) {
        std::snprintf(marked, sizeof marked, "; both marked, 0x%02X in A, 0x%02X in B",
                      unsigned(sa.status()), unsigned(sb.status()));
    }
    Numbers statuses;
    statuses.add("statusA", sa.status()).add("statusB", sb.status());
    if (bothMarked) statuses.add("bothMarked", 1);
    const int common = sizeA < sizeB ? sizeA : sizeB;
    if (std::memcmp(data[0], data[1], std::size_t(common)) != 0) {
        int differing = 0;
        int firstAt = -1;
        for (int i = 0; i < common; ++i) {
            if (data[0][i] == data[1][i]) continue;
            if (firstAt < 0) firstAt = i;
            ++differing;
        }
        char detail[160];
        std::snprintf(detail, sizeof detail, "%d of %d bytes differ, the first at byte %d%s",
                      differing, common, firstAt, marked);
        Numbers numbers = statuses;
        said.line(at, Code::kData, detail,
                  numbers.add("differing", differing).add("bytes", common).add("firstAt", firstAt));
    }
    if (sizeA != sizeB) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "%d bytes in A, %d in B%s", sizeA, sizeB, marked);
        Numbers numbers = statuses;
        said.line(at, Code::kSize, detail, numbers.add("a", sizeA).add("b", sizeB));
    }
    byteLine(said, at, Code::kStatus, sa.status(), sb.status());
    byteLine(said, at, Code::kDensity, sa.density(), sb.density());
    byteLine(said, at, Code::kDeletedMark, sa.deletedMark(), sb.deletedMark());
    if (said.totals.contentDiffers) ++said.totals.differing;
    said.totals.contentDiffers = said.totals.contentDiffers || contentDiffered;
    return true;
}

void onlyInOne(Differences& said, int disk, int side, int position) {
    const d88::TrackSectors& track = sides.track(side);
    const d88::SectorDetails& s = track.sectors[position];
    const d88::SectorId id = s.id();
    Place at;
    at.disk = disk;
    at.track = track.track;
    at.id = &id;
    at.occurrence = occurrenceOf(track, position);
    char detail[64];
    const int held = d88::heldDataSize(sides.image(side), s);
    std::snprintf(detail, sizeof detail, "status 0x%02X, %d bytes", unsigned(s.status()), held);
    ++said.totals.onlyIn[side];
    said.line(at, side == 0 ? Code::kSectorOnlyInA : Code::kSectorOnlyInB, detail,
              Numbers().add("status", s.status()).add("bytes", held));
}

// Says when the sectors both tracks hold are stored in another order: the first of A's, in
// A's order, that stands at another place among them in B's. The tracks' partners and
// matched[] are those of the sectors just compared.
void compareOrder(Differences& said, int disk, int track) {
    const int countA = sides.track(0).count;
    const int countB = sides.track(1).count;
    // rankInB[b]: how many of B's matched sectors come before b.
    int rank = 0;
    for (int b = 0; b < countB; ++b) {
        rankInB[b] = rank;
        if (matched[b]) ++rank;
    }
    rank = 0;
    for (int a = 0; a < countA; ++a) {
        if (partners[a] == d88::kNoMatch) continue;
        if (rankInB[partners[a]] != rank) {
            const d88::SectorId id = sides.track(0).id(a);
            Place at;
            at.disk = disk;
            at.track = track;
            char detail[160];
            std::snprintf(detail, sizeof detail,
                          "stored in another order: sector %u,%u,%u,%u is number %d of those both "
                          "hold in A, %d in B",
                          unsigned(id.c), unsigned(id.h), unsigned(id.r), unsigned(id.n), rank + 1,
                          rankInB[partners[a]] + 1);
            ++said.totals.reordered;
            said.line(at, Code::kOrder, detail,
                      Numbers()
                          .add("positionA", rank + 1)
                          .add("positionB", rankInB[partners[a]] + 1)
                          .add("c", id.c)
                          .add("h", id.h)
                          .add("r", id.r)
                          .add("n", id.n));
            return;
        }
        ++rank;
    }
}

// False on trouble, which is reported.
bool compareTrack(Differences& said, int disk, int track) {
    if (!sides.loadTrack(track)) return false;
    // A track whose bytes a file shares with another of its tracks is that track's records, or
    // leads into them: it is not compared, and only the others are walked, each once.
    const bool sharedInA = sides.leftOut(0, track);
    const bool sharedInB = sides.leftOut(1, track);
    if (sharedInA || sharedInB) {
        Place at;
        at.disk = disk;
        at.track = track;
        const char* detail = !sharedInB ? "in A, its bytes shared with another track; not compared"
                             : !sharedInA
                                 ? "in B, its bytes shared with another track; not compared"
                                 : "in A and B, its bytes shared with another track; not compared";
        said.line(at, Code::kTracksOverlap, detail,
                  Numbers().add("a", sharedInA ? 1 : 0).add("b", sharedInB ? 1 : 0));
        return true;
    }
    const int countA = sides.track(0).count;
    const int countB = sides.track(1).count;
    if (countA == 0 && countB == 0) return true;
    if (countA == 0 || countB == 0) {
        Place at;
        at.disk = disk;
        at.track = track;
        char detail[32];
        std::snprintf(detail, sizeof detail, "%d sectors", countA + countB);
        said.totals.onlyIn[countA == 0 ? 1 : 0] += countA + countB;
        said.line(at, countA == 0 ? Code::kTrackOnlyInB : Code::kTrackOnlyInA, detail,
                  Numbers().add("sectors", countA + countB));
        return true;
    }
    matcher.match(sides.track(0), sides.track(1), partners);
    for (int b = 0; b < countB; ++b) matched[b] = false;
    for (int a = 0; a < countA; ++a) {
        if (partners[a] == d88::kNoMatch) {
            onlyInOne(said, disk, 0, a);
            continue;
        }
        matched[partners[a]] = true;
        if (!compareSectors(said, disk, a, partners[a])) return false;
    }
    for (int b = 0; b < countB; ++b) {
        if (!matched[b]) onlyInOne(said, disk, 1, b);
    }
    compareOrder(said, disk, track);
    return true;
}

// Compares the images `sides` has opened; false on trouble, which is reported.
bool compareOpened(Differences& said) {
    for (int side = 0; side < kSides; ++side) {
        if (sides.image(side).diskCount() == 0) {
            output::reportProblem(kProgram, output::Failure::kNoDiskImage, sides.path(side),
                                  "no disk image found");
            return false;
        }
    }
    const int countA = sides.image(0).diskCount();
    const int countB = sides.image(1).diskCount();
    said.begin();
    if (countA != countB) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%d disks in A, %d in B", countA, countB);
        said.line(Place{}, Code::kMoreDisks, detail, Numbers().add("a", countA).add("b", countB));
    }
    const int both = countA < countB ? countA : countB;
    for (int disk = 0; disk < both; ++disk) {
        if (!sides.selectDisk(disk)) return false;
        compareHeaders(said, disk);
        for (int track = 0; track < d88::kTrackCount; ++track) {
            if (!compareTrack(said, disk, track)) {
                sides.noReadError();
                return false;
            }
        }
    }
    // The sectors of the disks that only one file holds.
    const int either = countA > countB ? countA : countB;
    for (int disk = both; disk < either; ++disk) {
        if (!sides.selectDisk(disk)) return false;
        for (int track = 0; track < d88::kTrackCount; ++track) {
            if (!sides.loadTrack(track)) return false;
            for (int side = 0; side < kSides; ++side) said.totals.onlyIn[side] += sides.track(side).count;
        }
    }
    if (!sides.noReadError()) return false;
    said.end(sides.path(0), sides.path(1));
    return true;
}

// The exit status of a comparison that went as `compared` says.
int finish(const Differences& said, output::Output& out, Differences::Form form, bool compared) {
    sides.close();
    if (!compared) {
        // A document cut short by trouble is no document: none is shown.
        if (form == Differences::Form::kJson) out.discard();
        return kTrouble;
    }
    return said.totals.contentDiffers ? 1 : 0;
}

}  // namespace

int run(int argc, char** argv, output::Output& out) {
    Differences::Form form = Differences::Form::kText;
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--json") == 0) {
        form = Differences::Form::kJson;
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
        return kTrouble;
    }
    Differences said(out, form);
    sides.leaveOutOverlappingTracks();
    return finish(said, out, form, sides.open(argv + at, kSides) && compareOpened(said));
}

const char* differenceCode(int kind) { return codeName(Code(kind)); }

int compareJson(d88::ByteSource& a, d88::ByteSource& b, const char* nameA, const char* nameB,
                output::Output& out) {
    d88::ByteSource* sources[kSides] = {&a, &b};
    const char* names[kSides] = {nameA, nameB};
    Differences said(out, Differences::Form::kJson);
    sides.leaveOutOverlappingTracks();
    return finish(said, out, Differences::Form::kJson,
                  sides.open(sources, names, kSides) && compareOpened(said));
}

}  // namespace diff
