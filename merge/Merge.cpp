#include "merge/Merge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/ReplaceFile.h"
#include "d88/SectorMatch.h"
#include "dumps/ImageSet.h"
#include "merge/Likeness.h"
#include "merge/Take.h"
#include "merge/Vote.h"
#include "output/Json.h"
#include "output/HeldReport.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace merge {

namespace {

constexpr char kProgram[] = "d88merge";
constexpr char kUsage[] =
    "usage: d88merge [--json] [--take DISK:TRACK:C,H,R,N[#M]=INPUT]... -o OUT IN1 IN2 [IN...]\n";
static_assert(kMaxInputs <= dumps::kMaxImages, "every input is one of the image set");

// The program's state, all of it here: the inputs, the tracks of each as they are merged, the
// copies of one sector, the disks paired, and standard output's buffer.
d88::D88Image inputImages[kMaxInputs];
d88::TrackSectors inputTracks[kMaxInputs];
dumps::ImageSet inputs(kProgram, inputImages, inputTracks, kMaxInputs);
d88::SectorMatcher matcher;
DiskComparer comparer;
int partners[d88::kMaxDumpTrackRecords + 1];

// A sector of the merged track: where each input holds it (kNoMatch where it does not).
struct Slot {
    d88::SectorId id;
    int position[kMaxInputs];
    int holders;
    bool leftOut;
};
Slot slots[d88::kMaxDumpTrackRecords];
d88::SectorId slotIds[d88::kMaxDumpTrackRecords];
d88::SectorId inputIds[d88::kMaxDumpTrackRecords];
int slotCount = 0;

unsigned char copyData[kMaxInputs][d88::kMaxDataSize];
unsigned char votedData[d88::kMaxDataSize];
Copy copies[kMaxInputs];
// Tallies of the cylinder and head of a track's sectors, one a (C, H); zero between tracks.
int cylinderHeadTally[256 * 256];

// The disks written: disk o of the merge is made from disk diskOf[o][i] of input i (-1 where
// the input holds none of it); its reference, the first input that holds it, gives its header
// and its order. The first input's disks come first, as they are; then the disks that only
// later inputs hold.
int diskOf[d88::kMaxDisks][kMaxInputs];
int referenceOf[d88::kMaxDisks];
int mergedDisks = 0;
bool diskUsed[kMaxInputs][d88::kMaxDisks];
// Whether disk o of the merge and the disk at its place in input i hold no sector by which
// to judge them (none both hold sound, of one byte value aside): a blank disk of a set.
bool unjudged[d88::kMaxDisks][kMaxInputs];

// The user's choices.
Take takes[kMaxTakes];
const char* takeTexts[kMaxTakes];
int takeCount = 0;

d88::D88Writer writer;
// What the merge says, and in which form: the caller's output, and a JSON writer on it for
// --json (else none).
output::HeldReport* report = nullptr;
output::JsonWriter* json = nullptr;

// What the merge says of one sector.
enum class Note { kRepaired, kFilled, kTaken, kConflict, kStillBad, kLeftOut, kChosen };
const char* noteCode(Note note) {
    switch (note) {
        case Note::kRepaired: return "repaired";
        case Note::kFilled: return "filled";
        case Note::kTaken: return "taken";
        case Note::kConflict: return "conflict";
        case Note::kStillBad: return "still-bad";
        case Note::kLeftOut: return "left-out";
        case Note::kChosen: return "chosen";
    }
    return "";
}

static_assert(int(Note::kChosen) + 1 == kSectorNoteKinds, "every kind is counted");

// What the merge says of one disk: one that only later inputs hold, or a header field of
// another input that differs from the reference's.
enum class DiskCode { kAddedDisk, kName, kWriteProtect, kMediaType, kTracksOverlap };
const char* diskCodeName(DiskCode code) {
    switch (code) {
        case DiskCode::kAddedDisk: return "added-disk";
        case DiskCode::kName: return "name";
        case DiskCode::kWriteProtect: return "write-protect";
        case DiskCode::kMediaType: return "media-type";
        case DiskCode::kTracksOverlap: return "tracks-overlap";
    }
    return "";
}

static_assert(int(DiskCode::kTracksOverlap) + 1 == kDiskNoteKinds, "every kind is counted");

// A disk's name as its header holds it, all the bytes before the size's place that precede
// the first zero, zero-terminated.
struct NameText {
    char text[d88::kWriteProtectOffset + 1];
};
NameText nameOf(const d88::DiskLabel& label) {
    NameText name = {};
    unsigned char bytes[d88::kWriteProtectOffset];
    std::memcpy(bytes, label.name, d88::kDiskNameSize);
    std::memcpy(bytes + d88::kDiskNameSize, label.afterName, sizeof label.afterName);
    for (int i = 0; i < d88::kWriteProtectOffset && bytes[i] != 0; ++i) name.text[i] = char(bytes[i]);
    return name;
}

struct DiskNote {
    int disk;
    DiskCode code;
    int input;    // from 0
    int value;    // the input's disk for kAddedDisk; its byte for the header's bytes
    int kept;     // the reference's byte
    int reference;
    NameText name;
    NameText keptName;
};
// Of every disk, one note per other input and field at most, and its addition.
constexpr int kMaxDiskNotes = d88::kMaxDisks * kMaxInputs * 5;
DiskNote diskNotes[kMaxDiskNotes];
int diskNoteCount = 0;

struct Totals {
    std::int64_t merged = 0;
    std::int64_t repaired = 0;
    std::int64_t filled = 0;
    std::int64_t conflicts = 0;
    std::int64_t stillBad = 0;
    std::int64_t leftOut = 0;
    std::int64_t overlapping = 0;  // tracks left out of an input: they share their bytes
};
Totals totals;

// What is said of one sector beside its place.
struct Said {
    Note note;
    int input;  // from 0
    int agreeing;
    int pool;
    int status;
    int byteVoters;
    bool foreign;  // a left-out sector: its cylinder and head are not the track's
    int trackC;
    int trackH;
};

// "K:T:C,H,R,N", then "#M" from the second occurrence on: the place as --take names it.
void formatPlace(const SectorPlace& at, char* text, std::size_t room) {
    int n = std::snprintf(text, room, "%d:%d:%u,%u,%u,%u", at.disk, at.track, unsigned(at.id.c),
                          unsigned(at.id.h), unsigned(at.id.r), unsigned(at.id.n));
    if (at.occurrence > 1 && n > 0 && std::size_t(n) < room) {
        std::snprintf(text + n, room - std::size_t(n), "#%d", at.occurrence);
    }
}

void writeSaid(const SectorPlace& at, const Said& said) {
    char place[64];
    formatPlace(at, place, sizeof place);
    if (json != nullptr) {
        json->beginObject();
        json->stringMember("sector", place);
        json->member("disk", at.disk);
        json->member("track", at.track);
        output::writeIdMembers(*json, at.id);
        json->member("occurrence", at.occurrence);
        json->plainMember("code", noteCode(said.note));
        json->member("input", said.input + 1);
        json->member("agreeing", said.agreeing);
        json->member("copies", said.pool);
        json->member("status", said.status);
        if (said.byteVoters > 0) json->member("byteVoters", said.byteVoters);
        if (said.note == Note::kLeftOut) {
            json->plainMember("reason", said.foreign ? "cylinder-head" : "marked");
            if (said.foreign) {
                json->member("trackC", said.trackC);
                json->member("trackH", said.trackH);
            }
        }
        json->endObject();
        return;
    }
    report->text(place);
    report->put(' ');
    report->text(noteCode(said.note));
    report->literal(": ");
    switch (said.note) {
        case Note::kRepaired:
        case Note::kFilled:
        case Note::kTaken:
            report->literal("from input ");
            report->decimal(said.input + 1);
            break;
        case Note::kConflict:
            report->literal("sound copies differ; input ");
            report->decimal(said.input + 1);
            report->literal("'s copy, which ");
            report->decimal(said.agreeing);
            report->literal(" of ");
            report->decimal(said.pool);
            report->literal(" agree on");
            break;
        case Note::kStillBad:
            report->literal("no sound copy; ");
            if (said.byteVoters > 0) {
                report->literal("data voted byte by byte among ");
                report->decimal(said.byteVoters);
                report->literal(" copies, the record input ");
                report->decimal(said.input + 1);
                report->literal("'s");
            } else {
                report->literal("input ");
                report->decimal(said.input + 1);
                report->literal("'s copy, which ");
                report->decimal(said.agreeing);
                report->literal(" of ");
                report->decimal(said.pool);
                report->literal(" agree on");
            }
            report->literal(", status 0x");
            report->hex2(unsigned(said.status));
            break;
        case Note::kLeftOut:
            report->literal("held by input ");
            report->decimal(said.input + 1);
            report->literal(" alone, ");
            if (said.foreign) {
                report->literal("cylinder and head ");
                report->byteDecimal(at.id.c);
                report->put(',');
                report->byteDecimal(at.id.h);
                report->literal(" where the track's are ");
                report->decimal(said.trackC);
                report->put(',');
                report->decimal(said.trackH);
            } else {
                report->literal("marked 0x");
                report->hex2(unsigned(said.status));
            }
            break;
        case Note::kChosen:
            report->literal("input ");
            report->decimal(said.input + 1);
            report->literal("'s copy, as --take asks");
            break;
    }
    report->put('\n');
}

// The value a header note tells, the input's or the one kept: a quoted name, or a byte.
void writeHeaderValueText(const DiskNote& note, bool kept) {
    if (note.code == DiskCode::kName) {
        report->put('"');
        output::writeEscaped(*report, kept ? note.keptName.text : note.name.text);
        report->put('"');
    } else {
        report->literal("0x");
        report->hex2(unsigned(kept ? note.kept : note.value));
    }
}

void writeHeaderValueJson(const DiskNote& note, bool kept) {
    if (note.code == DiskCode::kName) {
        json->string(kept ? note.keptName.text : note.name.text);
    } else {
        json->number(kept ? note.kept : note.value);
    }
}

void writeDiskNoteText(const DiskNote& note) {
    report->literal("disk ");
    report->decimal(note.disk);
    report->put(' ');
    report->text(diskCodeName(note.code));
    report->literal(": ");
    if (note.code == DiskCode::kAddedDisk) {
        report->literal("input ");
        report->decimal(note.input + 1);
        report->literal("'s disk ");
        report->decimal(note.value);
        report->literal(", which input 1 does not hold");
    } else if (note.code == DiskCode::kTracksOverlap) {
        report->literal("input ");
        report->decimal(note.input + 1);
        report->literal(": ");
        report->decimal(note.value);
        report->text(note.value == 1 ? " track shares" : " tracks share");
        report->literal(" bytes with another of its tracks, the first track ");
        report->decimal(note.kept);
        report->literal("; not taken");
    } else {
        writeHeaderValueText(note, false);
        report->literal(" in input ");
        report->decimal(note.input + 1);
        report->literal("; input ");
        report->decimal(note.reference + 1);
        report->literal("'s ");
        writeHeaderValueText(note, true);
        report->literal(" kept");
    }
    report->put('\n');
}

void writeDiskNoteJson(const DiskNote& note) {
    json->beginObject();
    json->member("disk", note.disk);
    json->plainMember("code", diskCodeName(note.code));
    json->member("input", note.input + 1);
    if (note.code == DiskCode::kAddedDisk) {
        json->member("inputDisk", note.value);
    } else if (note.code == DiskCode::kTracksOverlap) {
        json->member("tracks", note.value);
        json->member("firstTrack", note.kept);
    } else {
        json->member("keptFrom", note.reference + 1);
        json->key("value");
        writeHeaderValueJson(note, false);
        json->key("keptValue");
        writeHeaderValueJson(note, true);
    }
    json->endObject();
}

// Keeps a note of disk `note.disk`; in text it is said at once, in JSON with the summary.
void noteDisk(const DiskNote& note) {
    if (json == nullptr) {
        writeDiskNoteText(note);
        return;
    }
    if (diskNoteCount < kMaxDiskNotes) diskNotes[diskNoteCount++] = note;
}

// Pairing the disks.

// Whether disk b of input j is a dump of disk a of input i, into `likeness`; false after
// reporting trouble.
bool compareDisks(int i, int a, int j, int b, Likeness& likeness) {
    const int sides[2][2] = {{i, a}, {j, b}};
    for (const auto& side : sides) {
        if (inputs.image(side[0]).selectDisk(side[1])) continue;
        if (inputs.noReadError()) {
            output::reportHeaderUnreadable(kProgram, inputs.path(side[0]), side[1]);
        }
        return false;
    }
    if (!comparer.compare(inputs.image(i), inputs.image(j), likeness)) {
        inputs.noReadError();
        return false;
    }
    return true;
}

// Pairs disk `disk` of input `reference`, which disk o of the merge is made from, with a disk
// of each later input that is a dump of it: the one at the same place first, then the first
// other not yet paired. `trouble` is set after an error, which is reported. `first` receives
// the likeness of the disks at the same place where it is asked for.
void pairWithLater(int o, int reference, int disk, bool& trouble, Likeness* first) {
    for (int i = reference + 1; i < inputs.count() && !trouble; ++i) {
        const int count = inputs.image(i).diskCount();
        bool paired = false;
        Likeness likeness;
        if (disk < count && !diskUsed[i][disk]) {
            if (!compareDisks(reference, disk, i, disk, likeness)) {
                trouble = true;
                return;
            }
            if (first != nullptr) first[i] = likeness;
            unjudged[o][i] = likeness.compared == 0;
            if (likeness.sameDisk()) {
                diskOf[o][i] = disk;
                diskUsed[i][disk] = true;
                paired = true;
            }
        }
        for (int b = 0; b < count && !paired; ++b) {
            if (b == disk || diskUsed[i][b]) continue;
            if (!compareDisks(reference, disk, i, b, likeness)) {
                trouble = true;
                return;
            }
            if (likeness.sameDisk()) {
                diskOf[o][i] = b;
                diskUsed[i][b] = true;
                paired = true;
            }
        }
    }
}

void startMergedDisk(int o, int reference, int disk) {
    for (int i = 0; i < kMaxInputs; ++i) {
        diskOf[o][i] = -1;
        unjudged[o][i] = false;
    }
    diskOf[o][reference] = disk;
    referenceOf[o] = reference;
    diskUsed[reference][disk] = true;
}

// Pairs every disk of the first input with the disk of each other input that is a dump of it,
// refuses by name every input none of whose disks is one, and adds the disks that only later
// inputs hold. False after reporting trouble or refusing.
bool pairDisks() {
    for (int i = 0; i < kMaxInputs; ++i) {
        for (int k = 0; k < d88::kMaxDisks; ++k) diskUsed[i][k] = false;
    }
    mergedDisks = inputs.image(0).diskCount();
    Likeness first[kMaxInputs];
    bool trouble = false;
    for (int k = 0; k < mergedDisks && !trouble; ++k) {
        startMergedDisk(k, 0, k);
        pairWithLater(k, 0, k, trouble, k == 0 ? first : nullptr);
    }
    if (trouble) return false;
    bool refused = false;
    for (int i = 1; i < inputs.count(); ++i) {
        bool any = false;
        for (int k = 0; k < inputs.image(i).diskCount(); ++k) any = any || diskUsed[i][k];
        if (any) continue;
        refused = true;
        if (inputs.image(i).diskCount() == 0) {
            output::reportProblem(kProgram, output::Failure::kNoDiskImage, inputs.path(i),
                                  "no disk image found");
            continue;
        }
        output::FailureValues values;
        values.other = inputs.path(0);
        values.numbers[values.count++] = first[i].compared;
        values.numbers[values.count++] = first[i].equal;
        output::reportProblemWith(kProgram, output::Failure::kNotSameDisk, inputs.path(i), values,
                                  "not a dump of the same disk as %s: of the %lld sectors both "
                                  "hold sound, %lld hold the same data (more than half must)",
                                  values.other, values.numbers[0], values.numbers[1]);
    }
    if (refused) return false;
    // An input that is a dump of the same disks by content gives, at the place of each disk of
    // the first that nothing can be judged by, its disk there: a set's blank disk is the
    // set's, not a disk of its own.
    for (int i = 1; i < inputs.count(); ++i) {
        for (int k = 0; k < inputs.image(0).diskCount(); ++k) {
            if (diskOf[k][i] >= 0 || !unjudged[k][i] || diskUsed[i][k]) continue;
            diskOf[k][i] = k;
            diskUsed[i][k] = true;
        }
    }
    for (int i = 1; i < inputs.count() && !trouble; ++i) {
        for (int k = 0; k < inputs.image(i).diskCount() && !trouble; ++k) {
            if (diskUsed[i][k]) continue;
            if (mergedDisks == d88::kMaxDisks) {
                output::FailureValues values;
                values.numbers[values.count++] = k;
                values.numbers[values.count++] = d88::kMaxDisks;
                output::reportProblemWith(kProgram, output::Failure::kTooManyDisks, inputs.path(i),
                                          values,
                                          "disk %d: the merged image would hold more than %d disks",
                                          k, d88::kMaxDisks);
                return false;
            }
            const int o = mergedDisks++;
            startMergedDisk(o, i, k);
            pairWithLater(o, i, k, trouble, nullptr);
        }
    }
    return !trouble;
}

// Merging a disk.

const d88::SectorDetails& sectorOf(int input, const Slot& slot) {
    return inputs.track(input).sectors[slot.position[input]];
}

// Lays out the merged track `track`: the reference's sectors in its stored order, then those
// it lacks, in the order of the first input that holds them. False when it would hold more
// than kMaxDumpTrackRecords sectors.
bool layOutTrack(int track) {
    slotCount = 0;
    for (int i = 0; i < inputs.count(); ++i) {
        const d88::TrackSectors& sectors = inputs.track(i);
        if (sectors.count == 0) {
            for (int s = 0; s < slotCount; ++s) slots[s].position[i] = d88::kNoMatch;
            continue;
        }
        // Each input against the merged track so far: a sector matched is a copy of one already
        // there, one left over a sector the inputs before lack.
        for (int s = 0; s < slotCount; ++s) slotIds[s] = slots[s].id;
        for (int p = 0; p < sectors.count; ++p) inputIds[p] = sectors.id(p);
        bool taken[d88::kMaxDumpTrackRecords] = {};
        matcher.match(slotIds, slotCount, inputIds, sectors.count, partners);
        for (int s = 0; s < slotCount; ++s) {
            slots[s].position[i] = partners[s];
            if (partners[s] != d88::kNoMatch) {
                taken[partners[s]] = true;
                ++slots[s].holders;
            }
        }
        for (int p = 0; p < sectors.count; ++p) {
            if (taken[p]) continue;
            if (slotCount == d88::kMaxDumpTrackRecords) {
                output::FailureValues values;
                values.numbers[values.count++] = track;
                values.numbers[values.count++] = d88::kMaxDumpTrackRecords;
                output::reportProblemWith(
                    kProgram, output::Failure::kMergedTrackTooLarge, inputs.path(i), values,
                    "track %d: the merged track would hold more than %d sectors", track,
                    d88::kMaxDumpTrackRecords);
                return false;
            }
            Slot& slot = slots[slotCount++];
            slot.id = sectors.id(p);
            for (int j = 0; j < inputs.count(); ++j) slot.position[j] = d88::kNoMatch;
            slot.position[i] = p;
            slot.holders = 1;
            slot.leftOut = false;
        }
    }
    return true;
}

// The one input that holds the slot.
int loneHolder(const Slot& slot) {
    for (int i = 0; i < inputs.count(); ++i) {
        if (slot.position[i] != d88::kNoMatch) return i;
    }
    return d88::kNoMatch;
}

// The cylinder and head most of the track's sectors carry, of a tie the earliest laid out:
// of those more than one input holds or the reference holds, or of all when there are none.
struct CylinderHead {
    int c;
    int h;
};

// That of the track being merged.
CylinderHead trackExpected = {-1, -1};

CylinderHead trackCylinderHead(const bool* unconfirmed) {
    CylinderHead best = {-1, -1};
    int bestCount = 0;
    for (int pass = 0; pass < 2 && bestCount == 0; ++pass) {
        for (int s = 0; s < slotCount; ++s) {
            if (pass == 0 && unconfirmed[s]) continue;
            const int key = slots[s].id.c << 8 | slots[s].id.h;
            if (++cylinderHeadTally[key] > bestCount) {
                bestCount = cylinderHeadTally[key];
                best = {slots[s].id.c, slots[s].id.h};
            }
        }
        for (int s = 0; s < slotCount; ++s) cylinderHeadTally[slots[s].id.c << 8 | slots[s].id.h] = 0;
    }
    return best;
}

// Decides which sectors of the laid-out track are left out: a sector only one input holds,
// not the reference, while another input holds the track, is unconfirmed, and is written
// only when that copy is sound and carries the cylinder and head of the track's others.
// Returns the sectors to write.
int leaveOutUnconfirmed(int disk, int track, int reference) {
    int holdingTrack = 0;
    for (int i = 0; i < inputs.count(); ++i) {
        if (inputs.track(i).count > 0) ++holdingTrack;
    }
    bool unconfirmed[d88::kMaxDumpTrackRecords];
    for (int s = 0; s < slotCount; ++s) {
        unconfirmed[s] = holdingTrack >= 2 && slots[s].holders == 1 &&
                         loneHolder(slots[s]) != reference;
    }
    trackExpected = trackCylinderHead(unconfirmed);
    const CylinderHead& expected = trackExpected;
    int written = 0;
    for (int s = 0; s < slotCount; ++s) {
        Slot& slot = slots[s];
        slot.leftOut = false;
        if (unconfirmed[s]) {
            const d88::SectorDetails& copy = sectorOf(loneHolder(slot), slot);
            const bool foreign = slot.id.c != expected.c || slot.id.h != expected.h;
            slot.leftOut = !d88::markedSound(copy.status()) || foreign;
            if (slot.leftOut && takeCount > 0) {
                // A sector the user takes is written whatever the rule says.
                const SectorPlace place = {disk, track, slot.id,
                                           d88::occurrenceOf(s, [](int i) { return slots[i].id; })};
                for (int t = 0; t < takeCount; ++t) {
                    if (takes[t].place == place && takes[t].input == loneHolder(slot)) {
                        slot.leftOut = false;
                    }
                }
            }
        }
        if (!slot.leftOut) ++written;
    }
    return written;
}

// Reads every copy of the slot into copies[], in input order; their count, or -1 on a read
// error, which the input then tells.
int readCopies(const Slot& slot) {
    int count = 0;
    for (int i = 0; i < inputs.count(); ++i) {
        if (slot.position[i] == d88::kNoMatch) continue;
        const d88::SectorDetails& sector = sectorOf(i, slot);
        d88::D88Image& image = inputs.image(i);
        const int held = d88::heldDataSize(image, sector);
        if (image.readFileBytes(sector.dataOffset, copyData[i], held) < held) return -1;
        copies[count++] = Copy{i, &sector.record, copyData[i], held, held < sector.dataSize()};
    }
    return count;
}

// The user's choice for the sector at `place`, of an input that holds a copy: the copy's
// index in copies[], or -1.
int chosenCopy(const SectorPlace& place, int copyCount) {
    for (int t = 0; t < takeCount; ++t) {
        if (!(takes[t].place == place)) continue;
        for (int c = 0; c < copyCount; ++c) {
            if (copies[c].input == takes[t].input) {
                takes[t].met = true;
                return c;
            }
        }
    }
    return -1;
}

// Writes slot s of the track and says what there is to say of it.
bool mergeSector(int disk, int track, int reference, int s) {
    static d88::SectorRecord record;
    const Slot& slot = slots[s];
    const SectorPlace place = {disk, track, slot.id,
                               d88::occurrenceOf(s, [](int i) { return slots[i].id; })};
    if (slot.leftOut) {
        const int holder = loneHolder(slot);
        const int status = sectorOf(holder, slot).status();
        Said said = {Note::kLeftOut, holder, 1, 1, status, 0, false, 0, 0};
        if (d88::markedSound(status)) {
            said.foreign = true;
            said.trackC = trackExpected.c;
            said.trackH = trackExpected.h;
        }
        writeSaid(place, said);
        ++totals.leftOut;
        return true;
    }
    const int copyCount = readCopies(slot);
    if (copyCount < 0) return false;
    const bool referenceHolds = slot.position[reference] != d88::kNoMatch;
    const bool referenceSound =
        referenceHolds && d88::markedSound(sectorOf(reference, slot).status());
    const int chosen = takeCount > 0 ? chosenCopy(place, copyCount) : -1;
    Vote result;
    if (chosen >= 0) {
        const Copy& copy = copies[chosen];
        result = {chosen, 1, copyCount, d88::markedSound(copy.record->status()), false, 0};
    } else {
        result = vote(copies, copyCount, votedData);
    }
    const Copy& winner = copies[result.winner];
    record = *winner.record;
    writer.writeSector(record, result.byteVoters > 0 ? votedData : winner.data, winner.held);
    ++totals.merged;

    Said said = {Note::kTaken, winner.input, result.agreeing, result.pool, record.status(),
                 result.byteVoters, false, 0, 0};
    bool say = true;
    if (result.conflict) {
        said.note = Note::kConflict;
        ++totals.conflicts;
    } else if (!result.sound) {
        said.note = Note::kStillBad;
        ++totals.stillBad;
    } else if (referenceHolds && !referenceSound) {
        said.note = Note::kRepaired;
        ++totals.repaired;
    } else if (!referenceHolds) {
        said.note = Note::kFilled;
        ++totals.filled;
    } else {
        say = winner.input != reference;
    }
    if (chosen >= 0) {
        said.note = Note::kChosen;
        say = true;
    }
    if (say) writeSaid(place, said);
    return true;
}

// Says each header field of another input's disk that differs from the reference's.
bool compareLabels(int o, const d88::DiskLabel& kept) {
    const int reference = referenceOf[o];
    for (int i = reference + 1; i < inputs.count(); ++i) {
        if (diskOf[o][i] < 0) continue;
        d88::DiskLabel label;
        if (!d88::readLabel(inputs.image(i), label)) return inputs.noReadError();
        DiskNote note = {o, DiskCode::kName, i, 0, 0, reference, {}, {}};
        if (std::memcmp(label.name, kept.name, sizeof label.name) != 0 ||
            std::memcmp(label.afterName, kept.afterName, sizeof label.afterName) != 0) {
            note.name = nameOf(label);
            note.keptName = nameOf(kept);
            noteDisk(note);
        }
        if (label.writeProtect != kept.writeProtect) {
            note.code = DiskCode::kWriteProtect;
            note.value = label.writeProtect;
            note.kept = kept.writeProtect;
            noteDisk(note);
        }
        if (label.mediaType != kept.mediaType) {
            note.code = DiskCode::kMediaType;
            note.value = label.mediaType;
            note.kept = kept.mediaType;
            noteDisk(note);
        }
    }
    return true;
}

// Writes disk o of the merge; false after an error, which is reported.
bool mergeDisk(int o) {
    if (!inputs.selectDisks(diskOf[o])) return false;
    const int reference = referenceOf[o];
    if (reference != 0) {
        noteDisk(DiskNote{o, DiskCode::kAddedDisk, reference, diskOf[o][reference], 0, 0, {}, {}});
    }
    // A track whose bytes an input shares with another of its tracks is no copy of it: its
    // records are another track's, or lead into them.
    for (int i = 0; i < inputs.count(); ++i) {
        int count = 0;
        int first = -1;
        for (int track = 0; track < d88::kTrackCount; ++track) {
            if (!inputs.leftOut(i, track)) continue;
            if (first < 0) first = track;
            ++count;
        }
        if (count == 0) continue;
        totals.overlapping += count;
        noteDisk(DiskNote{o, DiskCode::kTracksOverlap, i, count, first, 0, {}, {}});
    }
    d88::DiskLabel label;
    if (!d88::readLabel(inputs.image(reference), label)) return inputs.noReadError();
    if (!compareLabels(o, label)) return false;
    writer.beginDisk(label);
    for (int track = 0; track < d88::kTrackCount; ++track) {
        if (!inputs.loadTrack(track) || !layOutTrack(track)) return false;
        if (slotCount == 0) continue;
        const int written = leaveOutUnconfirmed(o, track, reference);
        if (written > 0) writer.beginTrack(track, written);
        for (int s = 0; s < slotCount; ++s) {
            if (!mergeSector(o, track, reference, s)) return inputs.noReadError();
        }
    }
    writer.endDisk();
    return inputs.noReadError();
}

void writeSummary(const char* out) {
    if (json != nullptr) {
        json->endArray();
        json->key("disks");
        json->beginArray();
        for (int n = 0; n < diskNoteCount; ++n) writeDiskNoteJson(diskNotes[n]);
        json->endArray();
        json->member("merged", totals.merged);
        json->member("repaired", totals.repaired);
        json->member("filled", totals.filled);
        json->member("conflicts", totals.conflicts);
        json->member("stillBad", totals.stillBad);
        json->member("leftOut", totals.leftOut);
        json->stringMember("output", out);
        json->key("inputs");
        json->beginArray();
        for (int i = 0; i < inputs.count(); ++i) json->string(inputs.path(i));
        json->endArray();
        json->endObject();
        report->put('\n');
        return;
    }
    report->literal("merged ");
    report->decimal(totals.merged);
    report->literal(" sectors: ");
    report->decimal(totals.repaired);
    report->literal(" repaired, ");
    report->decimal(totals.filled);
    report->literal(" filled, ");
    report->decimal(totals.conflicts);
    report->literal(" conflicts, ");
    report->decimal(totals.stillBad);
    report->literal(" still bad, ");
    report->decimal(totals.leftOut);
    report->literal(" left out\n");
}

// The first input must look like a D88 image, as the analysis judges a first header: one
// whose table holds entries no D88 table holds, or whose disk size is below the header's own,
// is not one (a raw sector image, a picture, random bytes).
bool looksLikeD88(d88::D88Image& image) {
    d88::DiskHeader header;
    if (image.readFileBytes(0, header.bytes, d88::kDiskHeaderSize) != d88::kDiskHeaderSize) {
        return false;
    }
    return header.diskSize() >= d88::kDiskHeaderSize &&
           d88::lookOfHeader(header, image.fileSize()) != d88::HeaderLook::kNotDiskHeader;
}

// Refuses an input given twice, by whatever name; false after saying so.
bool eachInputOnce(const d88::FileIdentity* identities) {
    for (int i = 1; i < inputs.count(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (!d88::isSameFile(identities[i], identities[j])) continue;
            output::reportProblemf(kProgram, output::Failure::kGivenTwice, inputs.path(i),
                                   "the same file as %s, given twice",
                                  inputs.path(j));
            return false;
        }
    }
    return true;
}

// Every --take must have named a sector that its input holds.
bool everyTakeMet() {
    bool met = true;
    for (int t = 0; t < takeCount; ++t) {
        if (takes[t].met) continue;
        output::FailureValues values;
        values.numbers[values.count++] = takes[t].input + 1;
        output::reportProblemWith(kProgram, output::Failure::kTakeNotMet, takeTexts[t], values,
                                  "no such sector in the merge, or input %d holds no copy of it",
                                  takes[t].input + 1);
        met = false;
    }
    return met;
}

// Says of every input that holds more disks than a file is read for that only the first were
// read; false when one does.
bool saidAllDisksRead() {
    static d88::FileReport file;
    bool all = true;
    for (int i = 0; i < inputs.count(); ++i) {
        d88::analyzeFile(inputs.image(i), file);
        for (int p = 0; p < file.problemCount; ++p) {
            if (!std::holds_alternative<d88::problem::MoreDisks>(file.problems[p].values)) continue;
            output::reportProblemf(kProgram, output::Failure::kTooManyDisks, inputs.path(i),
                                   "more than %d disks: only the first %d read", d88::kMaxDisks,
                                   d88::kMaxDisks);
            all = false;
        }
    }
    return all;
}

// Merges the inputs `inputs` has opened into the image `out`: a file of that name, or `sink`
// where one is given, which `out` then names in what is said. Returns the exit status.
int mergeOpened(const char* out, d88::ByteSink* sink) {
    // The images are opened anew: what was found of their disks before is forgotten.
    comparer.forgetDisks();
    if (inputs.image(0).diskCount() == 0) {
        output::reportProblem(kProgram, output::Failure::kNoDiskImage, inputs.path(0),
                              "no disk image found");
        return 1;
    }
    if (!looksLikeD88(inputs.image(0))) {
        if (!inputs.noReadError()) return 1;
        output::reportProblem(kProgram, output::Failure::kNotD88, inputs.path(0),
                             "not a D88 image: its first 688 bytes are no disk header");
        return 1;
    }
    // Images in memory are no files: none can be given twice by two names, nor be written over.
    d88::FileIdentity identities[kMaxInputs];
    if (sink == nullptr) {
        if (!inputs.identities(identities) || !eachInputOnce(identities)) return 1;
        // A name that leads to an input, through a symbolic link too, is never written over:
        // the link would be replaced by the merge and the input no longer reached by it.
        if (inputs.reachedBy(out, identities) >= 0) {
            output::reportNotWritten(kProgram, out, d88::kIsTheImage,
                                     output::ImageNaming::kAnImage);
            return 1;
        }
    }
    if (!pairDisks()) return 1;

    if (sink != nullptr) {
        writer.begin(*sink);
    } else if (const int error = writer.begin(out, identities, inputs.count())) {
        output::reportNotWritten(kProgram, out, error, output::ImageNaming::kAnImage);
        return 1;
    }
    totals = Totals{};
    diskNoteCount = 0;
    if (json != nullptr) {
        json->beginObject();
        json->key("sectors");
        json->beginArray();
    }
    for (int o = 0; o < mergedDisks; ++o) {
        if (!mergeDisk(o)) {
            writer.abandon();
            report->drop();
            return 1;
        }
    }
    if (!everyTakeMet()) {
        writer.abandon();
        report->drop();
        return 1;
    }
    // All of the report is held before the image takes its name: a report that could not be
    // kept whole would say less than was done.
    writeSummary(out);
    if (const int error = report->writeError()) {
        writer.abandon();
        report->drop();
        output::reportProblemf(kProgram, output::Failure::kNotWritten, out,
                               "not written: the report could not be held back: %s",
                               std::strerror(error));
        return 1;
    }
    if (const int error = writer.finish()) {
        report->drop();
        output::reportNotWritten(kProgram, out, error, output::ImageNaming::kAnImage,
                                 writer.left());
        return 1;
    }
    const bool allDisksRead = saidAllDisksRead();
    return totals.conflicts == 0 && totals.stillBad == 0 && totals.overlapping == 0 &&
                   allDisksRead
               ? 0
               : 2;
}

// Reads the `count` --take choices of `takeArgs` for a merge of `inputCount` inputs; false
// after saying why one is none.
bool readTakes(const char* const* takeArgs, int count, int inputCount) {
    takeCount = count;
    for (int t = 0; t < takeCount; ++t) {
        takeTexts[t] = takeArgs[t];
        if (!parseTake(takeArgs[t], inputCount, takes[t])) {
            output::reportProblemf(kProgram, output::Failure::kNotATake, takeArgs[t],
                                  "not DISK:TRACK:C,H,R,N[#M]=INPUT with an input from 1 to %d",
                                  inputCount);
            return false;
        }
        for (int u = 0; u < t; ++u) {
            if (takes[u].place == takes[t].place) {
                output::reportProblemf(kProgram, output::Failure::kNotATake, takeArgs[t],
                                       "the sector of --take %s again",
                                      takeArgs[u]);
                return false;
            }
        }
    }
    return true;
}

// How the command line reads.
enum class Usage { kUsable, kUsageError, kSaid };

// Reads the options before the inputs.
Usage readOptions(int argc, char** argv, int& at, const char*& out, bool& asJson) {
    asJson = false;
    takeCount = 0;
    out = nullptr;
    const char* takeArgs[kMaxTakes];
    while (at < argc && argv[at][0] == '-' && std::strcmp(argv[at], "--") != 0) {
        if (std::strcmp(argv[at], "--json") == 0) {
            asJson = true;
            ++at;
        } else if (std::strcmp(argv[at], "-o") == 0 && at + 1 < argc && out == nullptr) {
            out = argv[at + 1];
            at += 2;
        } else if (std::strcmp(argv[at], "--take") == 0 && at + 1 < argc &&
                   takeCount < kMaxTakes) {
            takeArgs[takeCount++] = argv[at + 1];
            at += 2;
        } else {
            return Usage::kUsageError;
        }
    }
    bool optionsEnded = false;
    if (at < argc && std::strcmp(argv[at], "--") == 0) {
        optionsEnded = true;
        ++at;
    }
    const int count = argc - at;
    if (out == nullptr || out[0] == '\0' || count < 2 || count > kMaxInputs) return Usage::kUsageError;
    for (int i = at; i < argc; ++i) {
        // An unknown option is a usage error; after "--" a path may start with '-'.
        if (!optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0') return Usage::kUsageError;
    }
    return readTakes(takeArgs, takeCount, count) ? Usage::kUsable : Usage::kSaid;
}

// Runs `merge` with its report held back, as JSON or as lines, and hands the report to `out`
// once the merged image `path` is in place; the exit status.
template <typename Merge>
int mergeReported(bool asJson, const char* path, output::Output& out, Merge merge) {
    // The report is said only once the merged image is in place, and then whole.
    static output::HeldReport held;
    output::JsonWriter writerOfJson(held);
    report = &held;
    json = asJson ? &writerOfJson : nullptr;
    const int status = merge();
    inputs.close();
    report = nullptr;
    json = nullptr;
    if (status == 1) {
        held.drop();
        return status;
    }
    if (const int error = held.handTo(out)) {
        output::reportProblemf(kProgram, output::Failure::kNotWritten, path,
                               "written, but its report could not be read back: %s",
                               std::strerror(error));
        return 1;
    }
    return status;
}

}  // namespace

int run(int argc, char** argv, output::Output& out) {
    int at = 1;
    const char* path = nullptr;
    bool asJson = false;
    const Usage usage = readOptions(argc, argv, at, path, asJson);
    if (usage != Usage::kUsable) {
        if (usage == Usage::kUsageError) std::fputs(kUsage, stderr);
        return 1;
    }
    const char* const* paths = argv + at;
    const int count = argc - at;
    return mergeReported(asJson, path, out, [paths, count, path]() {
        inputs.leaveOutOverlappingTracks();
        return inputs.open(paths, count) ? mergeOpened(path, nullptr) : 1;
    });
}

const char* sectorNoteCode(int kind) { return noteCode(Note(kind)); }
const char* diskNoteCode(int kind) { return diskCodeName(DiskCode(kind)); }

int mergeJson(d88::ByteSource* const* sources, const char* const* names, int count,
              const char* const* takeArgs, int takeArgCount, d88::ByteSink& sink,
              const char* outName, output::Output& out) {
    if (count < 2 || count > kMaxInputs || takeArgCount < 0 || takeArgCount > kMaxTakes ||
        !readTakes(takeArgs, takeArgCount, count)) {
        return 1;
    }
    return mergeReported(true, outName, out, [sources, names, count, outName, &sink]() {
        inputs.leaveOutOverlappingTracks();
        return inputs.open(sources, names, count) ? mergeOpened(outName, &sink) : 1;
    });
}

}  // namespace merge
