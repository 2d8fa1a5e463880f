// The browser page's entry points: d88info's reports, the disk map and varnop's cut, called
// on the image the page has placed in the in-memory file system. The page moves bytes in and
// out; everything the programs say arrives on standard output and standard error as it would
// on a terminal.
//
// The image lies in kImageFolder, the cut writes into kCutFolder, its own folder, so that a
// file of the image's name never takes a cut file's place.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdio>

#include "d88/Analysis.h"
#include "d88/SectorSearch.h"
#include "driver/CutTable.h"
#include "driver/Varnop.h"
#include "inspect/JsonReport.h"
#include "inspect/MapReport.h"
#include "inspect/Report.h"
#include "inspect/Output.h"

int programMain(int argc, char** argv);  // d88info's

namespace {

constexpr char kImageFolder[] = "/image";
constexpr char kCutFolder[] = "/cut";

// What the page tells apart: a header whose track table is mostly not offsets at all.
constexpr int kHeaderLooksWrong = 1;
// Entries neither 0 (absent) nor in 0x2A0 to 0x7FFFFFFF: such a table is most likely not one.
constexpr int kLeastTrackOffset = 0x2A0;

d88::D88Image image;
d88info::Analysis analysis;
d88::FileReport& fileReport = analysis.fileReport;
d88::DiskReport& diskReport = analysis.diskReport;
d88info::Output output;

// Opens `name` in the image folder with disk `k` analyzed; false when there is no such disk.
bool analyze(const char* name, int k) {
    if (chdir(kImageFolder) != 0 || !image.open(name)) return false;
    d88::analyzeFile(image, fileReport);
    return k >= 0 && k < fileReport.diskCount && d88::analyzeDisk(image, k, diskReport);
}

// The hits of a search as the members of a JSON array, the first `room` of them; the rest
// are only counted.
class JsonHits : public d88::SearchHits {
public:
    JsonHits(d88info::Output& out, int room) : out_(out), room_(room) {}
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
    d88info::Output& out_;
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
    d88info::JsonReport report(output, name, d88info::JsonReport::Listing::kTrackSummary);
    const d88info::Shown shown = d88info::showImage(image, analysis, report, [](int) {});
    image.close();
    if (shown.readError != 0) {
        output.discard();
        return 1;
    }
    output.flush();
    return 0;
}

// The map of disk `k` alone, one SVG document on standard output; 1 when there is none.
EMSCRIPTEN_KEEPALIVE int varnopMap(const char* name, int k) {
    const bool shown = analyze(name, k);
    if (shown) d88info::MapReport::writeDisk(output, image, diskReport);
    image.close();
    output.flush();
    return shown ? 0 : 1;
}

// The map's legend, one SVG document on standard output.
EMSCRIPTEN_KEEPALIVE int varnopLegend() {
    d88info::MapReport::writeLegend(output);
    output.flush();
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

// 0 for a file that may be a D88 image; kHeaderLooksWrong when more than a quarter of the
// first header's track-table entries are neither 0 nor an offset from 0x2A0 to 0x7FFFFFFF
// (random bytes, a compressed file). A file without a whole header is left to d88info.
EMSCRIPTEN_KEEPALIVE int varnopCheckHeader(const char* name) {
    int verdict = 0;
    if (chdir(kImageFolder) == 0 && image.open(name) && image.selectDisk(0)) {
        int wrong = 0;
        for (int t = 0; t < d88::kTrackCount; ++t) {
            const std::int32_t entry = image.trackEntry(t);
            if (entry != 0 && entry < kLeastTrackOffset) ++wrong;
        }
        if (4 * wrong > d88::kTrackCount) verdict = kHeaderLooksWrong;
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
        output.literal("{\"error\":\"");
        output.text(failure);
        output.literal("\"}");
        output.flush();
        return 1;
    }
    d88::analyzeFile(image, fileReport);
    output.literal("{\"hits\":[");
    JsonHits hits(output, room < 0 ? 0 : room);
    std::int64_t total = 0;
    bool readFailed = image.readError() != 0;
    for (int k = 0; k < fileReport.diskCount && !readFailed; ++k) {
        const d88::DiskSearch searched = search.searchDisk(image, k, pattern, hits);
        total += searched.hits;
        readFailed = searched.readError != 0;
    }
    image.close();
    output.literal("],\"total\":");
    output.decimal(total);
    if (readFailed) output.literal(",\"error\":\"read\"");
    output.put('}');
    output.flush();
    if (readFailed) return 1;
    return total > 0 ? 0 : 3;
}

// varnop on the image, run in the cut folder; its exit status.
EMSCRIPTEN_KEEPALIVE int varnopCut(const char* name) {
    static char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", kImageFolder, name) >= int(sizeof path)) return 1;
    if (chdir(kCutFolder) != 0) return 1;
    char program[] = "varnop";
    char* argv[] = {program, path, nullptr};
    const int status = varnop::run(2, argv);
    std::fflush(stdout);
    return status;
}

// Until the cut keeps its own account, the page's reading of it: what varnop's cut of disk `k`
// would find for each row of the cut table, as one JSON document on standard output
// ({"disk":K,"files":[{"name","track","asked","held","marked","stop"}...]}); a missing disk
// gives "files":[] and status 1.
EMSCRIPTEN_KEEPALIVE int varnopCutAccount(const char* name, int k) {
    static unsigned char run[varnop::kCutBufferSize];
    static unsigned char statuses[varnop::kCutBufferSize / (128 << varnop::kCutSizeCode)];
    constexpr int kSectorSize = 128 << varnop::kCutSizeCode;
    const bool selected = chdir(kImageFolder) == 0 && image.open(name) && image.selectDisk(k);
    std::printf("{\"disk\":%d,\"files\":[", k);
    if (selected) image.setSectorRange(varnop::kCutFirstSector, varnop::kCutLastSector);
    for (int row = 0; selected && row < varnop::kCutEntryCount; ++row) {
        const varnop::CutEntry& e = varnop::cutTable[row];
        const int wanted = e.skip + e.length;
        const int got = image.readSectors(e.track, e.track >> 1, e.track & 1, e.sectorIndex + 1,
                                          varnop::kCutSizeCode, run, wanted, statuses);
        const int held = got <= e.skip ? 0 : got - e.skip;
        int marked = 0;
        for (int i = 0; i * kSectorSize < got; ++i) {
            const d88::SectorStatus kind = d88::statusKind(statuses[i]);
            if ((i + 1) * kSectorSize > e.skip &&
                (kind == d88::SectorStatus::kIdCrcError || kind == d88::SectorStatus::kDataCrcError ||
                 kind == d88::SectorStatus::kNoAddressMark || kind == d88::SectorStatus::kNoDataMark)) {
                ++marked;
            }
        }
        const char* stop = image.readError() != 0 ? "read-error"
                           : held >= e.length     ? "complete"
                                                  : "sector-missing";
        image.clearReadError();
        std::printf("%s{\"name\":\"%s\",\"track\":%d,\"asked\":%d,\"held\":%d,\"marked\":%d,"
                    "\"stop\":\"%s\",\"sectors\":[]}",
                    row == 0 ? "" : ",", e.name, e.track, e.length, held, marked, stop);
    }
    std::printf("]}\n");
    std::fflush(stdout);
    image.close();
    return selected ? 0 : 1;
}

// varnop's cut of disk `k` of the image, run in the cut folder, each row as varnop cuts it.
EMSCRIPTEN_KEEPALIVE int varnopCutDisk(const char* name, int k) {
    static char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", kImageFolder, name) >= int(sizeof path)) return 1;
    if (chdir(kCutFolder) != 0 || !image.open(path)) return 1;
    image.selectDisk(k);
    image.setSectorRange(varnop::kCutFirstSector, varnop::kCutLastSector);
    bool allWritten = true;
    for (const varnop::CutEntry& e : varnop::cutTable) {
        if (!varnop::cutFile(image, e.name, e.track, e.sectorIndex, e.skip, e.length)) {
            allWritten = false;
        }
    }
    image.close();
    std::fflush(stdout);
    return allWritten ? 0 : 1;
}

}  // extern "C"
