// The JSON report: one document on one line, valid UTF-8 whatever the image or its path hold.
//
// {"file": PATH, "fileSize": N, "problems": [P...], "disks": [{"index", "offset", "size",
//  "media", "writeProtect", "name", "nameHex", "trackTable", "problems": [P...], "tracks":
//  [{"track", "cylinder", "head", "offset", "problems": [P...], "sectors": [{"c", "h", "r", "n",
//  "count", "density", "deleted", "status", "dataSize", "dataOffset", "problems": [P...]}]}]}]}
//
// where P is {"code": CODE, "detail": TEXT, "values": {...}}. A track whose records were not
// all kept adds "sectorsNotListed": N.
//
// Listing::kTrackSummary lists no sectors: a track has "records": N (those kept) and one
// "problems" list, its own and then its sectors', a sector's with "record": its position.
// The browser page shows that at once, and each disk's sectors when its map is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/Analysis.h"
#include "inspect/ProblemText.h"
#include "output/Json.h"
#include "output/Output.h"

namespace inspect {

class JsonReport {
public:
    static constexpr bool kLaysOutEveryDisk = false;
    enum class Listing { kEverySector, kTrackSummary };
    JsonReport(output::Output& out, const char* path, Listing listing = Listing::kEverySector)
        : out_(out), json_(out), path_(path), listing_(listing) {}
    void file(const d88::FileReport& file);
    void disk(const d88::DiskReport& disk);
    void end();
    void flush() { out_.flush(); }

private:
    void track(const d88::DiskReport& disk, const d88::TrackReport& track);
    void problem(const d88::Problem& p);
    // "problems":[...] of the problems from `first` on that belong to `record` (-1: the
    // track's or disk's own); returns the index after the last one written.
    int problems(const d88::Problem* list, int count, int first, int record);

    // Most sectors of a track differ from the one before only in R and where their data lies:
    // the text of their other fields is kept and copied whole while the record bytes it comes
    // from (record_) stay the same, and so is the text of a data offset but its last four
    // digits while the offset stays within the same ten thousand (offsetBase_). The JSON row
    // of bench/budget.sh needs both (bench/README.md).
    class SectorText {
    public:
        // The sector's fields up to and including its data offset.
        char* write(char* at, const d88::SectorDetails& s);
        // What ends a sector without problems: its empty "problems" and the object's end.
        char* writeEnd(char* at);
        static constexpr std::size_t kEndSize = 16;
        static constexpr std::size_t kFrontSize = 24;
        static constexpr std::size_t kMiddleSize = 96;
        // Room write() may use: the kept pieces are copied at their full size.
        static constexpr std::size_t kMaxText = kFrontSize + output::put::kMaxByteDecimal +
                                                kMiddleSize + output::put::kMaxDecimal + 4 +
                                                kEndSize;

    private:
        void remake(const d88::SectorDetails& s);
        char* writeOffset(char* at, std::int64_t offset);

        bool made_ = false;
        std::size_t endLength_ = 0;
        char end_[kEndSize] = {};  // ,"problems":[]}
        unsigned char record_[d88::kSectorRecordSize] = {};  // the record the text is of
        std::size_t frontLength_ = 0;
        std::size_t middleLength_ = 0;
        char front_[kFrontSize] = {};    // {"c":255,"h":255,"r":
        char middle_[kMiddleSize] = {};  // ,"n":255,"count":65535,...,"dataOffset":
        // The digits of a data offset but its last four: those of offsetBase_ / 10000.
        std::int64_t offsetBase_ = -1;
        std::size_t highLength_ = 0;
        char high_[output::put::kMaxDecimal] = {};
    };

    output::Output& out_;
    output::JsonWriter json_;
    const char* path_;
    Listing listing_;
    SectorText sectorText_;
    RepeatedProblem repeated_;
};

}  // namespace inspect
