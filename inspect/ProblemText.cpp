/*
 * Turns a d88::Problem into output in two forms made from the same stored values: an English
 * detail and a JSON object. For the detail, std::visit picks a detail overload by the type of the
 * values held, so no problem code is switched on. For JSON, the value struct hands its own values
 * by name to Fields, which passes them to the writer. RepeatedProblem relies on sameSectorProblem
 * to decide when earlier words can be copied, so what that function compares has to keep up with
 * what the sector details print.
 */
#include "inspect/ProblemText.h"

#include <type_traits>

#include "output/Json.h"

namespace inspect {

namespace {

// Size codes whose nominal length is worth spelling out.
constexpr int kLargestSpelledOutSizeCode = 23;

// Ends without a space or punctuation, because callers continue it in different ways: "'s data
// runs", ": ID", " missing".
void sector(output::Output& out, std::int64_t r) {
    out.text("sector ");
    out.decimal(r);
}

// "the disk's end at disk offset N": the disk's size is where it ends, counted from its start.
void disksEnd(output::Output& out, std::int32_t size) {
    out.text("the disk's end at disk offset ");
    out.decimal(size);
}

void detail(output::Output& out, const d88::problem::TrailingBytes& v) {
    out.decimal(v.bytes);
    out.text(" bytes after the last disk, from file offset ");
    out.decimal(v.fileOffset);
}

void detail(output::Output& out, const d88::problem::MoreDisks& v) {
    out.text("a whole disk header follows the 64th disk at file offset ");
    out.decimal(v.fileOffset);
    out.text("; only 64 disks are shown");
}

void detail(output::Output& out, const d88::problem::MisalignedDisk& v) {
    out.text("a sound disk header at file offset ");
    out.decimal(v.fileOffset);
    out.text(", ");
    out.decimal(v.shift);
    out.text(" bytes after where disk ");
    out.decimal(v.disk);
    out.text(" was expected");
}

// A value of 32 bits in eight upper-case hexadecimal digits.
void hex32(output::Output& out, std::uint32_t value) {
    out.text("0x");
    // Bytes go out from the highest down, at shifts 24, 16, 8 and 0, so 0x80000010 is written as
    // 80, 00, 00, 10 after the prefix.
    for (int shift = 24; shift >= 0; shift -= 8) out.hex2(unsigned(value >> shift) & 0xFF);
}

void detail(output::Output& out, const d88::problem::SizeBelowHeader& v) {
    out.text("disk size ");
    if (v.size < 0) {
        // Stored as 0x80000000 or more: shown as stored, and as the reader takes it.
        const std::uint32_t stored = std::uint32_t(v.size);
        // The unsigned copy keeps the bits and prints as a positive number: 0x80000000 gives
        // 2147483648 here, while v.size below gives -2147483648.
        hex32(out, stored);
        out.text(" (");
        out.decimal(stored);
        out.text(") is read as negative, ");
        out.decimal(v.size);
        out.text(", so it");
    } else {
        out.decimal(v.size);
    }
    // Finishes the sentence of both branches, "disk size 100 is below" and "so it is below", so a
    // change of its opening words has to read well after either.
    out.text(" is below the header's 688 bytes: no track can be read, and the disks the scan "
             "finds after it are not shown");
}

void detail(output::Output& out, const d88::problem::PastFileEnd& v) {
    out.text("the disk ends ");
    out.decimal(v.bytesBeyond);
    out.text(" bytes past the end of the file (");
    out.decimal(v.fileSize);
    out.text(" bytes)");
}

void detail(output::Output& out, const d88::problem::EntryInHeader& v) {
    out.text("track ");
    out.decimal(v.track);
    out.text(" entry ");
    out.decimal(v.entry);
    out.text(" points inside the header");
}

void detail(output::Output& out, const d88::problem::EntryPastDiskEnd& v) {
    out.text("track ");
    out.decimal(v.track);
    out.text(" entry ");
    out.decimal(v.entry);
    out.text(" lies past ");
    disksEnd(out, v.diskSize);
}

void detail(output::Output& out, const d88::problem::TracksOverlap& v) {
    out.text("track ");
    out.decimal(v.track);
    // With no count of overlapping bytes the two tracks begin at one offset, which gets its own
    // wording, since "runs 0 bytes into" would read as no overlap at all.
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

// Gives the position as well as the sector number, since several records of a track may carry the
// same number and only the position tells them apart.
void detail(output::Output& out, const d88::problem::CountZero& v) {
    out.text("the record at position ");
    out.decimal(v.position);
    out.text(" (");
    sector(out, v.r);
    out.text(") has a sector count of 0");
}

void detail(output::Output& out, const d88::problem::CountMismatch& v) {
    using Form = d88::problem::CountMismatch::Form;
    // This form sets one record's own count against the first record's. The other two forms set
    // the number of records found against that first count, as in "9 records before the disk's
    // end, the sector count says 16", so they share the code below and this one returns early.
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

void detail(output::Output& out, const d88::problem::CutShort& v) {
    out.text(v.form == d88::problem::CutShort::Form::kBeforeTrack
                 ? "the file ends before the track's first record, at file offset "
                 : "the file ends inside the track, at file offset ");
    out.decimal(v.fileEnd);
}

void detail(output::Output& out, const d88::problem::PastDiskEnd& v) {
    using Form = d88::problem::PastDiskEnd::Form;
    // Each case writes a beginning that the shared call after the switch completes with the disk's
    // end, so it must stop right before that noun, with a trailing space: "sector 5's data runs 16
    // bytes past " and then "the disk's end at disk offset N".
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

void detail(output::Output& out, const d88::problem::DuplicateId& v) {
    sector(out, v.id.r);
    out.text(": ID ");
    // putId checks no bounds, so room for the longest ID, 15 bytes, is asked for first. advance
    // then counts only the bytes really written, 7 for "0,0,1,1".
    out.advance(putId(out.room(kMaxIdText), v.id));
    out.text(" is carried by ");
    out.decimal(v.records);
    out.text(" records");
}

void detail(output::Output& out, const d88::problem::IdMismatch& v) {
    out.decimal(v.mismatched);
    out.text(" of ");
    out.decimal(v.records);
    out.text(" records carry another cylinder or head than ");
    // The expected pair is derived from the track number: track 55 gives cylinder 27 (55 >> 1) and
    // head 1 (55 & 1). Only the first record that differs is quoted in full.
    out.decimal(v.track >> 1);
    out.put(',');
    out.decimal(v.track & 1);
    out.text("; the first, sector ");
    out.decimal(v.first.r);
    out.text(", carries ");
    out.decimal(v.first.c);
    out.put(',');
    out.decimal(v.first.h);
}

void detail(output::Output& out, const d88::problem::MissingSector& v) {
    // Both ends are inclusive: 3 and 5 read "sectors 3 to 5", while equal ends name a single
    // sector.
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

void detail(output::Output& out, const d88::problem::SizeMismatch& v) {
    sector(out, v.r);
    out.text(": data size ");
    out.decimal(v.dataSize);
    out.text(", but size code ");
    out.decimal(v.n);
    // A size code doubles 128 bytes that many times: 2 means 512, 3 means 1024, and the limit of
    // 23 means 1073741824. The test has to come before the shift, because a 64-bit value must not
    // be shifted by 64 or more and an ID field can hold up to 255.
    if (v.n <= kLargestSpelledOutSizeCode) {
        out.text(" means ");
        out.decimal(std::int64_t(128) << v.n);
        out.text(" bytes");
    } else {
        out.text(" is out of range");
    }
}

// `kind` names what the status stands for; null for a status that stands for nothing known.
void statusDetail(output::Output& out, const d88::problem::MarkedStatus& v, const char* kind) {
    sector(out, v.r);
    out.text(": status 0x");
    out.hex2(unsigned(v.status));
    if (kind != nullptr) {
        out.text(", ");
        out.text(kind);
    }
}

// The status problems share the fields of MarkedStatus and differ by type alone, so the overload
// chosen is what supplies the kind's words.
void detail(output::Output& out, const d88::problem::IdCrcError& v) { statusDetail(out, v, "ID CRC error"); }
void detail(output::Output& out, const d88::problem::DataCrcError& v) {
    statusDetail(out, v, "data CRC error");
}
void detail(output::Output& out, const d88::problem::NoAddressMark& v) {
    statusDetail(out, v, "no address mark");
}
void detail(output::Output& out, const d88::problem::NoDataMark& v) { statusDetail(out, v, "no data mark"); }
void detail(output::Output& out, const d88::problem::UnknownStatus& v) { statusDetail(out, v, nullptr); }

}  // namespace

// Visits the values of a and looks for the same type in b. A false answer only costs writing the
// words afresh, but a wrong true would make RepeatedProblem copy words that do not fit. A value
// newly printed in a sector problem's detail therefore has to be compared here too.
bool sameSectorProblem(const d88::Problem& a, const d88::Problem& b) {
    return std::visit(
        [&b](const auto& x) {
            using Values = std::decay_t<decltype(x)>;
            // Null when b holds another type; two status problems with equal fields but different
            // types thus stay different.
            const Values* y = std::get_if<Values>(&b.values);
            if (y == nullptr) return false;
            if constexpr (std::is_same_v<Values, d88::problem::SizeMismatch>) {
                return x.r == y->r && x.dataSize == y->dataSize && x.n == y->n;
            } else if constexpr (std::is_base_of_v<d88::problem::MarkedStatus, Values>) {
                // The kind's words need no comparison, since they follow from the type already
                // matched above.
                return x.r == y->r && x.status == y->status;
            } else {
                // A disk's or a track's problems are each written once.
                return false;
            }
        },
        a.values);
}

// Overload resolution happens at compile time for each type the variant can hold, so a new type
// without a matching detail fails to build here.
void writeDetail(output::Output& out, const d88::Problem& problem) {
    std::visit([&out](const auto& values) { detail(out, values); }, problem.values);
}

namespace {

const char* formName(d88::problem::CountMismatch::Form form) {
    using Form = d88::problem::CountMismatch::Form;
    switch (form) {
        case Form::kRecordDisagrees: return "record-disagrees";
        case Form::kFewerBeforeDiskEnd: return "fewer-before-disk-end";
        case Form::kFewerBeforeFileEnd: return "fewer-before-file-end";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can still warn when a new form is left without a name.
    return "";
}

const char* formName(d88::problem::CutShort::Form form) {
    return form == d88::problem::CutShort::Form::kBeforeTrack ? "before-track" : "inside-track";
}

const char* formName(d88::problem::PastDiskEnd::Form form) {
    using Form = d88::problem::PastDiskEnd::Form;
    switch (form) {
        case Form::kNoRecordFits: return "no-record-fits";
        case Form::kRecordCrosses: return "record-crosses";
        case Form::kDataCrosses: return "data-crosses";
        case Form::kUnlistedDataCrosses: return "unlisted-data-crosses";
    }
    return "";
}

// The JSON fields of a problem's values, as each struct hands them over by name; a form by
// its name, an ID as its four numbers.
struct Fields {
    // A reference to the caller's writer, which must outlive this object and have an object open
    // when the values arrive.
    output::JsonWriter& json;
    void operator()(const char* name, std::int64_t value) {
        json.keyNamed(name);
        json.number(value);
    }
    // Taken for enum values only, so plain numbers go to the overload above. The name handed over
    // is ignored: the member is called "form" whatever the struct calls it.
    template <typename Form, typename = std::enable_if_t<std::is_enum_v<Form>>>
    void operator()(const char*, Form form) {
        json.plainMember("form", formName(form));
    }
    void id(const d88::SectorId& id) { output::writeIdMembers(json, id); }
};

}  // namespace

void writeValues(output::Output& out, const d88::Problem& p) {
    output::JsonWriter json(out);
    Fields fields{json};
    json.beginObject();
    // The member order in the JSON is the order in which eachValue makes its calls.
    std::visit([&fields](const auto& v) { v.eachValue(fields); }, p.values);
    json.endObject();
}

}  // namespace inspect
