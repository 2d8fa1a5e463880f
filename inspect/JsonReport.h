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
#include "inspect/Output.h"

namespace d88info {

// `s`, a string from outside such as a path, as a JSON string: well-formed UTF-8 passes,
// control characters are escaped, and any other byte becomes U+FFFD, since JSON text must be
// UTF-8.
void writeJsonString(Output& out, const char* s);

class JsonReport {
public:
    static constexpr bool kLaysOutEveryDisk = false;
    enum class Listing { kEverySector, kTrackSummary };
    JsonReport(Output& out, const char* path, Listing listing = Listing::kEverySector)
        : out_(out), path_(path), listing_(listing) {}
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
    // from stay the same. Written afresh, the fields make the JSON row of bench/budget.sh (64
    // disks) 16 to 29% slower: 2.6 to 2.7 times cat's time against 2.1, with the two forms
    // below written plainly.
    class SectorText {
    public:
        // The sector's fields up to and including its data offset.
        char* write(char* at, const d88::SectorDetails& s);
        static constexpr std::size_t kFrontSize = 24;
        static constexpr std::size_t kMiddleSize = 96;
        // Room write() may use: the kept pieces are copied at their full size.
        static constexpr std::size_t kMaxText =
            kFrontSize + put::kMaxByteDecimal + kMiddleSize + put::kMaxDecimal + 4;

    private:
        void remake(const d88::SectorDetails& s);
        char* writeOffset(char* at, std::int64_t offset);

        bool made_ = false;
        unsigned char record_[d88::kSectorRecordSize] = {};  // the record the text is of
        std::size_t frontLength_ = 0;
        std::size_t middleLength_ = 0;
        char front_[kFrontSize] = {};    // {"c":255,"h":255,"r":
        char middle_[kMiddleSize] = {};  // ,"n":255,"count":65535,...,"dataOffset":
        // The digits of a data offset but its last four: those of offsetBase_ / 10000.
        std::int64_t offsetBase_ = -1;
        std::size_t highLength_ = 0;
        char high_[put::kMaxDecimal] = {};
    };

    Output& out_;
    const char* path_;
    Listing listing_;
    bool firstDisk_ = true;
    SectorText sectorText_;
};

}  // namespace d88info
