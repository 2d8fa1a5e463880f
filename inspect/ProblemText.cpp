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

// "the disk's end at disk offset N": the disk's size is where it ends, counted from its start.
void disksEnd(Output& out, std::int32_t size) {
    out.text("the disk's end at disk offset ");
    out.decimal(size);
}

void detail(Output& out, const d88::problem::TrailingBytes& v) {
    out.decimal(v.bytes);
    out.text(" bytes after the last disk, from file offset ");
    out.decimal(v.fileOffset);
}

void detail(Output& out, const d88::problem::MoreDisks& v) {
    out.text("a whole disk header follows the 64th disk at file offset ");
    out.decimal(v.fileOffset);
    out.text("; only 64 disks are shown");
}

void detail(Output& out, const d88::problem::MisalignedDisk& v) {
    out.text("a sound disk header at file offset ");
    out.decimal(v.fileOffset);
    out.text(", ");
    out.decimal(v.shift);
    out.text(" bytes after where disk ");
    out.decimal(v.disk);
    out.text(" was expected");
}

// A value of 32 bits in eight upper-case hexadecimal digits.
void hex32(Output& out, std::uint32_t value) {
    out.text("0x");
    for (int shift = 24; shift >= 0; shift -= 8) out.hex2(unsigned(value >> shift) & 0xFF);
}

void detail(Output& out, const d88::problem::SizeBelowHeader& v) {
    out.text("disk size ");
    if (v.size < 0) {
        // Stored as 0x80000000 or more: shown as stored, and as the reader takes it.
        const std::uint32_t stored = std::uint32_t(v.size);
        hex32(out, stored);
        out.text(" (");
        out.decimal(stored);
        out.text(") is read as negative, ");
        out.decimal(v.size);
        out.text(", so it");
    } else {
        out.decimal(v.size);
    }
    out.text(" is below the header's 688 bytes: no track can be read, and the disks the scan "
             "finds after it are not shown");
}

void detail(Output& out, const d88::problem::PastFileEnd& v) {
    out.text("the disk ends ");
    out.decimal(v.bytesBeyond);
    out.text(" bytes past the end of the file (");
    out.decimal(v.fileSize);
    out.text(" bytes)");
}

void detail(Output& out, const d88::problem::EntryInHeader& v) {
    out.text("track ");
    out.decimal(v.track);
    out.text(" entry ");
    out.decimal(v.entry);
    out.text(" points inside the header");
}

void detail(Output& out, const d88::problem::EntryPastDiskEnd& v) {
    out.text("track ");
    out.decimal(v.track);
    out.text(" entry ");
    out.decimal(v.entry);
    out.text(" lies past ");
    disksEnd(out, v.diskSize);
}

void detail(Output& out, const d88::problem::TracksOverlap& v) {
    out.text("track ");
    out.decimal(v.track);
    if (v.bytes > 0) {
        out.text(" runs ");
        out.decimal(v.bytes);
        out.text(" bytes into track ");
        out.decimal(v.next);
    } else {
        out.text(" and track ");
        out.decimal(v.next);
        out.text(" start at the same offset");
    }
}

void detail(Output& out, const d88::problem::CountZero& v) {
    out.text("the record at position ");
    out.decimal(v.position);
    out.text(" (");
    sector(out, v.r);
    out.text(") has a sector count of 0");
}

void detail(Output& out, const d88::problem::CountMismatch& v) {
    using Form = d88::problem::CountMismatch::Form;
    if (v.form == Form::kRecordDisagrees) {
        sector(out, v.r);
        out.text(" says a sector count of ");
        out.decimal(v.count);
        out.text(", the first record says ");
        out.decimal(v.firstCount);
        return;
    }
    out.decimal(v.records);
    out.text(v.records == 1 ? " record" : " records");
    out.text(v.form == Form::kFewerBeforeDiskEnd ? " before the disk's end"
                                                 : " before the end of the file");
    out.text(", the sector count says ");
    out.decimal(v.firstCount);
}

void detail(Output& out, const d88::problem::CutShort& v) {
    out.text(v.form == d88::problem::CutShort::Form::kBeforeTrack
                 ? "the file ends before the track's first record, at file offset "
                 : "the file ends inside the track, at file offset ");
    out.decimal(v.fileEnd);
}

void detail(Output& out, const d88::problem::PastDiskEnd& v) {
    using Form = d88::problem::PastDiskEnd::Form;
    switch (v.form) {
        case Form::kNoRecordFits: out.text("no record fits before "); break;
        case Form::kRecordCrosses: out.text("a record crosses "); break;
        case Form::kDataCrosses:
            sector(out, v.r);
            out.text("'s data runs ");
            out.decimal(v.bytesBeyond);
            out.text(" bytes past ");
            break;
        case Form::kUnlistedDataCrosses:
            out.text("the data of the record at position ");
            out.decimal(v.position);
            out.text(", not listed, runs ");
            out.decimal(v.bytesBeyond);
            out.text(" bytes past ");
            break;
    }
    disksEnd(out, v.diskSize);
}

void detail(Output& out, const d88::problem::DuplicateId& v) {
    sector(out, v.id.r);
    out.text(": ID ");
    out.advance(putId(out.room(kMaxIdText), v.id));
    out.text(" is carried by ");
    out.decimal(v.records);
    out.text(" records");
}

void detail(Output& out, const d88::problem::IdMismatch& v, int track) {
    out.decimal(v.mismatched);
    out.text(" of ");
    out.decimal(v.records);
    out.text(" records carry another cylinder or head than ");
    out.decimal(track >> 1);
    out.put(',');
    out.decimal(track & 1);
    out.text("; the first, sector ");
    out.decimal(v.first.r);
    out.text(", carries ");
    out.decimal(v.first.c);
    out.put(',');
    out.decimal(v.first.h);
}

void detail(Output& out, const d88::problem::MissingSector& v) {
    if (v.first == v.last) {
        sector(out, v.first);
    } else {
        out.text("sectors ");
        out.decimal(v.first);
        out.text(" to ");
        out.decimal(v.last);
    }
    out.text(" missing");
}

void detail(Output& out, const d88::problem::SizeMismatch& v) {
    sector(out, v.r);
    out.text(": data size ");
    out.decimal(v.dataSize);
    out.text(", but size code ");
    out.decimal(v.n);
    if (v.n <= kLargestShownSizeCode) {
        out.text(" means ");
        out.decimal(std::int64_t(128) << v.n);
        out.text(" bytes");
    } else {
        out.text(" is out of range");
    }
}

// `kind` names what the status stands for; null for a status that stands for nothing known.
void detail(Output& out, const d88::problem::MarkedStatus& v, const char* kind) {
    sector(out, v.r);
    out.text(": status 0x");
    out.hex2(unsigned(v.status));
    if (kind != nullptr) {
        out.text(", ");
        out.text(kind);
    }
}

}  // namespace

void writeDetail(Output& out, const d88::Problem& p, int track) {
    const d88::Problem::Values& v = p.values;
    switch (p.code) {
        case ProblemCode::kTrailingBytes: detail(out, v.trailingBytes); break;
        case ProblemCode::kMoreDisks: detail(out, v.moreDisks); break;
        case ProblemCode::kMisalignedDisk: detail(out, v.misalignedDisk); break;
        case ProblemCode::kSizeBelowHeader: detail(out, v.sizeBelowHeader); break;
        case ProblemCode::kPastFileEnd: detail(out, v.pastFileEnd); break;
        case ProblemCode::kEntryInHeader: detail(out, v.entryInHeader); break;
        case ProblemCode::kEntryPastDiskEnd: detail(out, v.entryPastDiskEnd); break;
        case ProblemCode::kTracksOverlap: detail(out, v.tracksOverlap); break;
        case ProblemCode::kCountZero: detail(out, v.countZero); break;
        case ProblemCode::kCountMismatch: detail(out, v.countMismatch); break;
        case ProblemCode::kCutShort: detail(out, v.cutShort); break;
        case ProblemCode::kPastDiskEnd: detail(out, v.pastDiskEnd); break;
        case ProblemCode::kDuplicateId: detail(out, v.duplicateId); break;
        case ProblemCode::kIdMismatch: detail(out, v.idMismatch, track); break;
        case ProblemCode::kMissingSector: detail(out, v.missingSector); break;
        case ProblemCode::kSizeMismatch: detail(out, v.sizeMismatch); break;
        case ProblemCode::kIdCrcError: detail(out, v.markedStatus, "ID CRC error"); break;
        case ProblemCode::kDataCrcError: detail(out, v.markedStatus, "data CRC error"); break;
        case ProblemCode::kNoAddressMark: detail(out, v.markedStatus, "no address mark"); break;
        case ProblemCode::kNoDataMark: detail(out, v.markedStatus, "no data mark"); break;
        case ProblemCode::kUnknownStatus: detail(out, v.markedStatus, nullptr); break;
    }
}

}  // namespace d88info
