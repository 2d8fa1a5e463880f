#include "merge/Merge.h"

#include <cstdint>
#include <cstring>

#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/SectorMatch.h"
#include "dumps/ImageSet.h"
#include "dumps/Messages.h"
#include "inspect/JsonReport.h"
#include "inspect/Output.h"

namespace d88merge {

namespace {

constexpr char kProgram[] = "d88merge";
constexpr char kUsage[] = "usage: d88merge [--json] -o OUT IN1 IN2 [IN...]\n";
static_assert(kMaxInputs <= dumps::kMaxImages, "every input is one of the image set");

// The program's state, all of it here: the inputs, the tracks of each as they are merged, the
// copies of one sector, and standard output's buffer.
d88::D88Image inputImages[kMaxInputs];
d88::TrackSectors inputTracks[kMaxInputs];
dumps::ImageSet inputs(kProgram, inputImages, inputTracks, kMaxInputs);
d88::SectorMatcher matcher;
int partners[d88::kMaxDumpTrackRecords + 1];

// A sector of the merged track: where each input holds it (kNoMatch where it does not).
struct Slot {
    d88::SectorId id;
    int position[kMaxInputs];
};
Slot slots[d88::kMaxDumpTrackRecords];
d88::SectorId slotIds[d88::kMaxDumpTrackRecords];
d88::SectorId inputIds[d88::kMaxDumpTrackRecords];
int slotCount = 0;

unsigned char copies[kMaxInputs][d88::kMaxDataSize];
int copySizes[kMaxInputs];

d88info::Output output;
d88::D88Writer writer;
bool json = false;

// What the merge says of one sector, beside its summary.
enum class Note { kTaken, kConflict, kStillBad };
const char* noteCode(Note note) {
    switch (note) {
        case Note::kTaken: return "taken";
        case Note::kConflict: return "conflict";
        case Note::kStillBad: return "still-bad";
    }
    return "";
}

struct Totals {
    std::int64_t merged = 0;
    std::int64_t repaired = 0;
    std::int64_t conflicts = 0;
    std::int64_t stillBad = 0;
    bool anyNote = false;
};
Totals totals;

// How one sector was chosen: the input whose copy it is, how many copies the choice was made
// among and how many of them hold the same data.
struct Choice {
    int source;
    int agreeing;
    int pool;
    bool sound;
    bool conflict;
};

const d88::SectorDetails& copyOf(int input, const Slot& slot) {
    return inputs.track(input).sectors[slot.position[input]];
}

bool sameData(int a, int b) {
    return copySizes[a] == copySizes[b] &&
           std::memcmp(copies[a], copies[b], std::size_t(copySizes[a])) == 0;
}

// Reads every copy of the sector; false on a read error, which the input then tells.
bool readCopies(const Slot& slot) {
    for (int i = 0; i < inputs.count(); ++i) {
        if (slot.position[i] == d88::kNoMatch) continue;
        const d88::SectorDetails& sector = copyOf(i, slot);
        d88::D88Image& image = inputs.image(i);
        copySizes[i] = d88::heldDataSize(image, sector);
        if (image.readFileBytes(sector.dataOffset, copies[i], copySizes[i]) < copySizes[i]) {
            return false;
        }
    }
    return true;
}

// Sound copies win over marked ones; among those left, the data most of them agree on, and of
// a tie the earliest input's.
Choice choose(const Slot& slot) {
    bool inPool[kMaxInputs] = {};
    Choice choice = {d88::kNoMatch, 0, 0, false, false};
    for (int i = 0; i < inputs.count(); ++i) {
        if (slot.position[i] != d88::kNoMatch && d88::markedSound(copyOf(i, slot).status())) {
            choice.sound = true;
        }
    }
    for (int i = 0; i < inputs.count(); ++i) {
        inPool[i] = slot.position[i] != d88::kNoMatch &&
                    (!choice.sound || d88::markedSound(copyOf(i, slot).status()));
        if (inPool[i]) ++choice.pool;
    }
    // Each copy joins the group of the first earlier one with the same data: copies that all
    // agree, as most do, take one comparison each.
    int groupOf[kMaxInputs];
    int groupSize[kMaxInputs] = {};
    for (int i = 0; i < inputs.count(); ++i) {
        if (!inPool[i]) continue;
        groupOf[i] = i;
        for (int j = 0; j < i; ++j) {
            if (inPool[j] && groupOf[j] == j && sameData(j, i)) {
                groupOf[i] = j;
                break;
            }
        }
        ++groupSize[groupOf[i]];
    }
    // A group is named by its earliest input; strictly more keeps the earliest on a tie.
    for (int i = 0; i < inputs.count(); ++i) {
        if (inPool[i] && groupOf[i] == i && groupSize[i] > choice.agreeing) {
            choice.source = i;
            choice.agreeing = groupSize[i];
        }
    }
    choice.conflict = choice.sound && choice.agreeing < choice.pool;
    return choice;
}

// Where a note's sector lies: its disk, its track, and its place in the merged track.
struct Place {
    int disk;
    int track;
    int slot;
};

// "input I's data, which A of P agree on": whose copy a sector with a choice to make took.
void writeChoiceText(const Choice& choice) {
    output.literal("input ");
    output.decimal(choice.source + 1);
    output.literal("'s data, which ");
    output.decimal(choice.agreeing);
    output.literal(" of ");
    output.decimal(choice.pool);
    output.literal(" agree on");
}

void writeNote(const Place& at, Note note, const Choice& choice, int status) {
    const d88::SectorId& id = slots[at.slot].id;
    const int occurrence =
        d88::occurrenceOf(at.slot, [](int i) { return slots[i].id; });
    const bool first = !totals.anyNote;
    totals.anyNote = true;
    const int input = choice.source + 1;
    if (json) {
        if (!first) output.put(',');
        output.literal("{\"disk\":");
        output.decimal(at.disk);
        output.literal(",\"track\":");
        output.decimal(at.track);
        output.put(',');
        dumps::writeIdJson(output, id);
        output.literal(",\"occurrence\":");
        output.decimal(occurrence);
        output.literal(",\"code\":\"");
        output.text(noteCode(note));
        output.literal("\",\"input\":");
        output.decimal(input);
        output.literal(",\"agreeing\":");
        output.decimal(choice.agreeing);
        output.literal(",\"copies\":");
        output.decimal(choice.pool);
        output.literal(",\"status\":");
        output.decimal(status);
        output.put('}');
        return;
    }
    output.literal("disk ");
    output.decimal(at.disk);
    output.literal(" track ");
    output.decimal(at.track);
    output.literal(" sector ");
    dumps::writeIdText(output, id);
    if (occurrence > 1) {
        output.put('#');
        output.decimal(occurrence);
    }
    output.put(' ');
    output.text(noteCode(note));
    output.literal(": ");
    switch (note) {
        case Note::kTaken:
            output.literal("from input ");
            output.decimal(input);
            break;
        case Note::kConflict:
            output.literal("sound copies differ; ");
            writeChoiceText(choice);
            break;
        case Note::kStillBad:
            output.literal("no sound copy; ");
            writeChoiceText(choice);
            output.literal(", status 0x");
            output.hex2(unsigned(status));
            break;
    }
    output.put('\n');
}

// Lays out the merged track `track`: the first input's sectors in its stored order, then those
// the first lacks, in the order of the first input that holds them. False when it would hold
// more than kMaxDumpTrackRecords sectors.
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
            if (partners[s] != d88::kNoMatch) taken[partners[s]] = true;
        }
        for (int p = 0; p < sectors.count; ++p) {
            if (taken[p]) continue;
            if (slotCount == d88::kMaxDumpTrackRecords) {
                dumps::reportProblemf(kProgram, inputs.path(0),
                                      "track %d: the merged track would hold more than %d sectors",
                                      track, d88::kMaxDumpTrackRecords);
                return false;
            }
            Slot& slot = slots[slotCount++];
            slot.id = sectors.id(p);
            for (int j = 0; j < inputs.count(); ++j) slot.position[j] = d88::kNoMatch;
            slot.position[i] = p;
        }
    }
    return true;
}

// Refuses, by name, every input in which fewer than half of the first input's sectors are
// found: not a dump of the same disk. False when one is refused or a read fails.
bool sameDisk() {
    std::int64_t found[kMaxInputs] = {};
    std::int64_t total = 0;
    for (int disk = 0; disk < inputs.image(0).diskCount(); ++disk) {
        if (!inputs.selectDisk(disk)) return false;
        for (int track = 0; track < d88::kTrackCount; ++track) {
            if (!inputs.loadTrack(disk, track)) return false;
            const d88::TrackSectors& first = inputs.track(0);
            total += first.count;
            for (int i = 1; i < inputs.count(); ++i) {
                matcher.match(first, inputs.track(i), partners);
                for (int s = 0; s < first.count; ++s) {
                    if (partners[s] != d88::kNoMatch) ++found[i];
                }
            }
        }
    }
    if (!inputs.noReadError()) return false;
    bool same = true;
    for (int i = 1; i < inputs.count(); ++i) {
        if (2 * found[i] >= total) continue;
        dumps::reportProblemf(kProgram, inputs.path(i),
                              "not a dump of the same disk as %s: %lld of its %lld sectors found",
                              inputs.path(0), static_cast<long long>(found[i]),
                              static_cast<long long>(total));
        same = false;
    }
    return same;
}

// Writes disk `disk` of the merge; false after an error, which is reported.
bool mergeDisk(int disk) {
    static d88::SectorRecord record;
    if (!inputs.selectDisk(disk)) return false;
    writer.beginDisk(d88::labelOf(inputs.image(0).diskFacts()));
    for (int track = 0; track < d88::kTrackCount; ++track) {
        if (!inputs.loadTrack(disk, track) || !layOutTrack(track)) return false;
        if (slotCount == 0) continue;
        writer.beginTrack(track, slotCount);
        for (int s = 0; s < slotCount; ++s) {
            const Slot& slot = slots[s];
            if (!readCopies(slot)) return inputs.noReadError();
            const Choice choice = choose(slot);
            record = copyOf(choice.source, slot).record;
            writer.writeSector(record, copies[choice.source], copySizes[choice.source]);
            ++totals.merged;
            if (choice.source != 0) {
                writeNote({disk, track, s}, Note::kTaken, choice, record.status());
            }
            if (choice.conflict) {
                ++totals.conflicts;
                writeNote({disk, track, s}, Note::kConflict, choice, record.status());
            } else if (!choice.sound) {
                ++totals.stillBad;
                writeNote({disk, track, s}, Note::kStillBad, choice, record.status());
            } else if (choice.source != 0) {
                ++totals.repaired;
            }
        }
    }
    writer.endDisk();
    return inputs.noReadError();
}

void writeSummary(const char* out) {
    if (json) {
        output.literal("],\"merged\":");
        output.decimal(totals.merged);
        output.literal(",\"repaired\":");
        output.decimal(totals.repaired);
        output.literal(",\"conflicts\":");
        output.decimal(totals.conflicts);
        output.literal(",\"stillBad\":");
        output.decimal(totals.stillBad);
        output.literal(",\"output\":");
        d88info::writeJsonString(output, out);
        output.literal(",\"inputs\":[");
        for (int i = 0; i < inputs.count(); ++i) {
            if (i > 0) output.put(',');
            d88info::writeJsonString(output, inputs.path(i));
        }
        output.literal("]}\n");
        return;
    }
    output.literal("merged ");
    output.decimal(totals.merged);
    output.literal(" sectors: ");
    output.decimal(totals.repaired);
    output.literal(" repaired, ");
    output.decimal(totals.conflicts);
    output.literal(" conflicts, ");
    output.decimal(totals.stillBad);
    output.literal(" still bad\n");
}

int merge(const char* out, const char* const* paths, int count) {
    if (!inputs.open(paths, count)) return 1;
    if (inputs.image(0).diskCount() == 0) {
        dumps::reportProblem(kProgram, inputs.path(0), "no disk image found");
        return 1;
    }
    if (!sameDisk()) return 1;

    d88::FileIdentity identities[kMaxInputs];
    if (!inputs.identities(identities)) return 1;
    if (const int error = writer.begin(out, identities, inputs.count())) {
        dumps::reportNotWritten(kProgram, out, error);
        return 1;
    }
    totals = Totals{};
    if (json) output.literal("{\"sectors\":[");
    for (int disk = 0; disk < inputs.image(0).diskCount(); ++disk) {
        if (!mergeDisk(disk)) {
            writer.abandon();
            output.discard();
            return 1;
        }
    }
    if (const int error = writer.finish()) {
        output.discard();
        dumps::reportNotWritten(kProgram, out, error);
        return 1;
    }
    writeSummary(out);
    return totals.conflicts == 0 && totals.stillBad == 0 ? 0 : 2;
}

}  // namespace

int run(int argc, char** argv) {
    json = false;
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--json") == 0) {
        json = true;
        ++at;
    }
    const char* out = nullptr;
    if (at + 1 < argc && std::strcmp(argv[at], "-o") == 0) {
        out = argv[at + 1];
        at += 2;
    }
    bool optionsEnded = false;
    if (at < argc && std::strcmp(argv[at], "--") == 0) {
        optionsEnded = true;
        ++at;
    }
    const int count = argc - at;
    bool usable = out != nullptr && out[0] != '\0' && count >= 2 && count <= kMaxInputs;
    for (int i = at; usable && i < argc; ++i) {
        // An unknown option is a usage error; after "--" a path may start with '-'.
        if (!optionsEnded && argv[i][0] == '-' && argv[i][1] != '\0') usable = false;
    }
    if (!usable) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const int status = merge(out, argv + at, count);
    inputs.close();
    if (!dumps::finishStandardOutput(kProgram, output)) return 1;
    return status;
}

}  // namespace d88merge
