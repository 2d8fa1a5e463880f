// The disk map: every disk as one SVG drawing, a row per track of its table and a cell per
// record in stored order, coloured and lettered by what the record holds; on disk 0 the runs
// that varnop cuts its files from are outlined and named.
//
// Every record is one <rect class="sector"> with data-track (the table index), data-r,
// data-status (decimal) and the rest of its record as data-c, data-h, data-n, data-size,
// data-offset (file offset of its data) and data-index (its position in the track); in the
// page's form of a disk's map only data-track, data-index and data-r. Each row
// is a <g class="track" data-track>; each file a <g class="file" data-file> of outline shapes
// only. Text from the image is escaped for XML, so the drawing is well-formed UTF-8 whatever
// the image holds.
#pragma once

#include <cstdint>

#include "cut/CutAccount.h"
#include "d88/Analysis.h"
#include "inspect/NamedRuns.h"
#include "output/Output.h"

namespace inspect {

// Where a map of several disks takes each disk's named runs from: the runs to outline on
// `disk`, or null for none.
class RunSource {
public:
    virtual const NamedRuns* runsOf(const d88::DiskReport& disk) = 0;

protected:
    ~RunSource() = default;
};

class MapReport {
public:
    // The whole file as one SVG document (d88info --map): the legend, then the disks one
    // below the other, disk 0 with the runs of `cut` (its cut's accounts) outlined. The
    // root's size is found from the disks' outlines.
    static constexpr bool kLaysOutEveryDisk = true;
    MapReport(output::Output& out, const cut::CutAccounts& cut) : out_(out), cut_(&cut) {}
    // The same with each disk's runs from `source`: a disk's files and system areas.
    MapReport(output::Output& out, RunSource& source) : out_(out), source_(&source) {}
    void file(const d88::FileReport& file, const d88::DiskOutline (&outlines)[d88::kMaxDisks]);
    void disk(const d88::DiskReport& disk);
    void end();
    void flush() { out_.flush(); }

    // Which of a record's fields its cell carries: all, or only its place and R. The page
    // reads the rest from a table of the disk's records when it needs them: a drawing of
    // thousands of cells is parsed again at each opening of a disk, and the six fields left
    // out were some half of the time that took.
    enum class RecordFields { kAll, kPlaceAndR };

    // One disk's map as a document of its own, with the runs of `cut` outlined when it is
    // given (the accounts of the cut of that disk).
    static void writeDisk(output::Output& out, const d88::DiskReport& disk,
                          const cut::CutAccounts* cut, RecordFields fields);
    // The same with `runs` outlined, when given.
    static void writeDisk(output::Output& out, const d88::DiskReport& disk,
                          const NamedRuns* runs, RecordFields fields);
    // The fields of every record that a disk's map draws a cell for, as one JSON array: an
    // array for each track of the table (empty for an absent track) holding seven numbers a
    // record in the order of its cells: C, H, R, N, status, data size and the file offset of
    // the record's data.
    static void writeRecordTable(output::Output& out, const d88::DiskReport& disk);
    // The legend as a document of its own.
    static void writeLegend(output::Output& out);

private:
    // A drawing nested at `top`, or a document of its own when `standalone`.
    static void drawDisk(output::Output& out, const d88::DiskReport& disk,
                         const NamedRuns* runs, int top, bool standalone, RecordFields fields);
    static void drawLegend(output::Output& out, int top, bool standalone);

    output::Output& out_;
    const cut::CutAccounts* cut_ = nullptr;
    RunSource* source_ = nullptr;
    int nextTop_ = 0;
};

}  // namespace inspect
