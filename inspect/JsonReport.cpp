#include "inspect/JsonReport.h"

#include <cstring>

#include "inspect/ProblemText.h"

namespace inspect {

namespace {

// Where R lies in a record.
constexpr int kSectorNumberOffset = 2;

}  // namespace

// The pieces are written as a JsonWriter writes them, into room of their own, and copied
// into the kept pieces whole.
void JsonReport::SectorText::remake(const d88::SectorDetails& s) {
    char room[output::Output::kMaxRoom];
    output::Output front(room, sizeof room, nullptr);
    output::JsonWriter json(front);
    json.beginObject();
    json.member("c", s.id().c);
    json.member("h", s.id().h);
    json.key("r");
    std::size_t length = 0;
    std::memcpy(front_, front.buffered(length), sizeof front_);
    frontLength_ = length;

    output::Output middle(room, sizeof room, nullptr);
    output::JsonWriter more(middle);
    more.continueObject();
    more.member("n", s.id().n);
    more.member("count", s.sectorCount());
    more.member("density", s.density());
    more.member("deleted", s.deletedMark());
    more.member("status", s.status());
    more.member("dataSize", s.dataSize());
    more.key("dataOffset");
    std::memcpy(middle_, middle.buffered(length), sizeof middle_);
    middleLength_ = length;

    output::Output end(room, sizeof room, nullptr);
    output::JsonWriter last(end);
    last.continueObject();
    last.key("problems");
    last.beginArray();
    last.endArray();
    last.endObject();
    std::memcpy(end_, end.buffered(length), sizeof end_);
    endLength_ = length;
}

inline char* JsonReport::SectorText::writeEnd(char* at) {
    std::memcpy(at, end_, sizeof end_);
    return at + endLength_;
}

// Of a data offset only its last four digits change from one sector to the next: the digits
// before them are those of offsetBase_ / 10000 while offset - offsetBase_ stays below 10000.
inline char* JsonReport::SectorText::writeOffset(char* at, std::int64_t offset) {
    constexpr std::int64_t kLow = 10000;
    if (offset < kLow) return output::put::decimal(at, offset);
    std::int64_t low = offset - offsetBase_;
    if (offsetBase_ < 0 || low < 0 || low >= kLow) {
        offsetBase_ = offset - offset % kLow;
        low = offset - offsetBase_;
        highLength_ = std::size_t(output::put::decimal(high_, offsetBase_ / kLow) - high_);
    }
    std::memcpy(at, high_, sizeof high_);
    at += highLength_;
    const auto high = unsigned(low) / 100;
    const auto rest = unsigned(low) % 100;
    at[0] = char('0' + high / 10);
    at[1] = char('0' + high % 10);
    at[2] = char('0' + rest / 10);
    at[3] = char('0' + rest % 10);
    return at + 4;
}

inline char* JsonReport::SectorText::write(char* at, const d88::SectorDetails& s) {
    // The record but its R, compared in place: a copy with R cleared would be written and read
    // back in pieces of different sizes, which the processor does slowly.
    const unsigned char* record = s.record.bytes;
    constexpr int kAfterR = kSectorNumberOffset + 1;
    if (!made_ || std::memcmp(record, record_, kSectorNumberOffset) != 0 ||
        std::memcmp(record + kAfterR, record_ + kAfterR, d88::kSectorRecordSize - kAfterR) != 0) {
        std::memcpy(record_, record, sizeof record_);
        made_ = true;
        remake(s);
    }
    std::memcpy(at, front_, sizeof front_);
    at = output::put::byteDecimal(at + frontLength_, s.id().r);
    std::memcpy(at, middle_, sizeof middle_);
    return writeOffset(at + middleLength_, s.dataOffset);
}

void JsonReport::problem(const d88::Problem& p) {
    repeated_.write(json_.startValue(), p, [&p](output::Output& out) {
        output::JsonWriter json(out);
        json.beginObject();
        json.plainMember("code", d88::problemCodeName(p.code()));
        json.key("detail");
        // Details are plain ASCII without quotes or backslashes.
        json.startValue().put('"');
        writeDetail(out, p);
        out.put('"');
        json.key("values");
        json.startValue();
        writeValues(out, p);
    });
    json_.continueObject();
    if (listing_ == Listing::kTrackSummary && p.record >= 0) json_.member("record", p.record);
    json_.endObject();
}

int JsonReport::problems(const d88::Problem* list, int count, int first, int record) {
    json_.key("problems");
    json_.beginArray();
    int i = first;
    for (; i < count && list[i].record == record; ++i) problem(list[i]);
    json_.endArray();
    return i;
}

void JsonReport::file(const d88::FileReport& file) {
    json_.beginObject();
    json_.stringMember("file", path_);
    json_.member("fileSize", file.fileSize);
    problems(file.problems, file.problemCount, 0, -1);
    json_.key("disks");
    json_.beginArray();
}

void JsonReport::disk(const d88::DiskReport& disk) {
    const d88::DiskFacts& facts = disk.facts;
    json_.beginObject();
    json_.member("index", disk.index);
    json_.member("offset", facts.offset);
    json_.member("size", facts.size);
    // The field as stored: a size of 0x80000000 or more reads as negative above.
    json_.member("sizeUnsigned", std::uint32_t(facts.size));
    json_.member("media", facts.mediaType);
    json_.member("writeProtect", facts.writeProtect);
    // Plain bytes as they are, every other byte as \xNN text, so the name is always UTF-8;
    // nameHex holds the bytes themselves.
    json_.key("name");
    json_.startValue().put('"');
    for (int i = 0; i < facts.nameLength; ++i) {
        const unsigned char byte = facts.name[i];
        if (byte == '"') {
            out_.literal("\\\"");
        } else if (output::isPlainNameByte(byte)) {
            out_.put(char(byte));
        } else {
            out_.literal("\\\\x");
            out_.hex2(byte);
        }
    }
    out_.put('"');
    json_.key("nameHex");
    json_.startValue().put('"');
    for (int i = 0; i < facts.nameLength; ++i) out_.hex2(facts.name[i]);
    out_.put('"');
    json_.member("trackTable", facts.trackTableSize);
    problems(disk.problems, disk.problemCount, 0, -1);
    json_.key("tracks");
    json_.beginArray();
    for (int t = 0; t < disk.trackCount; ++t) track(disk, disk.tracks[t]);
    json_.endArray();
    json_.endObject();
}

void JsonReport::track(const d88::DiskReport& disk, const d88::TrackReport& track) {
    json_.beginObject();
    json_.member("track", track.track);
    json_.member("cylinder", track.track >> 1);
    json_.member("head", track.track & 1);
    json_.member("offset", track.walk.start);
    const d88::Problem* list = disk.problemsOf(track);
    if (listing_ == Listing::kTrackSummary) {
        json_.member("records", track.recordsKept);
        json_.key("problems");
        json_.beginArray();
        for (int i = 0; i < track.problemCount; ++i) problem(list[i]);
        json_.endArray();
        json_.endObject();
        return;
    }
    // The track's own problems come first, then its sectors' in stored order.
    int next = problems(list, track.problemCount, 0, -1);
    if (track.listingFull) json_.member("sectorsNotListed", track.walk.records - track.recordsKept);
    json_.key("sectors");
    json_.beginArray();
    const d88::SectorDetails* sectors = disk.sectorsOf(track);
    for (int i = 0; i < track.recordsKept; ++i) {
        // One sector's fields up to its data offset are written straight into the buffer:
        // there are tens of thousands.
        output::Output& out = json_.out();
        char* at = sectorText_.write(json_.valueRoom(SectorText::kMaxText), sectors[i]);
        if (next < track.problemCount && list[next].record == i) {
            out.advance(at);
            json_.continueObject();
            next = problems(list, track.problemCount, next, i);
            json_.endObject();
        } else {
            out.advance(sectorText_.writeEnd(at));
        }
    }
    json_.endArray();
    json_.endObject();
}

void JsonReport::end() {
    json_.endArray();
    json_.endObject();
    out_.put('\n');
    out_.flush();
}

}  // namespace inspect
