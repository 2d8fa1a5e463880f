// The browser page's entry points: d88info's reports, the disk map, varnop's cut, d88diff,
// d88merge and d88split, built from the library's calls on images the page hands over as
// bytes. Nothing goes through a file: each image has a slot of its own, its bytes in the
// module's memory (varnopImageRoom) or held by the page and copied in as they are read
// (varnopPageImage); each call leaves
//
// - its result in memory, the bytes of one document (JSON, SVG, a sector's data):
//   varnopResult() and varnopResultSize();
// - an image it wrote (a merge, a disk of a split) or the files of a cut, in memory too:
//   varnopWritten() and varnopWrittenSize();
// - what went wrong, as one JSON array of {"code", "image", "detail", "other", "numbers"}:
//   varnopFailures(). The code is one of varnopCodes()'s failures, "image" the slot the
//   failure is about (-1: none), "detail" its English words (those the programs say after
//   "PROGRAM: NAME: "), and where the words hold them, "other" the slot of another image they
//   name and "numbers" the numbers they give, in order.
//
// and returns its status: the exit status of the program whose work it does.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "conv/Conv.h"
#include "cut/CutAccount.h"
#include "cut/CutTable.h"
#include "d88/Analysis.h"
#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "d88/RunReader.h"
#include "d88/SectorSearch.h"
#include "diff/Diff.h"
#include "formats/AnyImage.h"
#include "formats/DiskBuffer.h"
#include "fs/FileSystem.h"
#include "fscommand/VolumeJson.h"
#include "inspect/NamedRuns.h"
#include "driver/Varnop.h"
#include "inspect/JsonReport.h"
#include "inspect/MapReport.h"
#include "inspect/Report.h"
#include "inspect/TextReport.h"
#include "merge/Merge.h"
#include "output/Json.h"
#include "output/Messages.h"
#include "merge/Take.h"
#include "output/Output.h"
#include "split/Split.h"

// Copies `count` bytes from `offset` on of the bytes the page holds for slot `slot`
// (Module.pageImages[slot], a Uint8Array) to `dest` in the module's memory.
EM_JS(void, copyPageBytes, (int slot, double offset, unsigned char* dest, int count), {
    HEAPU8.set(Module['pageImages'][slot].subarray(offset, offset + count), dest);
});

namespace {

// Most images the page hands over at once: the one shown and those it is merged with.
constexpr int kSlots = merge::kMaxInputs;

// What the page tells apart: a first header that is most likely not a D88 disk header at all.
constexpr int kHeaderLooksWrong = 1;

// Bytes kept in memory for the page to read: a growing array that an Output writes into.
class Memory : public output::Destination {
public:
    int write(const char* bytes, std::size_t count) override {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return 0;
    }
    void clear() { bytes_.clear(); }
    std::vector<char>& bytes() { return bytes_; }

private:
    std::vector<char> bytes_;
};

// The bytes of an image that the page holds itself: each read copies what it asks for into
// the module's memory, so that a file's bytes need not lie in the page's memory and in the
// module's at once.
class PageSource final : public d88::ByteSource {
public:
    void reset(int slot, std::int64_t length) {
        slot_ = slot;
        length_ = length > 0 ? length : 0;
    }
    int size(std::int64_t& size) override {
        size = length_;
        return 0;
    }
    int readAt(std::int64_t offset, unsigned char* dest, int count, int&) override {
        if (offset < 0 || offset >= length_ || count <= 0) return 0;
        const std::int64_t left = length_ - offset;
        const int got = left < count ? int(left) : count;
        copyPageBytes(slot_, double(offset), dest, got);
        return got;
    }
    int identity(d88::FileIdentity&) const override { return EBADF; }

private:
    int slot_ = 0;
    std::int64_t length_ = 0;
};

// An image the page has handed over, and the name the messages call it by: bytes in the
// module's memory, or bytes the page holds.
struct Slot {
    std::unique_ptr<unsigned char[]> bytes;
    std::int64_t length = 0;
    d88::MemorySource memory;
    PageSource page;
    bool onPage = false;
    char name[1024] = {};

    d88::ByteSource& source() {
        if (onPage) return page;
        return memory;
    }
};
Slot slots[kSlots];

Memory resultMemory;
char resultBuffer[64 * 1024];
output::Output result(resultBuffer, sizeof resultBuffer, &resultMemory);
// The files of a cut, or room for an image written (as much as the images handed over hold:
// what a merge or a split writes is never larger), and what of it was written.
std::vector<unsigned char> cutFiles;
std::unique_ptr<unsigned char[]> imageRoom;
std::int64_t imageRoomSize = 0;
const unsigned char* written = nullptr;
std::int64_t writtenSize = 0;

// The failures of the call, kept as they are reported, and written as a JSON array at its end.
class Failures : public output::Reporter {
public:
    void begin() { said_.clear(); }
    void report(output::Failure failure, const char* name, const char* words,
                const output::FailureValues& values) override {
        said_.push_back(Said{failure, slotNamed(name), words, values});
    }
    void end() {
        text_.clear();
        output::Output out(buffer_, sizeof buffer_, &text_);
        output::JsonWriter json(out);
        json.beginArray();
        for (const Said& said : said_) {
            json.beginObject();
            json.plainMember("code", output::failureCode(said.failure));
            json.member("image", said.slot);
            json.stringMember("detail", said.words.c_str());
            if (said.values.other != nullptr) json.member("other", slotNamed(said.values.other));
            json.key("numbers");
            json.beginArray();
            for (int i = 0; i < said.values.count; ++i) json.number(said.values.numbers[i]);
            json.endArray();
            json.endObject();
        }
        json.endArray();
        out.put('\0');
        out.flush();
    }
    const char* text() { return text_.bytes().data(); }

private:
    struct Said {
        output::Failure failure;
        int slot;
        std::string words;
        output::FailureValues values;
    };
    // The slot whose name `name` is; -1 for none.
    static int slotNamed(const char* name);

    std::vector<Said> said_;
    Memory text_;
    char buffer_[4096];
};
Failures failures;

// Each entry point's work between begin() and end(): its result and failures afresh.
void begin() {
    resultMemory.clear();
    result.discard();
    cutFiles.clear();
    written = nullptr;
    writtenSize = 0;
    failures.begin();
    output::sendMessagesTo(&failures);
}

int end(int status) {
    result.flush();
    failures.end();
    output::sendMessagesTo(nullptr);
    return status;
}

bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }

int Failures::slotNamed(const char* name) {
    for (int i = 0; i < kSlots; ++i) {
        if (name == slots[i].name) return i;
    }
    return -1;
}

d88::D88Image image;
d88::RunReader runReader(image);
inspect::Analysis analysis;
d88::FileReport& fileReport = analysis.fileReport;
d88::DiskReport& diskReport = analysis.diskReport;
cut::CutAccounts cutAccounts;
unsigned char cutBuffer[cut::kCutBufferSize];

// The name d88info's messages carry.
constexpr char kReports[] = "d88info";

// The files of the disk's own file system, as d88ls reads them.
fs::SectorIndex sectorIndex;
fs::Volume volume;
inspect::NamedRuns fileRuns;
unsigned char fileSectorBytes[16384];

// Opens the image of `slot`; false, once it has said why, when it holds no disk.
bool openSlot(int slot) {
    if (!validSlot(slot)) return false;
    Slot& s = slots[slot];
    if (!image.open(s.source())) {
        output::reportReadError(kReports, s.name, image.openError());
        return false;
    }
    if (image.diskCount() == 0) {
        output::reportProblem(kReports, output::Failure::kNoDiskImage, s.name,
                              "no disk image found");
        image.close();
        return false;
    }
    return true;
}

// Opens the image of `slot` with disk `k` analyzed; false when there is no such disk.
bool analyze(int slot, int k) {
    if (!openSlot(slot)) return false;
    d88::analyzeFile(image, fileReport);
    return k >= 0 && k < fileReport.diskCount && d88::analyzeDisk(image, k, diskReport);
}

// Opens the image of `slot` with disk `k` selected and its file system read: 0 when one was
// read, 3 when none was recognised, 1 when there is no such disk or a read failed.
int readFiles(int slot, int k) {
    if (!openSlot(slot)) return 1;
    if (k < 0 || k >= image.diskCount() || !image.selectDisk(k)) return 1;
    switch (fs::readFileSystem(image, fs::System::kNone, sectorIndex, volume)) {
        case fs::ReadResult::kRead: return 0;
        case fs::ReadResult::kNotRecognised: return 3;
        case fs::ReadResult::kReadError: return 1;
    }
    return 1;
}

// The accounts of the cut of disk `k` of the open image, as varnop would cut it.
void accountCutOf(int k) {
    image.selectDisk(k);
    cut::accountCut(runReader, cutBuffer, cutAccounts);
}

// {"name":"DRIVER","track":4,"asked":8192,"held":8192,"marked":0,"filler":-1,
//  "stop":"complete","stoppedAt":-1,"lines":[{"code":"cutting"}],
//  "sectors":[{"track":4,"position":0,"c":2,"h":0,"r":1,"n":1,"status":0},...]}: the file's
// bytes asked and held (after the skip), the sectors varnop would warn of, the one value of
// every byte held (cut::fillerByte; -1 for none), why and on which track the run stopped
// (-1 when complete), the lines varnop says of the file (writeCutLine), and every sector the
// run took bytes from.
// One of the lines varnop says of a file, as its code and values: {"code":"cutting"},
// {"code":"cannot-read","error":5}, {"code":"marked","track":4,"r":1,"status":176,
// "mark":"data-crc-error"} or {"code":"short","held":4608,"asked":8192}.
void writeCutLine(output::JsonWriter& json, const cut::RowLine& line) {
    json.beginObject();
    json.plainMember("code", cut::lineCode(line.kind));
    switch (line.kind) {
        case cut::LineKind::kCutting: break;
        case cut::LineKind::kCannotRead: json.member("error", line.readError); break;
        case cut::LineKind::kMarked:
            json.member("track", line.sector->track);
            json.member("r", line.sector->id.r);
            json.member("status", line.sector->status);
            json.plainMember("mark", line.mark->code);
            break;
        case cut::LineKind::kShort:
            json.member("held", line.held);
            json.member("asked", line.asked);
            break;
    }
    json.endObject();
}

void writeFileAccount(output::JsonWriter& json, const cut::CutEntry& entry,
                      const d88::RunAccount& account, int filler) {
    int marked = 0;
    cut::forEachMarkedSector(entry, account,
                             [&marked](const d88::RunSector&, const cut::Mark&) { ++marked; });
    json.beginObject();
    json.plainMember("name", entry.name);
    json.member("track", entry.track);
    json.member("asked", entry.length);
    json.member("held", cut::heldBytes(entry, account));
    json.member("marked", marked);
    json.member("filler", filler);
    json.plainMember("stop", d88::runStopName(account.stop));
    json.member("stoppedAt", account.stoppedAt.track);
    json.key("lines");
    json.beginArray();
    cut::forEachRowLine(entry, account, cut::rowReadError(account),
                        [&json](const cut::RowLine& line) { writeCutLine(json, line); });
    json.endArray();
    json.key("sectors");
    json.beginArray();
    for (int i = 0; i < account.sectorsListed(); ++i) {
        const d88::RunSector& sector = account.sectors[i];
        json.beginObject();
        json.member("track", sector.track);
        json.member("position", sector.position);
        output::writeIdMembers(json, sector.id);
        json.member("status", sector.status);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// The hits of a search as the members of a JSON array, the first `room` of them; the rest
// are only counted.
class JsonHits : public d88::SearchHits {
public:
    JsonHits(output::JsonWriter& json, int room) : json_(json), room_(room) {}
    void found(const d88::SearchHit& hit) override {
        if (listed_ == room_) return;
        ++listed_;
        json_.beginObject();
        json_.member("disk", hit.disk);
        json_.member("track", hit.track);
        output::writeIdMembers(json_, hit.id);
        json_.member("record", hit.record);
        json_.member("offset", hit.fileOffset);
        json_.member("dataOffset", hit.sectorOffset);
        json_.member("sectors", hit.sectors);
        json_.endObject();
    }

private:
    output::JsonWriter& json_;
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

// The files of a cut, one after the other in `written`; their names and lengths as a JSON
// array in the result.
class CutInMemory : public driver::CutFiles {
public:
    explicit CutInMemory(output::JsonWriter& json) : json_(json) {}
    void file(const char* name, const unsigned char* bytes, int length) override {
        json_.beginObject();
        json_.plainMember("name", name);
        json_.member("offset", std::int64_t(cutFiles.size()));
        json_.member("length", length);
        json_.endObject();
        cutFiles.insert(cutFiles.end(), bytes, bytes + length);
    }

private:
    output::JsonWriter& json_;
};

// A sink into imageRoom, room for `size` bytes.
d88::MemorySink sinkFor(std::int64_t size) {
    if (size > imageRoomSize) {
        imageRoom.reset(new unsigned char[std::size_t(size)]);
        imageRoomSize = size;
    }
    return d88::MemorySink(imageRoom.get(), size);
}

// What a sink wrote, when it was finished, is what the call wrote.
void keepWritten(const d88::MemorySink& sink) {
    if (!sink.finished()) return;
    written = sink.bytes();
    writtenSize = sink.size();
}

// An image of another format, decoded, and a disk written in one.
formats::InputHead inputHead;
formats::DiskBuffer converted;

}  // namespace

extern "C" {

// Room for the `length` bytes of the image of slot `slot`, which the page copies there, and
// `name`, what messages call it. Any image the slot held before is gone; null when there is
// no such slot. A length of 0 empties the slot.
EMSCRIPTEN_KEEPALIVE unsigned char* varnopImageRoom(int slot, const char* name, int length) {
    if (!validSlot(slot) || length < 0) return nullptr;
    Slot& s = slots[slot];
    s.bytes.reset(length > 0 ? new unsigned char[std::size_t(length)] : nullptr);
    s.length = length;
    s.memory.reset(s.bytes.get(), length);
    s.onPage = false;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    return s.bytes.get();
}

// The image of slot `slot` is the `length` bytes that the page holds as
// Module.pageImages[slot] and keeps unchanged while it is read; `name` is what messages call
// it. Any image the slot held before is gone. 1 when there is no such slot.
EMSCRIPTEN_KEEPALIVE int varnopPageImage(int slot, const char* name, int length) {
    if (!validSlot(slot) || length < 0) return 1;
    Slot& s = slots[slot];
    s.bytes.reset();
    s.length = length;
    s.memory.reset(nullptr, 0);
    s.page.reset(slot, length);
    s.onPage = true;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* varnopResult() { return resultMemory.bytes().data(); }
EMSCRIPTEN_KEEPALIVE int varnopResultSize() { return int(resultMemory.bytes().size()); }
EMSCRIPTEN_KEEPALIVE const unsigned char* varnopWritten() { return written; }
EMSCRIPTEN_KEEPALIVE int varnopWrittenSize() { return int(writtenSize); }
EMSCRIPTEN_KEEPALIVE const char* varnopFailures() { return failures.text(); }

// Every failure's code, every problem's code of the reports, every loss of a conversion, every
// kind of line the cut says of a file and every mark it names, every kind of difference of
// the comparison and every kind of line of the merge, of a sector and of a disk, as JSON
// arrays in one object: {"failures":[...],"problems":[...],"losses":[...],"cutLines":[...],
// "marks":[...],"differences":[...],"mergeSectors":[...],"mergeDisks":[...]}.
EMSCRIPTEN_KEEPALIVE int varnopCodes() {
    begin();
    output::JsonWriter json(result);
    const auto codes = [&json](const char* name, int count, auto codeOf) {
        json.keyNamed(name);
        json.beginArray();
        for (int i = 0; i < count; ++i) json.plainString(codeOf(i));
        json.endArray();
    };
    json.beginObject();
    codes("failures", int(std::size(output::kEveryFailure)),
          [](int i) { return output::failureCode(output::kEveryFailure[i]); });
    codes("problems", d88::kProblemCodeCount,
          [](int i) { return d88::problemCodeName(static_cast<d88::ProblemCode>(i)); });
    codes("losses", formats::kLossKinds, [](int i) { return formats::lossCode(formats::Loss(i)); });
    codes("cutLines", int(std::size(cut::kEveryLineKind)),
          [](int i) { return cut::lineCode(cut::kEveryLineKind[i]); });
    codes("marks", int(std::size(cut::kMarks)), [](int i) { return cut::kMarks[i].code; });
    codes("differences", diff::kDifferenceKinds, diff::differenceCode);
    codes("mergeSectors", merge::kSectorNoteKinds, merge::sectorNoteCode);
    codes("mergeDisks", merge::kDiskNoteKinds, merge::diskNoteCode);
    json.endObject();
    return end(0);
}

// Tells the format of the image of slot `slot` by its content and name, as the programs do;
// one of another format than D88 is decoded into one D88 disk, which takes the place of its
// bytes, so that every entry point reads the converted image (its offsets are that image's).
// The result {"format":"imd"} names the format it was read as; 1 when it cannot be decoded,
// which the failures say.
EMSCRIPTEN_KEEPALIVE int varnopOpenImage(int slot) {
    begin();
    if (!validSlot(slot)) return end(1);
    Slot& s = slots[slot];
    if (const int error = inputHead.load(s.source())) {
        output::reportReadError(kReports, s.name, error);
        return end(1);
    }
    const formats::Format format = formats::recognise(inputHead, s.name, nullptr);
    if (format != formats::Format::kD88) {
        const formats::LoadResult loaded =
            formats::loadDisk(format, s.source(), s.name, nullptr, converted);
        if (!loaded.ok()) {
            char reason[256];
            formats::describeLoadFailure(format, loaded, reason, int(sizeof reason));
            output::reportProblem(kReports, output::Failure::kNotReadableImage, s.name, reason);
            return end(1);
        }
        s.length = converted.size();
        s.bytes.reset(new unsigned char[std::size_t(s.length)]);
        std::memcpy(s.bytes.get(), converted.bytes(), std::size_t(s.length));
        s.memory.reset(s.bytes.get(), s.length);
        s.onPage = false;
        converted.reset(0);
    }
    output::JsonWriter json(result);
    json.beginObject();
    json.plainMember("format", formats::formatName(format));
    json.endObject();
    return end(0);
}

// Disk `k` of the image of slot `slot` written as `format` ("d88", "raw", "fdi", "imd",
// "hfe"), in varnopWritten(), as d88conv --disk K writes it, and what the format cannot keep
// in the result: {"losses":[{"code","count","line"}, ...]}, each line d88conv's. 0 when
// nothing is lost, 2 written with losses; 1 when nothing is written: a disk not there, a
// format that would lose sector data (the losses say which, the failures that it would), or
// one the disk does not fit.
EMSCRIPTEN_KEEPALIVE int varnopWriteDisk(int slot, int k, const char* format) {
    begin();
    formats::Format to = formats::Format::kD88;
    if (!validSlot(slot) || !formats::formatNamed(format, to)) return end(1);
    if (to == formats::Format::kD88) {
        d88::MemorySink sink = sinkFor(slots[slot].length);
        const int status = split::writeOneDisk(slots[slot].source(), slots[slot].name, k, sink);
        keepWritten(sink);
        output::JsonWriter json(result);
        json.beginObject();
        json.key("losses");
        json.beginArray();
        json.endArray();
        json.endObject();
        return end(status == 0 ? 0 : 1);
    }
    if (!openSlot(slot)) return end(1);
    const char* name = slots[slot].name;
    if (k < 0 || k >= image.diskCount()) {
        output::reportProblemf("d88conv", output::Failure::kNoSuchDisk, name, "no disk %d", k);
        image.close();
        return end(1);
    }
    formats::Losses losses;
    converted.reset(0);
    const formats::WriteResult wrote =
        d88conv::writeDiskAs(image, k, to, nullptr, converted, losses);
    const int readError = image.readError();
    image.close();
    if (wrote != formats::WriteResult::kWritten || converted.finish() != 0) {
        if (wrote == formats::WriteResult::kReadError) {
            output::reportReadError("d88conv", name, readError);
        } else {
            output::reportProblemf("d88conv", output::Failure::kDoesNotFitFormat, name,
                                   "disk %d cannot be written as %s", k, formats::formatName(to));
        }
        return end(1);
    }
    output::JsonWriter json(result);
    json.beginObject();
    json.key("losses");
    json.beginArray();
    for (int i = 0; i < formats::kLossKinds; ++i) {
        if (losses.counts[i] == 0) continue;
        formats::Losses one;
        one.counts[i] = losses.counts[i];
        char lineBuffer[256];
        Memory lineMemory;
        output::Output line(lineBuffer, sizeof lineBuffer, &lineMemory);
        d88conv::sayLosses(line, one);
        line.flush();
        std::string text(lineMemory.bytes().begin(), lineMemory.bytes().end());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        json.beginObject();
        json.plainMember("code", formats::lossCode(formats::Loss(i)));
        json.member("count", losses.counts[i]);
        json.stringMember("line", text.c_str());
        json.endObject();
    }
    json.endArray();
    json.endObject();
    if (losses.losesSectorData()) {
        output::reportProblemf("d88conv", output::Failure::kWouldLoseData, name,
                               "disk %d not written as %s: it would lose sector data", k,
                               formats::formatName(to));
        return end(1);
    }
    written = converted.bytes();
    writtenSize = converted.size();
    return end(losses.any() ? 2 : 0);
}

// d88info's report of slot `slot`, as text or, with `json`, as JSON; d88info's exit status
// (0 no problem, 2 a problem shown, 1 nothing or not all of it could be shown).
EMSCRIPTEN_KEEPALIVE int varnopReport(int slot, int json) {
    begin();
    if (!openSlot(slot)) return end(1);
    const char* name = slots[slot].name;
    const auto unreadable = [name](int k) { output::reportHeaderUnreadable(kReports, name, k); };
    inspect::ReportOutcome shown;
    if (json) {
        inspect::JsonReport report(result, name);
        shown = inspect::showImage(image, analysis, report, unreadable);
    } else {
        inspect::TextReport report(result);
        shown = inspect::showImage(image, analysis, report, unreadable);
    }
    image.close();
    if (shown.readError != 0) {
        if (json) result.discard();
        output::reportReadError(kReports, name, shown.readError);
        return end(1);
    }
    if (shown.unreadable) return end(1);
    return end(shown.problem ? 2 : 0);
}

// d88info's JSON report of the image without its sectors, each track with its record count
// and all its problems: what the page shows before a map is drawn, at a fraction of the cost
// of the whole report on a file of many disks. No result when the image holds no disk or a
// read fails (the failures say why); 1 then.
EMSCRIPTEN_KEEPALIVE int varnopSummary(int slot) {
    begin();
    if (!openSlot(slot)) return end(1);
    const char* name = slots[slot].name;
    inspect::JsonReport report(result, name, inspect::JsonReport::Listing::kTrackSummary);
    const inspect::ReportOutcome shown = inspect::showImage(image, analysis, report, [](int) {});
    image.close();
    if (shown.readError != 0) {
        result.discard();
        output::reportReadError(kReports, name, shown.readError);
        return end(1);
    }
    return end(0);
}

// The map of disk `k` alone, one SVG document, its cells carrying their place and R only
// (varnopRecords gives the rest of their fields), with the runs of that disk's own cut
// outlined, whichever disk the page cuts; 1 when there is none.
EMSCRIPTEN_KEEPALIVE int varnopMap(int slot, int k) {
    begin();
    const bool shown = analyze(slot, k);
    if (shown) {
        accountCutOf(k);
        inspect::MapReport::writeDisk(result, diskReport, &cutAccounts,
                                      inspect::MapReport::RecordFields::kPlaceAndR);
    }
    image.close();
    return end(shown ? 0 : 1);
}

// The fields of the records of disk `k` that its map (varnopMap) leaves out of the cells, as
// MapReport::writeRecordTable gives them; 1 when there is no such disk.
EMSCRIPTEN_KEEPALIVE int varnopRecords(int slot, int k) {
    begin();
    const bool shown = analyze(slot, k);
    if (shown) inspect::MapReport::writeRecordTable(result, diskReport);
    image.close();
    return end(shown ? 0 : 1);
}

// The map's legend, one SVG document.
EMSCRIPTEN_KEEPALIVE int varnopLegend() {
    begin();
    inspect::MapReport::writeLegend(result);
    return end(0);
}

// The data bytes of the record at `position` in `track` of disk `k`, as stored: at most what
// lies before the disk's and the file's end. 1 when there is no such record.
EMSCRIPTEN_KEEPALIVE int varnopSector(int slot, int k, int track, int position) {
    static d88::SectorDetails records[d88::kMaxTrackSectors];
    static unsigned char data[0x10000];
    begin();
    int status = 1;
    if (analyze(slot, k)) {
        d88::TrackWalk walk;
        const int count = image.walkTrackRecords(track, records, d88::kMaxTrackSectors, walk);
        if (position >= 0 && position < count) {
            const d88::SectorDetails& s = records[position];
            const d88::DiskFacts& facts = image.diskFacts();
            std::int64_t length = s.dataSize();
            const std::int64_t diskEnd = std::int64_t(facts.offset) + facts.size;
            if (s.dataOffset + length > diskEnd) length = diskEnd - s.dataOffset;
            if (length > 0) {
                const int got = image.readFileBytes(s.dataOffset, data, int(length));
                result.bytes(reinterpret_cast<const char*>(data), std::size_t(got));
            }
            status = 0;
        }
    }
    image.close();
    return end(status);
}

// 0 for a file that may be a D88 image, also one with faults; kHeaderLooksWrong when its
// first header looks like no D88 disk header (d88::HeaderLook::kNotDiskHeader: random bytes,
// a compressed file). A file without a whole header is left to the report.
EMSCRIPTEN_KEEPALIVE int varnopCheckHeader(int slot) {
    begin();
    int verdict = 0;
    d88::DiskHeader header;
    if (validSlot(slot) && image.open(slots[slot].source()) &&
        image.readFileBytes(0, header.bytes, d88::kDiskHeaderSize) == d88::kDiskHeaderSize &&
        d88::lookOfHeader(header, image.fileSize()) == d88::HeaderLook::kNotDiskHeader) {
        verdict = kHeaderLooksWrong;
    }
    image.close();
    return end(verdict);
}

// Searches the sector data of every disk that d88info shows for the bytes that `hex` writes
// in hexadecimal digits (as d88info --find-hex), their ASCII letters matched in either case
// when `eitherCase` is not 0 (d88::LetterCase::kAsciiEither), and gives one JSON object:
//   {"hits": [{"disk", "track", "c", "h", "r", "n", "record", "offset", "dataOffset",
//              "sectors"}, ...], "total": N}
// with the first `room` hits in d88info's order; "error": "read" added when a read failed
// (the hits before it stay), or {"error": "empty" | "too-long" | "not-hex" | "open"} alone
// when no search could be made. 0 when something was found, 3 when nothing was, 1 on an
// error.
EMSCRIPTEN_KEEPALIVE int varnopFind(int slot, const char* hex, int room, int eitherCase) {
    begin();
    const d88::PatternError error = d88::patternFromHex(
        hex, pattern, eitherCase != 0 ? d88::LetterCase::kAsciiEither : d88::LetterCase::kExact);
    const char* failure = patternErrorName(error);
    if (error == d88::PatternError::kNone &&
        (!validSlot(slot) || !image.open(slots[slot].source()))) {
        failure = "open";
    }
    output::JsonWriter json(result);
    json.beginObject();
    if (*failure != '\0') {
        json.plainMember("error", failure);
        json.endObject();
        return end(1);
    }
    d88::analyzeFile(image, fileReport);
    json.key("hits");
    json.beginArray();
    JsonHits hits(json, room < 0 ? 0 : room);
    std::int64_t total = 0;
    bool readFailed = image.readError() != 0;
    for (int k = 0; k < fileReport.diskCount && !readFailed; ++k) {
        const d88::DiskSearch searched = search.searchDisk(image, k, pattern, hits);
        total += searched.hits;
        readFailed = searched.readError != 0;
    }
    image.close();
    json.endArray();
    json.member("total", total);
    if (readFailed) json.plainMember("error", "read");
    json.endObject();
    if (readFailed) return end(1);
    return end(total > 0 ? 0 : 3);
}

// varnop's cut of disk `k` of the image: the files it would write, one after the other in
// varnopWritten(), and their names, places there and lengths as a JSON array in the result,
// [{"name", "offset", "length"}, ...]. What varnop says goes to standard output and standard
// error as varnop says it. varnop's exit status.
EMSCRIPTEN_KEEPALIVE int varnopCutDisk(int slot, int k) {
    begin();
    if (!validSlot(slot)) return end(1);
    output::JsonWriter json(result);
    json.beginArray();
    CutInMemory files(json);
    const int status = driver::cutDisk(slots[slot].source(), k, files);
    json.endArray();
    std::fflush(stdout);
    written = cutFiles.data();
    writtenSize = std::int64_t(cutFiles.size());
    return end(status);
}

// What the cut of disk `k` gives, file by file in the cut table's order, as one JSON object:
// {"disk":K,"files":[...]} (see writeFileAccount); nothing is written. A disk that the image
// does not hold: no files, and 1.
EMSCRIPTEN_KEEPALIVE int varnopCutAccount(int slot, int k) {
    begin();
    const bool there = validSlot(slot) && image.open(slots[slot].source()) && k >= 0 &&
                       k < image.diskCount();
    output::JsonWriter json(result);
    json.beginObject();
    json.member("disk", k);
    json.key("files");
    json.beginArray();
    if (there) {
        accountCutOf(k);
        for (int i = 0; i < cut::kCutEntryCount; ++i) {
            writeFileAccount(json, cut::cutTable[i], cutAccounts.rows[i], cutAccounts.filler[i]);
        }
    }
    json.endArray();
    json.endObject();
    result.put('\n');
    image.close();
    return end(there ? 0 : 1);
}

// What d88diff --json A B says of the images of slots `a` and `b`; d88diff's exit status (0
// the same content, 1 they differ, 2 trouble, which the failures say).
EMSCRIPTEN_KEEPALIVE int varnopDiff(int a, int b) {
    begin();
    if (!validSlot(a) || !validSlot(b)) return end(diff::kTrouble);
    return end(diff::compareJson(slots[a].source(), slots[b].source(), slots[a].name, slots[b].name,
                                 result));
}

// What d88merge --json [--take TAKE]... does with the images of slots 0 to `count` - 1:
// `takes` the user's choices, DISK:TRACK:C,H,R,N[#M]=INPUT each ended by a newline (none:
// empty). The merged image in varnopWritten(), called `out` in the JSON document of the
// result; d88merge's exit status (0 merged, every sector sound; 2 merged with sectors still
// bad or in conflict; 1 nothing written, which the failures say).
EMSCRIPTEN_KEEPALIVE int varnopMerge(const char* out, int count, const char* takes) {
    static char chosen[64 * merge::kMaxTakes];
    static const char* chosenTakes[merge::kMaxTakes + 1];
    begin();
    if (count < 0 || count > kSlots ||
        std::snprintf(chosen, sizeof chosen, "%s", takes) >= int(sizeof chosen)) {
        return end(1);
    }
    // Each choice ends at its newline; more than the merge takes leaves one over, which it
    // refuses.
    int takeCount = 0;
    for (char* text = chosen; *text != '\0' && takeCount <= merge::kMaxTakes;) {
        char* stop = std::strchr(text, '\n');
        const bool last = stop == nullptr;
        if (!last) *stop = '\0';
        chosenTakes[takeCount++] = text;
        if (last) break;
        text = stop + 1;
    }
    d88::ByteSource* sources[kSlots];
    const char* names[kSlots];
    std::int64_t room = 0;
    for (int i = 0; i < count; ++i) {
        sources[i] = &slots[i].source();
        names[i] = slots[i].name;
        room += slots[i].length;
    }
    d88::MemorySink sink = sinkFor(room);
    const int status =
        merge::mergeJson(sources, names, count, chosenTakes, takeCount, sink, out, result);
    keepWritten(sink);
    return end(status);
}

// Disk `k` of the image of slot `slot` as a D88 file of its own, as d88split writes each disk,
// in varnopWritten(); 0 when written, 1 when not, which the failures say.
EMSCRIPTEN_KEEPALIVE int varnopSplitDisk(int slot, int k) {
    begin();
    if (!validSlot(slot)) return end(1);
    d88::MemorySink sink = sinkFor(slots[slot].length);
    const int status = split::writeOneDisk(slots[slot].source(), slots[slot].name, k, sink);
    keepWritten(sink);
    return end(status);
}

// The files of disk `k` as d88ls --json lists them, one JSON document (with the candidates'
// scores alone when no file system is recognised); d88ls's statuses but 2: 0 read, 3 none
// recognised, 1 no such disk or a read error (no document).
EMSCRIPTEN_KEEPALIVE int varnopFiles(int slot, int k) {
    begin();
    int status = readFiles(slot, k);
    if (status != 1) {
        fscommand::writeVolumeJson(result, slots[slot].name, k, volume, nullptr, status == 0);
    }
    image.close();
    return end(status);
}

// The bytes of file `i` of disk `k`, as d88get writes them: cut to its length, the spoiled
// bytes as stored, zeros where a sector is missing, and of a broken chain what was found. 1
// when there is no such file or a read failed.
EMSCRIPTEN_KEEPALIVE int varnopFileBytes(int slot, int k, int i) {
    begin();
    int status = readFiles(slot, k) == 0 && i >= 0 && i < volume.fileCount ? 0 : 1;
    if (status == 0) {
        const fs::FileEntry& f = volume.files[i];
        for (int s = 0; s < f.sectorCount; ++s) {
            const int count = fs::fileBytesOf(sectorIndex, volume.sectors[f.firstSector + s],
                                              fileSectorBytes);
            result.bytes(reinterpret_cast<const char*>(fileSectorBytes), std::size_t(count));
        }
        if (image.readError() != 0) status = 1;
    }
    image.close();
    return end(status);
}

// The map of disk `k` alone, as varnopMap draws it, with the files and system areas of its
// file system outlined instead of the cut's runs; 1 when there is no such disk or no file
// system on it.
EMSCRIPTEN_KEEPALIVE int varnopFileMap(int slot, int k) {
    begin();
    int status = readFiles(slot, k);
    if (status == 0) {
        d88::analyzeFile(image, fileReport);
        status = d88::analyzeDisk(image, k, diskReport) ? 0 : 1;
    }
    if (status == 0) {
        inspect::runsOfVolume(volume, sectorIndex, fileRuns);
        inspect::MapReport::writeDisk(result, diskReport, &fileRuns,
                                      inspect::MapReport::RecordFields::kPlaceAndR);
    }
    image.close();
    return end(status == 0 ? 0 : 1);
}

}  // extern "C"
