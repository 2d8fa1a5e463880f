#include "merge/Merge.h"

#include <cstdint>
#include <cstring>

#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/SectorMatch.h"
#include "dumps/ImageSet.h"
#include "output/Json.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace merge {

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

d88::D88Writer writer;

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
};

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

// What the merge says: a line a note and a summary, or all of it as one JSON document.
class Notes {
public:
    enum class Form { kText, kJson };
    Notes(output::Output& out, Form form) : out_(out), json_(out), form_(form) {}

    Totals totals;

    void begin() {
        if (form_ != Form::kJson) return;
        json_.beginObject();
        json_.key("sectors");
        json_.beginArray();
    }
    void note(const Place& at, Note note, const Choice& choice, int status);
    void summary(const char* out);
    // Drops what the merge has said: it wrote nothing.
    void drop() { out_.discard(); }

private:
    void choiceText(const Choice& choice);

    output::Output& out_;
    output::JsonWriter json_;
    Form form_;
};

// "input I's data, which A of P agree on": whose copy a sector with a choice to make took.
void Notes::choiceText(const Choice& choice) {
    out_.literal("input ");
    out_.decimal(choice.source + 1);
    out_.literal("'s data, which ");
    out_.decimal(choice.agreeing);
    out_.literal(" of ");
    out_.decimal(choice.pool);
    out_.literal(" agree on");
}

void Notes::note(const Place& at, Note note, const Choice& choice, int status) {
    const d88::SectorId& id = slots[at.slot].id;
    const int occurrence =
        d88::occurrenceOf(at.slot, [](int i) { return slots[i].id; });
    const int input = choice.source + 1;
    if (form_ == Form::kJson) {
        json_.beginObject();
        json_.member("disk", at.disk);
        json_.member("track", at.track);
        dumps::writeIdJson(json_, id);
        json_.member("occurrence", occurrence);
        json_.plainMember("code", noteCode(note));
        json_.member("input", input);
        json_.member("agreeing", choice.agreeing);
        json_.member("copies", choice.pool);
        json_.member("status", status);
        json_.endObject();
        return;
    }
    out_.literal("disk ");
    out_.decimal(at.disk);
    out_.literal(" track ");
    out_.decimal(at.track);
    out_.literal(" sector ");
    dumps::writeIdText(out_, id);
    if (occurrence > 1) {
        out_.put('#');
        out_.decimal(occurrence);
    }
    out_.put(' ');
    out_.text(noteCode(note));
    out_.literal(": ");
    switch (note) {
        case Note::kTaken:
            out_.literal("from input ");
            out_.decimal(input);
            break;
        case Note::kConflict:
            out_.literal("sound copies differ; ");
            choiceText(choice);
            break;
        case Note::kStillBad:
            out_.literal("no sound copy; ");
            choiceText(choice);
            out_.literal(", status 0x");
            out_.hex2(unsigned(status));
            break;
    }
    out_.put('\n');
}

void Notes::summary(const char* out) {
    if (form_ == Form::kJson) {
        json_.endArray();
        json_.member("merged", totals.merged);
        json_.member("repaired", totals.repaired);
        json_.member("conflicts", totals.conflicts);
        json_.member("stillBad", totals.stillBad);
        json_.stringMember("output", out);
        json_.key("inputs");
        json_.beginArray();
        for (int i = 0; i < inputs.count(); ++i) json_.string(inputs.path(i));
        json_.endArray();
        json_.endObject();
        out_.put('\n');
        return;
    }
    out_.literal("merged ");
    out_.decimal(totals.merged);
    out_.literal(" sectors: ");
    out_.decimal(totals.repaired);
    out_.literal(" repaired, ");
    out_.decimal(totals.conflicts);
    out_.literal(" conflicts, ");
    out_.decimal(totals.stillBad);
    out_.literal(" still bad\n");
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
                output::reportProblemf(kProgram, output::Failure::kMergedTrackTooLarge,
                                       inputs.path(0),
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
        output::reportProblemf(kProgram, output::Failure::kNotSameDisk, inputs.path(i),
                              "not a dump of the same disk as %s: %lld of its %lld sectors found",
                              inputs.path(0), static_cast<long long>(found[i]),
                              static_cast<long long>(total));
        same = false;
    }
    return same;
}

// Writes disk `disk` of the merge; false after an error, which is reported.
bool mergeDisk(Notes& notes, int disk) {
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
            ++notes.totals.merged;
            if (choice.source != 0) {
                notes.note({disk, track, s}, Note::kTaken, choice, record.status());
            }
            if (choice.conflict) {
                ++notes.totals.conflicts;
                notes.note({disk, track, s}, Note::kConflict, choice, record.status());
            } else if (!choice.sound) {
                ++notes.totals.stillBad;
                notes.note({disk, track, s}, Note::kStillBad, choice, record.status());
            } else if (choice.source != 0) {
                ++notes.totals.repaired;
            }
        }
    }
    writer.endDisk();
    return inputs.noReadError();
}

// Merges the inputs `inputs` has opened into the image `out`: a file of that name, or `sink`
// where one is given, which `out` then names in what is said. Returns the exit status.
int mergeOpened(Notes& notes, const char* out, d88::ByteSink* sink) {
    if (inputs.image(0).diskCount() == 0) {
        output::reportProblem(kProgram, output::Failure::kNoDiskImage, inputs.path(0),
                              "no disk image found");
        return 1;
    }
    if (!sameDisk()) return 1;

    if (sink != nullptr) {
        writer.begin(*sink);
    } else {
        d88::FileIdentity identities[kMaxInputs];
        if (!inputs.identities(identities)) return 1;
        if (const int error = writer.begin(out, identities, inputs.count())) {
            output::reportNotWritten(kProgram, out, error, output::ImageNaming::kAnImage);
            return 1;
        }
    }
    notes.begin();
    for (int disk = 0; disk < inputs.image(0).diskCount(); ++disk) {
        if (!mergeDisk(notes, disk)) {
            writer.abandon();
            notes.drop();
            return 1;
        }
    }
    if (const int error = writer.finish()) {
        notes.drop();
        output::reportNotWritten(kProgram, out, error, output::ImageNaming::kAnImage,
                                 writer.left());
        return 1;
    }
    notes.summary(out);
    return notes.totals.conflicts == 0 && notes.totals.stillBad == 0 ? 0 : 2;
}

}  // namespace

int run(int argc, char** argv, output::Output& said) {
    Notes::Form form = Notes::Form::kText;
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--json") == 0) {
        form = Notes::Form::kJson;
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
    Notes notes(said, form);
    const int status = inputs.open(argv + at, count) ? mergeOpened(notes, out, nullptr) : 1;
    inputs.close();
    return status;
}

int mergeJson(d88::ByteSource* const* sources, const char* const* names, int count,
              d88::ByteSink& sink, const char* outName, output::Output& said) {
    if (count < 2 || count > kMaxInputs) return 1;
    Notes notes(said, Notes::Form::kJson);
    const int status = inputs.open(sources, names, count) ? mergeOpened(notes, outName, &sink) : 1;
    inputs.close();
    return status;
}

}  // namespace merge
