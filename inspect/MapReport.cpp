#include "inspect/MapReport.h"

#include "cut/CutAccount.h"
#include "cut/CutTable.h"
#include "inspect/ProblemText.h"
#include "output/Json.h"

namespace inspect {

namespace {

// What a cell shows, by the first that applies: a status the dumping tool marked, a data size
// that disagrees with the size code, deleted data, single density; else a sound sector.
enum class Kind {
    kSound,
    kDeleted,
    kSingleDensity,
    kIdCrcError,
    kDataCrcError,
    kNoAddressMark,
    kNoDataMark,
    kUnknownStatus,
    kSizeMismatch,
};
constexpr int kKindCount = int(Kind::kSizeMismatch) + 1;

struct KindLook {
    const char* name;   // data-kind
    const char* label;  // the legend's words
    const char* fill;
    const char* letter;  // drawn in the cell, so that no kind is told by colour alone
    const char* ink;     // the letter's colour
};

// In the order of Kind.
constexpr KindLook kLooks[kKindCount] = {
    {"sound", "sound", "#5cb85c", "", "#000"},
    {"deleted", "deleted data", "#8e7cc3", "D", "#fff"},
    {"single-density", "single density (FM)", "#5bc0de", "F", "#000"},
    {"id-crc-error", "ID CRC error", "#f0ad4e", "I", "#000"},
    {"data-crc-error", "data CRC error", "#d9534f", "C", "#fff"},
    {"no-address-mark", "no address mark", "#7b3f00", "A", "#fff"},
    {"no-data-mark", "no data mark", "#333333", "M", "#fff"},
    {"unknown-status", "unknown status", "#aaaaaa", "?", "#000"},
    {"size-mismatch", "size mismatch", "#ffe066", "S", "#000"},
};

// The drawing's measures, in pixels.
constexpr int kMargin = 8;
constexpr int kTitleHeight = 22;
constexpr int kLabelWidth = 36;            // track numbers, right-aligned before the cells
constexpr int kRowWidth = 384;             // 16 cells of 24; more records share the row
constexpr int kCellsAtFullWidth = 16;
constexpr int kFileLabelWidth = 64;        // file names to the right of their first row
constexpr int kRowPitch = 16;
constexpr int kCellHeight = 13;
constexpr int kAbsentPitch = 6;            // an absent track is a thin empty row
constexpr int kAbsentHeight = 2;
constexpr int kDiskGap = 12;
constexpr int kMapWidth = kMargin + kLabelWidth + 4 + kRowWidth + kFileLabelWidth + kMargin;
constexpr int kLegendColumns = 3;
constexpr int kLegendColumnWidth = kMapWidth / kLegendColumns;
constexpr int kLegendPitch = 18;
constexpr int kLegendHeight =
    kMargin + (kKindCount + kLegendColumns - 1) / kLegendColumns * kLegendPitch + kMargin;
constexpr int kCellsLeft = kMargin + kLabelWidth + 4;

constexpr char kSvgNamespace[] = " xmlns=\"http://www.w3.org/2000/svg\"";

int diskHeight(int tableSize, int presentTracks) {
    return kTitleHeight + presentTracks * kRowPitch + (tableSize - presentTracks) * kAbsentPitch +
           kMargin;
}

// The kind that a problem of a record gives its cell; kSound for one that gives none.
template <typename Values>
Kind kindOf(const Values&) {
    return Kind::kSound;
}
Kind kindOf(const d88::problem::IdCrcError&) { return Kind::kIdCrcError; }
Kind kindOf(const d88::problem::DataCrcError&) { return Kind::kDataCrcError; }
Kind kindOf(const d88::problem::NoAddressMark&) { return Kind::kNoAddressMark; }
Kind kindOf(const d88::problem::NoDataMark&) { return Kind::kNoDataMark; }
Kind kindOf(const d88::problem::UnknownStatus&) { return Kind::kUnknownStatus; }
Kind kindOf(const d88::problem::SizeMismatch&) { return Kind::kSizeMismatch; }

// The kind of record `record` of `track`, whose problems are problems[0] to
// problems[count - 1].
Kind kindOf(const d88::DiskReport& disk, const d88::TrackReport& track, int record,
            const d88::Problem* problems, int count) {
    const d88::SectorDetails& s = disk.sectorsOf(track)[record];
    bool sizeMismatch = false;
    for (int i = 0; i < count; ++i) {
        const Kind kind =
            std::visit([](const auto& values) { return kindOf(values); }, problems[i].values);
        // A marked status shows before a size mismatch.
        if (kind == Kind::kSizeMismatch) {
            sizeMismatch = true;
        } else if (kind != Kind::kSound) {
            return kind;
        }
    }
    if (sizeMismatch) return Kind::kSizeMismatch;
    if (s.deletedMark() != 0 || d88::statusKind(s.status()) == d88::SectorStatus::kDeletedData) {
        return Kind::kDeleted;
    }
    if (s.density() == d88::kSingleDensity) return Kind::kSingleDensity;
    return Kind::kSound;
}

// ` name="value"`, written into the buffer in one piece: a map of 64 disks of many records
// has some seven million of them, and written piece by piece (the name's length counted,
// room sought four times) they made d88info --map on such a file (bench/budget.sh,
// interleaved-64) take 1.4 times as long.
template <std::size_t Size>
char* putAttribute(char* at, const char (&name)[Size], std::int64_t value) {
    *at++ = ' ';
    at = output::put::literal(at, name);
    *at++ = '=';
    *at++ = '"';
    at = output::put::decimal(at, value);
    *at++ = '"';
    return at;
}
template <std::size_t Size>
void attribute(output::Output& out, const char (&name)[Size], std::int64_t value) {
    static_assert(Size + 3 + output::put::kMaxDecimal <= output::Output::kMaxRoom, "an attribute fits the room");
    out.advance(putAttribute(out.room(Size + 3 + output::put::kMaxDecimal), name, value));
}

// A piece of a cell's text kept whole, at most Room bytes, and copied as Room bytes: a copy
// of a length known when compiling is a few moves, where one of the text's own length is a
// call. Room leaves that much slack at the end of the room the cell writes in.
template <std::size_t Room>
struct Piece {
    char text[Room] = {};
    std::size_t length = 0;

    // Makes the piece from what make(char*) writes, returning its end.
    template <typename Make>
    void make(Make make) {
        length = std::size_t(make(text) - text);
    }
    char* put(char* at) const {
        std::memcpy(at, text, Room);
        return at + length;
    }
};

// A piece made from a key, all that it is made from, and made afresh only when the key
// changed: the attributes that a cell shares with the cells before it (its row's, the
// record's fields but R).
template <std::size_t Room>
class KeptPiece {
public:
    template <typename Make>
    char* put(char* at, std::uint64_t key, Make make) {
        if (!held_ || key != key_) {
            piece_.make(make);
            key_ = key;
            held_ = true;
        }
        return piece_.put(at);
    }

private:
    bool held_ = false;
    std::uint64_t key_ = 0;
    Piece<Room> piece_;
};

// x, width and data-index of each cell of a row of `count` cells, the same for every row of
// as many on any disk: made again when a row's count differs from the row before it.
struct Columns {
    int count = -1;
    Piece<16> x[d88::kMaxTrackSectors];
    Piece<16> width[d88::kMaxTrackSectors];
    Piece<24> index[d88::kMaxTrackSectors];
};

// What the cells of a disk keep: each cell is written into one room, its numbers kept as text
// where they repeat. A kept piece holds the text of the values it was last made from and is
// made anew whenever they differ, so a cell reads the same as one written afresh. The map row
// of bench/budget.sh (interleaved-64) needs them (bench/README.md).
struct CellTexts {
    CellTexts(Columns& shared, bool withFields) : columns(shared), recordFields(withFields) {}

    Columns& columns;
    bool recordFields;          // data-c, -h, -n, -status, -size and -offset written
    int top = 0;                // this row's
    Piece<16> y;
    KeptPiece<96> row;          // height, fill, data-kind, data-track
    KeptPiece<32> cylinder;     // data-c, data-h
    KeptPiece<64> rest;         // data-n, data-status, data-size
};

// Text that comes from the image, as XML character data or attribute text: the name as the
// JSON report gives it (plain bytes as they are, every other byte as \xNN), with <, &, "
// and ' as character references.
void writeName(output::Output& out, const unsigned char* name, int length) {
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = name[i];
        switch (byte) {
            case '<': out.literal("&lt;"); break;
            case '&': out.literal("&amp;"); break;
            case '"': out.literal("&quot;"); break;
            case '\'': out.literal("&#39;"); break;
            case '>': out.literal("&gt;"); break;
            default:
                if (output::isPlainNameByte(byte)) {
                    out.put(char(byte));
                } else {
                    out.literal("\\x");
                    out.hex2(byte);
                }
        }
    }
}

// Where the cells of a row lie: record i of `count` spans [cellLeft(i), cellLeft(i + 1)).
int cellLeft(int i, int count) {
    const int shared = count > kCellsAtFullWidth ? count : kCellsAtFullWidth;
    return kCellsLeft + i * kRowWidth / shared;
}
int cellGap(int count) { return count > 3 * kCellsAtFullWidth ? 0 : 2; }

struct Rows {
    int top[d88::kTrackCount];     // y of each row of the table
    int report[d88::kTrackCount];  // index into DiskReport::tracks, -1 for an absent track
    bool marked[d88::kTrackCount];  // the track has a problem: its own, or one of the disk's
                                    // that names it
};

// Whether a problem of the disk names track `t`: an entry of the table, or one of two tracks
// that overlap.
template <typename Values>
bool namesTrack(const Values&, int) {
    return false;
}
bool namesTrack(const d88::problem::EntryInHeader& v, int t) { return v.track == t; }
bool namesTrack(const d88::problem::EntryPastDiskEnd& v, int t) { return v.track == t; }
bool namesTrack(const d88::problem::TracksOverlap& v, int t) { return v.track == t || v.next == t; }
bool namesTrack(const d88::Problem& problem, int t) {
    return std::visit([t](const auto& values) { return namesTrack(values, t); }, problem.values);
}

void markTrack(Rows& rows, int track) {
    if (track >= 0 && track < d88::kTrackCount) rows.marked[track] = true;
}

// Problems of the table that name tracks mark those tracks' labels too.
template <typename Values>
void markNamedTracks(Rows&, const Values&) {}
void markNamedTracks(Rows& rows, const d88::problem::EntryInHeader& v) { markTrack(rows, v.track); }
void markNamedTracks(Rows& rows, const d88::problem::EntryPastDiskEnd& v) {
    markTrack(rows, v.track);
}
void markNamedTracks(Rows& rows, const d88::problem::TracksOverlap& v) {
    markTrack(rows, v.track);
    markTrack(rows, v.next);
}

void markEntryProblems(const d88::DiskReport& disk, Rows& rows) {
    for (int i = 0; i < disk.problemCount; ++i) {
        std::visit([&rows](const auto& values) { markNamedTracks(rows, values); },
                   disk.problems[i].values);
    }
}

void layOut(const d88::DiskReport& disk, Rows& rows) {
    for (int t = 0; t < d88::kTrackCount; ++t) {
        rows.report[t] = -1;
        rows.marked[t] = false;
    }
    for (int i = 0; i < disk.trackCount; ++i) {
        const d88::TrackReport& track = disk.tracks[i];
        rows.report[track.track] = i;
        if (track.problemCount > 0) rows.marked[track.track] = true;
    }
    markEntryProblems(disk, rows);
    int y = kTitleHeight;
    for (int t = 0; t < disk.facts.trackTableSize; ++t) {
        rows.top[t] = y;
        y += rows.report[t] >= 0 ? kRowPitch : kAbsentPitch;
    }
}

void rowLabel(output::Output& out, const d88::DiskReport& disk, const Rows& rows, int t,
              RepeatedProblem& repeated) {
    const bool present = rows.report[t] >= 0;
    const int height = present ? kCellHeight : kAbsentHeight;
    out.literal("<text class=\"track-label");
    if (rows.marked[t]) out.literal(" problem");
    out.put('"');
    attribute(out, "x", kMargin + kLabelWidth);
    attribute(out, "y", rows.top[t] + (present ? height - 2 : height + 2));
    out.literal(" text-anchor=\"end\" font-size=\"");
    out.decimal(present ? 11 : 6);
    out.literal("\" fill=\"");
    out.text(rows.marked[t] ? "#c00" : "#555");
    out.literal("\">");
    if (rows.marked[t]) out.literal("! ");
    out.decimal(t);
    const d88::TrackReport* track = present ? &disk.tracks[rows.report[t]] : nullptr;
    const bool unlisted = track != nullptr && track->listingFull;
    if (rows.marked[t] || unlisted) {
        // The track's problems in d88info's words, for a pointer or a reader of the file: its
        // own, then those of the disk that name it; then the records left out of the listing.
        out.literal("<title>");
        int lines = 0;
        const auto line = [&out, &lines]() {
            if (lines++ > 0) out.put('\n');
        };
        const auto words = [](const d88::Problem& problem) {
            return [&problem](output::Output& to) {
                to.text(d88::problemCodeName(problem.code()));
                to.literal(": ");
                writeDetail(to, problem);
            };
        };
        const d88::Problem* problems = track != nullptr ? disk.problemsOf(*track) : nullptr;
        for (int i = 0; track != nullptr && i < track->problemCount; ++i) {
            line();
            repeated.write(out, problems[i], words(problems[i]));
        }
        for (int i = 0; i < disk.problemCount && rows.marked[t]; ++i) {
            if (!namesTrack(disk.problems[i], t)) continue;
            line();
            words(disk.problems[i])(out);
        }
        if (unlisted) {
            line();
            out.decimal(track->walk.records - track->recordsKept);
            out.literal(" records not listed");
        }
        out.literal("</title>");
    }
    out.literal("</text>");
}

// Makes the pieces that the cells of row `t`, of `count` records at `top`, take from their
// place.
void beginRow(CellTexts& kept, int count, int top) {
    kept.top = top;
    kept.y.make([top](char* at) { return putAttribute(at, "y", top); });
    Columns& columns = kept.columns;
    if (count == columns.count) return;
    columns.count = count;
    for (int i = 0; i < count && i < d88::kMaxTrackSectors; ++i) {
        const int left = cellLeft(i, count);
        const int width = cellLeft(i + 1, count) - left - cellGap(count);
        columns.x[i].make([left](char* at) { return putAttribute(at, "x", left); });
        columns.width[i].make(
            [width](char* at) { return putAttribute(at, "width", width > 0 ? width : 1); });
        columns.index[i].make([i](char* at) { return putAttribute(at, "data-index", i); });
    }
}

// The most that cell() writes: the pieces at their whole room, the numbers at their longest.
constexpr std::size_t kMaxCellText = 512;
static_assert(kMaxCellText <= output::Output::kMaxRoom, "a cell fits the room");

// Cell `i` of row `t`, whose pieces beginRow made.
void cell(output::Output& out, const d88::SectorDetails& s, int t, int i, Kind kind, CellTexts& kept) {
    const KindLook& look = kLooks[int(kind)];
    const d88::SectorId id = s.id();
    char* at = out.room(kMaxCellText);
    at = output::put::literal(at, "<rect class=\"sector\"");
    at = kept.columns.x[i].put(at);
    at = kept.y.put(at);
    at = kept.columns.width[i].put(at);
    const std::uint64_t rowKey = std::uint64_t(t) << 8 | std::uint64_t(kind);
    at = kept.row.put(at, rowKey, [&look, t](char* text) {
        text = putAttribute(text, "height", kCellHeight);
        text = output::put::literal(text, " fill=\"");
        std::memcpy(text, look.fill, std::strlen(look.fill));
        text += std::strlen(look.fill);
        text = output::put::literal(text, "\" data-kind=\"");
        std::memcpy(text, look.name, std::strlen(look.name));
        text += std::strlen(look.name);
        *text++ = '"';
        return putAttribute(text, "data-track", t);
    });
    at = kept.columns.index[i].put(at);
    if (kept.recordFields) {
        at = kept.cylinder.put(at, std::uint64_t(id.c) << 8 | id.h, [&id](char* text) {
            text = putAttribute(text, "data-c", id.c);
            return putAttribute(text, "data-h", id.h);
        });
    }
    at = putAttribute(at, "data-r", id.r);
    if (kept.recordFields) {
        const int status = s.status();
        const int dataSize = s.dataSize();
        const std::uint64_t restKey = std::uint64_t(std::uint32_t(dataSize)) << 16 |
                                      std::uint64_t(status & 0xFF) << 8 | id.n;
        at = kept.rest.put(at, restKey, [&id, status, dataSize](char* text) {
            text = putAttribute(text, "data-n", id.n);
            text = putAttribute(text, "data-status", status);
            return putAttribute(text, "data-size", dataSize);
        });
        at = putAttribute(at, "data-offset", s.dataOffset);
    }
    at = output::put::literal(at, " tabindex=\"-1\"/>");
    out.advance(at);
    const int count = kept.columns.count;
    const int left = cellLeft(i, count);
    const int width = cellLeft(i + 1, count) - left - cellGap(count);
    if (look.letter[0] != '\0' && width >= 7) {
        out.literal("<text");
        attribute(out, "x", left + width / 2);
        attribute(out, "y", kept.top + kCellHeight - 3);
        out.literal(" text-anchor=\"middle\" font-size=\"10\" pointer-events=\"none\" fill=\"");
        out.text(look.ink);
        out.literal("\">");
        out.text(look.letter);
        out.literal("</text>");
    }
}

// The records of a run, marked by track and position. A record beyond those the listing kept
// has no cell to outline.
using ReadMarks = bool[d88::kTrackCount][d88::kMaxTrackSectors];
ReadMarks readMarks;

void markRunRecords(const d88::DiskReport& disk, const Rows& rows, const NamedRuns& runs,
                    const NamedRun& run) {
    for (int i = run.first; i < run.first + run.count; ++i) {
        const NamedRecord& record = runs.records[i];
        if (record.track < 0 || record.track >= d88::kTrackCount) continue;
        const int report = rows.report[record.track];
        if (report < 0 || record.position >= disk.tracks[report].recordsKept) continue;
        readMarks[record.track][record.position] = true;
    }
}

// A name from the disk as XML text: UTF-8 as it is, markup characters and control bytes as
// character references.
void writeXmlText(output::Output& out, const char* text) {
    for (; *text != '\0'; ++text) {
        const unsigned char byte = static_cast<unsigned char>(*text);
        switch (byte) {
            case '<': out.literal("&lt;"); break;
            case '&': out.literal("&amp;"); break;
            case '"': out.literal("&quot;"); break;
            case '\'': out.literal("&#39;"); break;
            case '>': out.literal("&gt;"); break;
            default:
                if (output::isControlByte(byte)) {
                    out.literal("&#xFFFD;");
                } else {
                    out.put(char(byte));
                }
        }
    }
}

// The colour a system area's outline is drawn in, by its role.
const char* systemColour(fs::SectorRole role) {
    switch (role) {
        case fs::SectorRole::kBoot: return "#1f77b4";
        case fs::SectorRole::kId: return "#9467bd";
        case fs::SectorRole::kTable: return "#ff7f0e";
        case fs::SectorRole::kDirectory: return "#17becf";
        default: return "#7f7f7f";
    }
}

void fileOutlines(output::Output& out, const d88::DiskReport& disk, const Rows& rows,
                  const NamedRuns& runs) {
    for (int r = 0; r < runs.runCount; ++r) {
        const NamedRun& run = runs.runs[r];
        for (auto& track : readMarks) {
            for (bool& m : track) m = false;
        }
        markRunRecords(disk, rows, runs, run);
        if (run.layer == RunLayer::kSystem) {
            out.literal("<g class=\"system-area\" data-role=\"");
            out.text(fs::sectorRoleName(run.role));
            out.literal("\" fill=\"none\" stroke=\"");
            out.text(systemColour(run.role));
            out.literal("\" stroke-width=\"2\" stroke-dasharray=\"4 2\">");
        } else {
            out.literal("<g class=\"file\" data-file=\"");
            writeXmlText(out, run.name);
            out.put('"');
            if (run.damaged) out.literal(" data-damaged=\"true\"");
            out.literal(" fill=\"none\" stroke=\"#000\" stroke-width=\"2\">");
        }
        for (int t = 0; t < disk.facts.trackTableSize; ++t) {
            if (rows.report[t] < 0) continue;
            const int count = disk.tracks[rows.report[t]].recordsKept;
            for (int i = 0; i < count;) {
                if (!readMarks[t][i]) {
                    ++i;
                    continue;
                }
                int last = i;
                while (last + 1 < count && readMarks[t][last + 1]) ++last;
                out.literal("<rect class=\"file-outline\"");
                attribute(out, "x", cellLeft(i, count) - 1);
                attribute(out, "y", rows.top[t] - 1);
                attribute(out, "width",
                          cellLeft(last + 1, count) - cellLeft(i, count) - cellGap(count) + 2);
                attribute(out, "height", kCellHeight + 2);
                out.literal("/>");
                i = last + 1;
            }
        }
        out.literal("</g>");
        if (run.layer == RunLayer::kFile && run.labelTrack >= 0 &&
            run.labelTrack < disk.facts.trackTableSize) {
            out.literal("<text class=\"file-name\"");
            attribute(out, "x", kCellsLeft + kRowWidth + 6);
            attribute(out, "y", rows.top[run.labelTrack] + kCellHeight - 2);
            out.literal(" font-size=\"11\" fill=\"#000\">");
            writeXmlText(out, run.name);
            out.literal("</text>");
        }
    }
}

void openSvg(output::Output& out, const char* className, int top, int width, int height,
             bool standalone) {
    out.literal("<svg");
    if (standalone) out.literal(kSvgNamespace);
    out.literal(" class=\"");
    out.text(className);
    out.put('"');
    if (!standalone) attribute(out, "y", top);
    attribute(out, "width", width);
    attribute(out, "height", height);
    out.literal(" viewBox=\"0 0 ");
    out.decimal(width);
    out.put(' ');
    out.decimal(height);
    out.literal("\" font-family=\"sans-serif\"");
}

}  // namespace

void MapReport::drawDisk(output::Output& out, const d88::DiskReport& disk,
                         const NamedRuns* runs, int top, bool standalone, RecordFields fields) {
    static Rows rows;
    layOut(disk, rows);
    const int tableSize = disk.facts.trackTableSize;
    openSvg(out, "disk-map", top, kMapWidth, diskHeight(tableSize, disk.trackCount), standalone);
    attribute(out, "data-disk", disk.index);
    out.literal(" role=\"group\"><text class=\"disk-title\"");
    attribute(out, "x", kMargin);
    attribute(out, "y", 15);
    out.literal(" font-size=\"13\" fill=\"#000\">disk ");
    out.decimal(disk.index);
    out.literal(" \"");
    writeName(out, disk.facts.name, disk.facts.nameLength);
    out.literal("\"</text>");
    // Some 20 KB, kept out of the stack, which is small in the page's module.
    static Columns columns;
    CellTexts kept{columns, fields == RecordFields::kAll};
    RepeatedProblem repeated;
    for (int t = 0; t < tableSize; ++t) {
        out.literal("<g class=\"track");
        if (rows.report[t] < 0) out.literal(" absent");
        out.put('"');
        attribute(out, "data-track", t);
        out.put('>');
        rowLabel(out, disk, rows, t, repeated);
        if (rows.report[t] < 0) {
            out.literal("<rect class=\"absent-row\"");
            attribute(out, "x", kCellsLeft);
            attribute(out, "y", rows.top[t]);
            attribute(out, "width", kRowWidth);
            attribute(out, "height", kAbsentHeight);
            out.literal(" fill=\"#ddd\"/>");
        } else {
            const d88::TrackReport& track = disk.tracks[rows.report[t]];
            const d88::SectorDetails* sectors = disk.sectorsOf(track);
            // The track's own problems come first, then its sectors' in record order: each
            // record's are found by going on from the last record's, not by a search of all.
            const d88::Problem* problems = disk.problemsOf(track);
            int next = 0;
            beginRow(kept, track.recordsKept, rows.top[t]);
            for (int i = 0; i < track.recordsKept; ++i) {
                while (next < track.problemCount && problems[next].record < i) ++next;
                int count = 0;
                while (next + count < track.problemCount && problems[next + count].record == i) {
                    ++count;
                }
                cell(out, sectors[i], t, i, kindOf(disk, track, i, problems + next, count), kept);
            }
        }
        out.literal("</g>\n");
    }
    if (runs != nullptr) fileOutlines(out, disk, rows, *runs);
    out.literal("</svg>\n");
}

void MapReport::drawLegend(output::Output& out, int top, bool standalone) {
    openSvg(out, "legend", top, kMapWidth, kLegendHeight, standalone);
    out.put('>');
    for (int k = 0; k < kKindCount; ++k) {
        const KindLook& look = kLooks[k];
        const int left = kMargin + k % kLegendColumns * kLegendColumnWidth;
        const int y = kMargin + k / kLegendColumns * kLegendPitch;
        out.literal("<g class=\"legend-item\" data-kind=\"");
        out.text(look.name);
        out.literal("\"><rect class=\"swatch\"");
        attribute(out, "x", left);
        attribute(out, "y", y);
        attribute(out, "width", 22);
        attribute(out, "height", kCellHeight);
        out.literal(" fill=\"");
        out.text(look.fill);
        out.literal("\"/><text");
        attribute(out, "x", left + 11);
        attribute(out, "y", y + kCellHeight - 3);
        out.literal(" text-anchor=\"middle\" font-size=\"10\" fill=\"");
        out.text(look.ink);
        out.literal("\">");
        out.text(look.letter);
        out.literal("</text><text class=\"legend-label\"");
        attribute(out, "x", left + 28);
        attribute(out, "y", y + kCellHeight - 2);
        out.literal(" font-size=\"11\" fill=\"#000\">");
        out.text(look.label);
        out.literal("</text></g>");
    }
    out.literal("</svg>\n");
}

namespace {
// The cut's accounts as runs, for the callers that hand the map those.
NamedRuns cutRuns;
}  // namespace

void MapReport::writeDisk(output::Output& out, const d88::DiskReport& disk,
                          const cut::CutAccounts* cut, RecordFields fields) {
    if (cut != nullptr) runsOfCut(*cut, cutRuns);
    drawDisk(out, disk, cut != nullptr ? &cutRuns : nullptr, 0, true, fields);
}

void MapReport::writeDisk(output::Output& out, const d88::DiskReport& disk,
                          const NamedRuns* runs, RecordFields fields) {
    drawDisk(out, disk, runs, 0, true, fields);
}

void MapReport::writeRecordTable(output::Output& out, const d88::DiskReport& disk) {
    static Rows rows;
    layOut(disk, rows);
    output::JsonWriter json(out);
    json.beginArray();
    for (int t = 0; t < disk.facts.trackTableSize; ++t) {
        json.beginArray();
        if (rows.report[t] >= 0) {
            const d88::TrackReport& track = disk.tracks[rows.report[t]];
            const d88::SectorDetails* sectors = disk.sectorsOf(track);
            for (int i = 0; i < track.recordsKept; ++i) {
                const d88::SectorDetails& s = sectors[i];
                const d88::SectorId id = s.id();
                const std::int64_t fields[] = {id.c, id.h, id.r, id.n, s.status(), s.dataSize(),
                                               s.dataOffset};
                for (const std::int64_t field : fields) json.number(field);
            }
        }
        json.endArray();
    }
    json.endArray();
    out.put('\n');
}

void MapReport::writeLegend(output::Output& out) { drawLegend(out, 0, true); }

void MapReport::file(const d88::FileReport& file,
                     const d88::DiskOutline (&outlines)[d88::kMaxDisks]) {
    // The root's height: the legend and every disk, each drawn as tall as its table and
    // present tracks make it.
    int height = kLegendHeight;
    for (int k = 0; k < file.diskCount; ++k) {
        const d88::DiskOutline& outline = outlines[k];
        if (outline.readable) {
            height += kDiskGap + diskHeight(outline.trackTableSize, outline.presentTracks);
        }
    }
    out_.literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    openSvg(out_, "d88-map", 0, kMapWidth, height, true);
    out_.literal(">\n");
    drawLegend(out_, 0, false);
    nextTop_ = kLegendHeight + kDiskGap;
}

void MapReport::disk(const d88::DiskReport& disk) {
    const NamedRuns* runs = nullptr;
    if (source_ != nullptr) {
        runs = source_->runsOf(disk);
    } else if (disk.index == 0 && cut_ != nullptr) {
        runsOfCut(*cut_, cutRuns);
        runs = &cutRuns;
    }
    drawDisk(out_, disk, runs, nextTop_, false, RecordFields::kAll);
    nextTop_ += kDiskGap + diskHeight(disk.facts.trackTableSize, disk.trackCount);
}

void MapReport::end() {
    out_.literal("</svg>\n");
    out_.flush();
}

}  // namespace inspect
