#include "inspect/ProblemText.h"

namespace d88info {

namespace {

using d88::ProblemCode;

// Size codes whose nominal length is worth spelling out.
constexpr int kLargestShownSizeCode = 23;

void sector(Output& out, std::int64_t r) {
    out.text("sector ");
    out.decimal(r);
}

void status(Output& out, const d88::Problem& p, const char* kind) {
    sector(out, p.v[0]);
    out.text(": status 0x");
    out.hex2(unsigned(p.v[1]));
    if (kind != nullptr) {
        out.text(", ");
        out.text(kind);
    }
}

// "track T entry E" of an entry problem.
void trackEntry(Output& out, const d88::Problem& p) {
    out.text("track ");
    out.decimal(p.v[0]);
    out.text(" entry ");
    out.decimal(p.v[1]);
}

void disksEnd(Output& out, std::int64_t size) {
    out.text("the disk's end at ");
    out.decimal(size);
}

void pastDiskEnd(Output& out, const d88::Problem& p) {
    switch (p.v[0]) {
        case d88::kNoRecordFits:
            out.text("no record fits before ");
            disksEnd(out, p.v[3]);
            break;
        case d88::kRecordCrosses:
            out.text("a record crosses ");
            disksEnd(out, p.v[3]);
            break;
        default:
            sector(out, p.v[1]);
            out.text("'s data runs ");
            out.decimal(p.v[2]);
            out.text(" bytes past ");
            disksEnd(out, p.v[3]);
            break;
    }
}

void countMismatch(Output& out, const d88::Problem& p) {
    if (p.v[0] == d88::kCountDisagrees) {
        sector(out, p.v[1]);
        out.text(" says a sector count of ");
        out.decimal(p.v[2]);
        out.text(", the first record says ");
        out.decimal(p.v[3]);
        return;
    }
    out.decimal(p.v[1]);
    out.text(p.v[1] == 1 ? " record" : " records");
    out.text(p.v[0] == d88::kFewerBeforeDiskEnd ? " before the disk's end"
                                                 : " before the end of the file");
    out.text(", the sector count says ");
    out.decimal(p.v[2]);
}

}  // namespace

void writeDetail(Output& out, const d88::Problem& p, int track) {
    switch (p.code) {
        case ProblemCode::kTrailingBytes:
            out.decimal(p.v[0]);
            out.text(" bytes after the last disk, from offset ");
            out.decimal(p.v[1]);
            break;
        case ProblemCode::kMoreDisks:
            out.text("a whole disk header follows the 64th disk at offset ");
            out.decimal(p.v[0]);
            out.text("; only 64 disks are shown");
            break;
        case ProblemCode::kSizeBelowHeader:
            out.text("disk size ");
            out.decimal(p.v[0]);
            out.text(" is below the header's 688 bytes; the disks the scan finds after it are "
                     "not shown");
            break;
        case ProblemCode::kPastFileEnd:
            out.text("the disk ends ");
            out.decimal(p.v[0]);
            out.text(" bytes past the end of the file (");
            out.decimal(p.v[1]);
            out.text(" bytes)");
            break;
        case ProblemCode::kEntryInHeader:
            trackEntry(out, p);
            out.text(" points inside the header");
            break;
        case ProblemCode::kEntryPastDiskEnd:
            trackEntry(out, p);
            out.text(" lies past ");
            disksEnd(out, p.v[2]);
            break;
        case ProblemCode::kTracksOverlap:
            out.text("track ");
            out.decimal(p.v[0]);
            if (p.v[2] > 0) {
                out.text(" runs ");
                out.decimal(p.v[2]);
                out.text(" bytes into track ");
                out.decimal(p.v[1]);
            } else {
                out.text(" and track ");
                out.decimal(p.v[1]);
                out.text(" start at the same offset");
            }
            break;
        case ProblemCode::kCountZero:
            out.text("the record at position ");
            out.decimal(p.v[0]);
            if (p.v[1] >= 0) {
                out.text(" (");
                sector(out, p.v[1]);
                out.put(')');
            }
            out.text(" has a sector count of 0");
            break;
        case ProblemCode::kCountMismatch: countMismatch(out, p); break;
        case ProblemCode::kCutShort:
            out.text(p.v[0] == d88::kCutBeforeTrack
                         ? "the file ends before the track's first record, at offset "
                         : "the file ends inside the track, at offset ");
            out.decimal(p.v[1]);
            break;
        case ProblemCode::kPastDiskEnd: pastDiskEnd(out, p); break;
        case ProblemCode::kDuplicateId:
            sector(out, d88::unpackId(p.v[0]).r);
            out.text(": ID ");
            out.advance(putId(out.room(kMaxIdText), d88::unpackId(p.v[0])));
            out.text(" is carried by ");
            out.decimal(p.v[1]);
            out.text(" records");
            break;
        case ProblemCode::kIdMismatch: {
            const d88::SectorId first = d88::unpackId(p.v[2]);
            out.decimal(p.v[0]);
            out.text(" of ");
            out.decimal(p.v[1]);
            out.text(" records carry another cylinder or head than ");
            out.decimal(track >> 1);
            out.put(',');
            out.decimal(track & 1);
            out.text("; the first, sector ");
            out.byteDecimal(first.r);
            out.text(", carries ");
            out.byteDecimal(first.c);
            out.put(',');
            out.byteDecimal(first.h);
            break;
        }
        case ProblemCode::kMissingSector:
            if (p.v[0] == p.v[1]) {
                sector(out, p.v[0]);
            } else {
                out.text("sectors ");
                out.decimal(p.v[0]);
                out.text(" to ");
                out.decimal(p.v[1]);
            }
            out.text(" missing");
            break;
        case ProblemCode::kSizeMismatch:
            sector(out, p.v[0]);
            out.text(": data size ");
            out.decimal(p.v[1]);
            out.text(", but size code ");
            out.decimal(p.v[2]);
            if (p.v[2] <= kLargestShownSizeCode) {
                out.text(" means ");
                out.decimal(std::int64_t(128) << p.v[2]);
                out.text(" bytes");
            } else {
                out.text(" is out of range");
            }
            break;
        case ProblemCode::kIdCrcError: status(out, p, "ID CRC error"); break;
        case ProblemCode::kDataCrcError: status(out, p, "data CRC error"); break;
        case ProblemCode::kNoAddressMark: status(out, p, "no address mark"); break;
        case ProblemCode::kNoDataMark: status(out, p, "no data mark"); break;
        case ProblemCode::kUnknownStatus: status(out, p, nullptr); break;
    }
}

}  // namespace d88info
