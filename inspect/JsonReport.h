// The JSON report: one document on one line, valid UTF-8 whatever the image or its path hold.
//
// {"file": PATH, "fileSize": N, "problems": [P...], "disks": [{"index", "offset", "size",
//  "media", "writeProtect", "name", "nameHex", "trackTable", "problems": [P...], "tracks":
//  [{"track", "cylinder", "head", "offset", "problems": [P...], "sectors": [{"c", "h", "r", "n",
//  "count", "density", "deleted", "status", "dataSize", "dataOffset", "problems": [P...]}]}]}]}
//
// where P is {"code": CODE, "detail": TEXT}. A track whose records were not all kept adds
// "sectorsNotListed": N.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/Analysis.h"
#include "inspect/Output.h"

namespace d88info {

class JsonReport {
public:
    JsonReport(Output& out, const char* path) : out_(out), path_(path) {}
    void file(const d88::FileReport& file);
    void disk(const d88::DiskReport& disk);
    void end();
    void flush() { out_.flush(); }

private:
    void track(const d88::DiskReport& disk, const d88::TrackReport& track);
    // "problems":[...] of the problems from `first` on that belong to `record` (-1: the
    // track's or disk's own); returns the index after the last one written.
    int problems(const d88::Problem* list, int count, int first, int record, int track);
    void string(const char* s);

    // The sectors of a track mostly share all fields but R and the data offset: the text of
    // the fields before R and of those between R and the offset is kept and copied whole
    // while they stay the same.
    struct CylinderAndHead {
        char* write(char* at, const d88::SectorDetails& s);
        std::uint64_t key = 0;
        std::size_t length = 0;
        char text[24];  // {"c":255,"h":255,"r":
    };
    struct SizeAndMarks {
        char* write(char* at, const d88::SectorDetails& s);
        std::uint64_t keyLow = 0;
        std::uint64_t keyHigh = 0;
        std::size_t length = 0;
        // ,"n":255,"count":65535,"density":255,"deleted":255,"status":255,"dataSize":65535,
        // "dataOffset": and the 4 bytes the last number's copy may write
        char text[104];
    };

    // Data offsets grow by a sector at a time: the digits above the last four are kept.
    struct DataOffset {
        char* write(char* at, std::int64_t offset);
        std::int64_t base = 0;  // the offset the kept digits stand for, its last four zero
        std::size_t length = 0;
        char text[24];
    };

    Output& out_;
    const char* path_;
    bool firstDisk_ = true;
    CylinderAndHead cylinderAndHead_;
    SizeAndMarks sizeAndMarks_;
    DataOffset dataOffset_;
};

}  // namespace d88info
