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

#include "cut/CutAccount.h"
#include "cut/CutTable.h"
#include "d88/Analysis.h"
#include "driver/Varnop.h"
#include "inspect/MapReport.h"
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
d88::FileReport fileReport;
d88::DiskReport diskReport;
d88info::Output output;
varnop::CutAccounts cutAccounts;
unsigned char cutBuffer[varnop::kCutBufferSize];

// Opens `name` in the image folder with disk `k` analyzed; false when there is no such disk.
bool analyze(const char* name, int k) {
    if (chdir(kImageFolder) != 0 || !image.open(name)) return false;
    d88::analyzeFile(image, fileReport);
    return k >= 0 && k < fileReport.diskCount && d88::analyzeDisk(image, k, diskReport);
}

// The accounts of the cut of disk `k` of the open image, as varnop would cut it.
void accountCutOf(int k) {
    image.selectDisk(k);
    varnop::accountCut(image, cutBuffer, cutAccounts);
}

void field(const char* name, std::int64_t value) {
    output.put('"');
    output.text(name);
    output.literal("\":");
    output.decimal(value);
}

// {"name":"DRIVER","track":4,"asked":8192,"held":8192,"marked":0,"stop":"complete",
//  "sectors":[{"track":4,"position":0,"c":2,"h":0,"r":1,"n":1,"status":0},...]}: the file's
// bytes asked and held (after the skip), the sectors varnop would warn of, and every sector
// the run took bytes from.
void writeFileAccount(const varnop::CutEntry& entry, const d88::RunAccount& account) {
    int marked = 0;
    varnop::forEachMarkedSector(entry, account,
                                [&marked](const d88::RunSector&, const char*) { ++marked; });
    output.literal("{\"name\":\"");
    output.text(entry.name);
    output.literal("\",");
    field("track", entry.track);
    output.put(',');
    field("asked", entry.length);
    output.put(',');
    field("held", varnop::heldBytes(entry, account));
    output.put(',');
    field("marked", marked);
    output.literal(",\"stop\":\"");
    output.text(d88::runStopName(account.stop));
    output.literal("\",\"sectors\":[");
    for (int i = 0; i < account.sectorsListed(); ++i) {
        const d88::RunSector& sector = account.sectors[i];
        output.text(i == 0 ? "{" : ",{");
        field("track", sector.track);
        output.put(',');
        field("position", sector.position);
        output.put(',');
        field("c", sector.id.c);
        output.put(',');
        field("h", sector.id.h);
        output.put(',');
        field("r", sector.id.r);
        output.put(',');
        field("n", sector.id.n);
        output.put(',');
        field("status", sector.status);
        output.put('}');
    }
    output.literal("]}");
}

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

// The map of disk `k` alone, one SVG document on standard output; 1 when there is none.
EMSCRIPTEN_KEEPALIVE int varnopMap(const char* name, int k) {
    const bool shown = analyze(name, k);
    if (shown && k == 0) accountCutOf(0);
    if (shown) d88info::MapReport::writeDisk(output, diskReport, k == 0 ? &cutAccounts : nullptr);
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

// varnop's cut of disk `k` of the image, run in the cut folder, with the lines varnop prints
// for disk 0; its exit status.
EMSCRIPTEN_KEEPALIVE int varnopCutDisk(const char* name, int k) {
    static char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", kImageFolder, name) >= int(sizeof path)) return 1;
    if (chdir(kCutFolder) != 0) return 1;
    const int status = varnop::cutDisk(path, k);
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
    output.literal("{\"disk\":");
    output.decimal(k);
    output.literal(",\"files\":[");
    if (there) {
        accountCutOf(k);
        for (int i = 0; i < varnop::kCutEntryCount; ++i) {
            if (i > 0) output.put(',');
            writeFileAccount(varnop::cutTable[i], cutAccounts.rows[i]);
        }
    }
    output.literal("]}\n");
    image.close();
    output.flush();
    return there ? 0 : 1;
}

}  // extern "C"
