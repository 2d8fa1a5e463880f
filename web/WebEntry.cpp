// The browser page's entry points: d88info's reports, the disk map, varnop's cut, and
// d88diff, d88merge and d88split, called on the images the page has placed in the in-memory
// file system. The page moves bytes in and
// out; everything the programs say arrives on standard output and standard error as it would
// on a terminal.
//
// The image lies in kImageFolder, the cut writes into kCutFolder, its own folder, so that a
// file of the image's name never takes a cut file's place.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cut/CutAccount.h"
#include "cut/CutTable.h"
#include "d88/Analysis.h"
#include "d88/ImageFile.h"
#include "d88/RunReader.h"
#include "d88/SectorSearch.h"
#include "diff/Diff.h"
#include "driver/Varnop.h"
#include "inspect/JsonReport.h"
#include "inspect/MapReport.h"
#include "inspect/Report.h"
#include "merge/Merge.h"
#include "merge/Take.h"
#include "output/Output.h"
#include "split/Split.h"

int programMain(int argc, char** argv);  // d88info's

namespace {

constexpr char kImageFolder[] = "/image";
constexpr char kCutFolder[] = "/cut";

// What the page tells apart: a first header that is most likely not a D88 disk header at all.
constexpr int kHeaderLooksWrong = 1;

d88::D88Image image;
d88::RunReader runReader(image);
inspect::Analysis analysis;
d88::FileReport& fileReport = analysis.fileReport;
d88::DiskReport& diskReport = analysis.diskReport;
output::StandardOutput standardOutput;
cut::CutAccounts cutAccounts;
unsigned char cutBuffer[cut::kCutBufferSize];

// Opens `name` in the image folder with disk `k` analyzed; false when there is no such disk.
bool analyze(const char* name, int k) {
    if (chdir(kImageFolder) != 0 || !image.open(name)) return false;
    d88::analyzeFile(image, fileReport);
    return k >= 0 && k < fileReport.diskCount && d88::analyzeDisk(image, k, diskReport);
}

// The accounts of the cut of disk `k` of the open image, as varnop would cut it.
void accountCutOf(int k) {
    image.selectDisk(k);
    cut::accountCut(runReader, cutBuffer, cutAccounts);
}

void field(const char* name, std::int64_t value) {
    standardOutput.put('"');
    standardOutput.text(name);
    standardOutput.literal("\":");
    standardOutput.decimal(value);
}

// {"name":"DRIVER","track":4,"asked":8192,"held":8192,"marked":0,"filler":-1,
//  "stop":"complete","stoppedAt":-1,
//  "sectors":[{"track":4,"position":0,"c":2,"h":0,"r":1,"n":1,"status":0},...]}: the file's
// bytes asked and held (after the skip), the sectors varnop would warn of, the one value of
// every byte held (cut::fillerByte; -1 for none), why and on which track the run stopped
// (-1 when complete), and every sector the run took bytes from.
void writeFileAccount(const cut::CutEntry& entry, const d88::RunAccount& account,
                      int filler) {
    int marked = 0;
    cut::forEachMarkedSector(entry, account,
                                [&marked](const d88::RunSector&, const char*) { ++marked; });
    standardOutput.literal("{\"name\":\"");
    standardOutput.text(entry.name);
    standardOutput.literal("\",");
    field("track", entry.track);
    standardOutput.put(',');
    field("asked", entry.length);
    standardOutput.put(',');
    field("held", cut::heldBytes(entry, account));
    standardOutput.put(',');
    field("marked", marked);
    standardOutput.put(',');
    field("filler", filler);
    standardOutput.literal(",\"stop\":\"");
    standardOutput.text(d88::runStopName(account.stop));
    standardOutput.literal("\",");
    field("stoppedAt", account.stoppedAt.track);
    standardOutput.literal(",\"sectors\":[");
    for (int i = 0; i < account.sectorsListed(); ++i) {
        const d88::RunSector& sector = account.sectors[i];
        standardOutput.text(i == 0 ? "{" : ",{");
        field("track", sector.track);
        standardOutput.put(',');
        field("position", sector.position);
        standardOutput.put(',');
        field("c", sector.id.c);
        standardOutput.put(',');
        field("h", sector.id.h);
        standardOutput.put(',');
        field("r", sector.id.r);
        standardOutput.put(',');
        field("n", sector.id.n);
        standardOutput.put(',');
        field("status", sector.status);
        standardOutput.put('}');
    }
    standardOutput.literal("]}");
}

// The hits of a search as the members of a JSON array, the first `room` of them; the rest
// are only counted.
class JsonHits : public d88::SearchHits {
public:
    JsonHits(output::Output& out, int room) : out_(out), room_(room) {}
    void found(const d88::SearchHit& hit) override {
        if (listed_ == room_) return;
        if (listed_++ > 0) out_.put(',');
        out_.literal("{\"disk\":");
        out_.decimal(hit.disk);
        out_.literal(",\"track\":");
        out_.decimal(hit.track);
        out_.literal(",\"c\":");
        out_.decimal(hit.id.c);
        out_.literal(",\"h\":");
        out_.decimal(hit.id.h);
        out_.literal(",\"r\":");
        out_.decimal(hit.id.r);
        out_.literal(",\"n\":");
        out_.decimal(hit.id.n);
        out_.literal(",\"record\":");
        out_.decimal(hit.record);
        out_.literal(",\"offset\":");
        out_.decimal(hit.fileOffset);
        out_.literal(",\"dataOffset\":");
        out_.decimal(hit.sectorOffset);
        out_.literal(",\"sectors\":");
        out_.decimal(hit.sectors);
        out_.put('}');
    }

private:
    output::Output& out_;
    int room_;
    int listed_ = 0;
};

// Why a search could not be made, as the page tells it.
const char* patternErrorName(d88::PatternError error) {
    switch (error) {
        case d88::PatternError::kEmpty: return "empty";
        case d88::PatternError::kTooLong: return "too-long";
        case d88::PatternError::kNotHex: return "not-hex";
        case d88::PatternError::kNone: break;
    }
    return "";
}

d88::SectorSearch search;
d88::SearchPattern pattern;

}  // namespace

extern "C" {

// d88info [--json] -- NAME, run in the image folder; its exit status.
EMSCRIPTEN_KEEPALIVE int varnopReport(const char* name, int json) {
    if (chdir(kImageFolder) != 0) return 1;
    char program[] = "d88info";
    char jsonOption[] = "--json";
    char endOfOptions[] = "--";
    char* argv[] = {program, jsonOption, endOfOptions, const_cast<char*>(name), nullptr};
    if (json) return programMain(4, argv);
    argv[1] = endOfOptions;
    argv[2] = const_cast<char*>(name);
    argv[3] = nullptr;
    return programMain(3, argv);
}

// d88info's JSON report of the image without its sectors, each track with its record count
// and all its problems: what the page shows before a map is drawn, at a fraction of the cost
// of the whole report on a file of many disks. Nothing on standard output when the image
// cannot be opened or holds no disk (varnopReport says why); 1 then.
EMSCRIPTEN_KEEPALIVE int varnopSummary(const char* name) {
    if (chdir(kImageFolder) != 0 || !image.open(name) || image.diskCount() == 0) {
        image.close();
        return 1;
    }
    inspect::JsonReport report(standardOutput, name, inspect::JsonReport::Listing::kTrackSummary);
    const inspect::ReportOutcome shown = inspect::showImage(image, analysis, report, [](int) {});
    image.close();
    if (shown.readError != 0) {
        standardOutput.discard();
        return 1;
    }
    standardOutput.flush();
    return 0;
}

// The map of disk `k` alone, one SVG document on standard standardOutput, its cells carrying their
// place and R only (varnopRecords gives the rest of their fields), with the runs of that
// disk's own cut outlined, whichever disk the page cuts; 1 when there is none.
EMSCRIPTEN_KEEPALIVE int varnopMap(const char* name, int k) {
    const bool shown = analyze(name, k);
    if (shown) {
        accountCutOf(k);
        inspect::MapReport::writeDisk(standardOutput, diskReport, &cutAccounts,
                                      inspect::MapReport::RecordFields::kPlaceAndR);
    }
    image.close();
    standardOutput.flush();
    return shown ? 0 : 1;
}

// The fields of the records of disk `k` that its map (varnopMap) leaves out of the cells, as
// MapReport::writeRecordTable gives them; 1 when there is no such disk.
EMSCRIPTEN_KEEPALIVE int varnopRecords(const char* name, int k) {
    const bool shown = analyze(name, k);
    if (shown) inspect::MapReport::writeRecordTable(standardOutput, diskReport);
    image.close();
    standardOutput.flush();
    return shown ? 0 : 1;
}

// The map's legend, one SVG document on standard standardOutput.
EMSCRIPTEN_KEEPALIVE int varnopLegend() {
    inspect::MapReport::writeLegend(standardOutput);
    standardOutput.flush();
    return 0;
}

// The data bytes of the record at `position` in `track` of disk `k`, as stored, on standard
// output: at most what lies before the disk's and the file's end. 1 when there is no such
// record.
EMSCRIPTEN_KEEPALIVE int varnopSector(const char* name, int k, int track, int position) {
    static d88::SectorDetails records[d88::kMaxTrackSectors];
    static unsigned char data[0x10000];
    int status = 1;
    if (analyze(name, k)) {
        d88::TrackWalk walk;
        const int count = image.walkTrackRecords(track, records, d88::kMaxTrackSectors, walk);
        if (position >= 0 && position < count) {
            const d88::SectorDetails& s = records[position];
            const d88::DiskFacts& facts = image.diskFacts();
            std::int64_t length = s.dataSize();
            const std::int64_t diskEnd = std::int64_t(facts.offset) + facts.size;
            if (s.dataOffset + length > diskEnd) length = diskEnd - s.dataOffset;
            std::FILE* file = std::fopen(name, "rb");
            if (file != nullptr && length > 0 && d88::seekImageFile(file, s.dataOffset)) {
                const std::size_t got = std::fread(data, 1, std::size_t(length), file);
                std::fwrite(data, 1, got, stdout);
                std::fflush(stdout);
            }
            if (file != nullptr) std::fclose(file);
            status = 0;
        }
    }
    image.close();
    return status;
}

// 0 for a file that may be a D88 image, also one with faults; kHeaderLooksWrong when its
// first header looks like no D88 disk header (d88::HeaderLook::kNotDiskHeader: random bytes,
// a compressed file). A file without a whole header is left to d88info.
EMSCRIPTEN_KEEPALIVE int varnopCheckHeader(const char* name) {
    int verdict = 0;
    d88::DiskHeader header;
    if (chdir(kImageFolder) == 0 && image.open(name) &&
        image.readFileBytes(0, header.bytes, d88::kDiskHeaderSize) == d88::kDiskHeaderSize &&
        d88::lookOfHeader(header, image.fileSize()) == d88::HeaderLook::kNotDiskHeader) {
        verdict = kHeaderLooksWrong;
    }
    image.close();
    return verdict;
}

// Searches the sector data of every disk that d88info shows for the bytes that `hex` writes
// in hexadecimal digits (as d88info --find-hex), and prints one JSON object:
//   {"hits": [{"disk", "track", "c", "h", "r", "n", "record", "offset", "dataOffset",
//              "sectors"}, ...], "total": N}
// with the first `room` hits in d88info's order; "error": "read" added when a read failed
// (the hits before it stay), or {"error": "empty" | "too-long" | "not-hex" | "open"} alone
// when no search could be made. 0 when something was found, 3 when nothing was, 1 on an
// error.
EMSCRIPTEN_KEEPALIVE int varnopFind(const char* name, const char* hex, int room) {
    const d88::PatternError error = d88::patternFromHex(hex, pattern);
    const char* failure = patternErrorName(error);
    if (error == d88::PatternError::kNone && (chdir(kImageFolder) != 0 || !image.open(name))) {
        failure = "open";
    }
    if (*failure != '\0') {
        standardOutput.literal("{\"error\":\"");
        standardOutput.text(failure);
        standardOutput.literal("\"}");
        standardOutput.flush();
        return 1;
    }
    d88::analyzeFile(image, fileReport);
    standardOutput.literal("{\"hits\":[");
    JsonHits hits(standardOutput, room < 0 ? 0 : room);
    std::int64_t total = 0;
    bool readFailed = image.readError() != 0;
    for (int k = 0; k < fileReport.diskCount && !readFailed; ++k) {
        const d88::DiskSearch searched = search.searchDisk(image, k, pattern, hits);
        total += searched.hits;
        readFailed = searched.readError != 0;
    }
    image.close();
    standardOutput.literal("],\"total\":");
    standardOutput.decimal(total);
    if (readFailed) standardOutput.literal(",\"error\":\"read\"");
    standardOutput.put('}');
    standardOutput.flush();
    if (readFailed) return 1;
    return total > 0 ? 0 : 3;
}

// varnop's cut of disk `k` of the image, run in the cut folder, with the lines varnop prints
// for disk 0; its exit status.
EMSCRIPTEN_KEEPALIVE int varnopCutDisk(const char* name, int k) {
    static char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", kImageFolder, name) >= int(sizeof path)) return 1;
    if (chdir(kCutFolder) != 0) return 1;
    const int status = driver::cutDisk(path, k);
    std::fflush(stdout);
    return status;
}

// varnop on the image, run in the cut folder; its exit status.
EMSCRIPTEN_KEEPALIVE int varnopCut(const char* name) { return varnopCutDisk(name, 0); }

// What the cut of disk `k` gives, file by file in the cut table's order, as one JSON object
// on standard output: {"disk":K,"files":[...]} (see writeFileAccount); no file is written.
// A disk that the image does not hold: no files, and 1.
EMSCRIPTEN_KEEPALIVE int varnopCutAccount(const char* name, int k) {
    const bool there = chdir(kImageFolder) == 0 && image.open(name) && k >= 0 &&
                       k < image.diskCount();
    standardOutput.literal("{\"disk\":");
    standardOutput.decimal(k);
    standardOutput.literal(",\"files\":[");
    if (there) {
        accountCutOf(k);
        for (int i = 0; i < cut::kCutEntryCount; ++i) {
            if (i > 0) standardOutput.put(',');
            writeFileAccount(cut::cutTable[i], cutAccounts.rows[i], cutAccounts.filler[i]);
        }
    }
    standardOutput.literal("]}\n");
    image.close();
    standardOutput.flush();
    return there ? 0 : 1;
}

// d88diff --json -- A B, run in the image folder: one JSON document on standard standardOutput, its
// messages on standard error; its exit status (0 the same content, 1 they differ, 2 trouble).
EMSCRIPTEN_KEEPALIVE int varnopDiff(const char* a, const char* b) {
    if (chdir(kImageFolder) != 0) return 2;
    char program[] = "d88diff";
    char jsonOption[] = "--json";
    char endOfOptions[] = "--";
    char* argv[] = {program, jsonOption, endOfOptions, const_cast<char*>(a), const_cast<char*>(b),
                    nullptr};
    const int status = diff::run(5, argv, standardOutput);
    standardOutput.flush();
    std::fflush(stdout);
    return status;
}

// d88merge --json [--take TAKE]... -o OUT -- IN1 IN2 [IN...], run in the image folder:
// `inputs` are the names of two to sixteen images there, each ended by a newline, `takes` the
// user's choices, DISK:TRACK:C,H,R,N[#M]=INPUT each ended by a newline (none: empty). Writes
// OUT there, beside them, and prints its JSON document on standard output, its messages on
// standard error; its exit status (0 merged, every sector sound; 2 merged with sectors still
// bad or in conflict; 1 nothing written).
EMSCRIPTEN_KEEPALIVE int varnopMerge(const char* out, const char* inputs, const char* takes) {
    static char names[4096 * merge::kMaxInputs];
    static char chosen[64 * merge::kMaxTakes];
    if (chdir(kImageFolder) != 0) return 1;
    if (std::snprintf(names, sizeof names, "%s", inputs) >= int(sizeof names)) return 1;
    if (std::snprintf(chosen, sizeof chosen, "%s", takes) >= int(sizeof chosen)) return 1;
    char program[] = "d88merge";
    char jsonOption[] = "--json";
    char takeOption[] = "--take";
    char outOption[] = "-o";
    char endOfOptions[] = "--";
    static char* argv[2 + 2 * merge::kMaxTakes + 3 + merge::kMaxInputs + 2];
    int argc = 0;
    argv[argc++] = program;
    argv[argc++] = jsonOption;
    // Each text ends at its newline; a list of more than sixteen names leaves one over, which
    // the merge refuses as a usage error.
    const auto each = [](char* list, int most, auto&& use) {
        for (char* text = list; *text != '\0' && most-- > 0;) {
            char* end = std::strchr(text, '\n');
            if (end == nullptr) end = text + std::strlen(text);
            const bool last = *end == '\0';
            *end = '\0';
            use(text);
            if (last) break;
            text = end + 1;
        }
    };
    each(chosen, merge::kMaxTakes, [&](char* take) {
        argv[argc++] = takeOption;
        argv[argc++] = take;
    });
    argv[argc++] = outOption;
    argv[argc++] = const_cast<char*>(out);
    argv[argc++] = endOfOptions;
    each(names, merge::kMaxInputs + 1, [&](char* name) { argv[argc++] = name; });
    argv[argc] = nullptr;
    const int status = merge::run(argc, argv, standardOutput);
    standardOutput.flush();
    std::fflush(stdout);
    return status;
}

// Disk `k` of the image NAME written as a D88 file of its own, OUT, in the image folder, as
// d88split writes each disk: "wrote OUT" on standard standardOutput, or its message on standard
// error; 0 when written, 1 when not.
EMSCRIPTEN_KEEPALIVE int varnopSplitDisk(const char* name, int k, const char* out) {
    if (chdir(kImageFolder) != 0) return 1;
    const int status = split::writeOneDisk(name, k, out, standardOutput);
    standardOutput.flush();
    std::fflush(stdout);
    return status;
}

}  // extern "C"
