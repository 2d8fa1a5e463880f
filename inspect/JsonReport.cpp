#include "inspect/JsonReport.h"

#include <cstring>

#include "inspect/ProblemText.h"

namespace d88info {

namespace {

// Where R lies in a record.
constexpr int kSectorNumberOffset = 2;

// The length of the well-formed UTF-8 sequence at `s` (at most `left` bytes), 0 if there is
// none: overlong forms, surrogates and code points above U+10FFFF do not count.
int utf8Length(const unsigned char* s, std::size_t left) {
    const unsigned char lead = s[0];
    int length;
    unsigned minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < std::size_t(length)) return 0;
    unsigned code = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void JsonReport::SectorText::remake(const d88::SectorDetails& s) {
    char* end = put::literal(front_, "{\"c\":");
    end = put::byteDecimal(end, s.id().c);
    end = put::literal(end, ",\"h\":");
    end = put::byteDecimal(end, s.id().h);
    end = put::literal(end, ",\"r\":");
    frontLength_ = std::size_t(end - front_);
    end = put::literal(middle_, ",\"n\":");
    end = put::byteDecimal(end, s.id().n);
    end = put::literal(end, ",\"count\":");
    end = put::decimal(end, s.sectorCount());
    end = put::literal(end, ",\"density\":");
    end = put::byteDecimal(end, unsigned(s.density()));
    end = put::literal(end, ",\"deleted\":");
    end = put::byteDecimal(end, unsigned(s.deletedMark()));
    end = put::literal(end, ",\"status\":");
    end = put::byteDecimal(end, unsigned(s.status()));
    end = put::literal(end, ",\"dataSize\":");
    end = put::decimal(end, s.dataSize());
    end = put::literal(end, ",\"dataOffset\":");
    middleLength_ = std::size_t(end - middle_);
}

// Of a data offset only its last four digits change from one sector to the next; the others
// are kept. It takes 6 to 7% off the JSON row of bench/budget.sh (64 disks), and with the
// analysis's pass over sound tracks (2 to 9%), which fall short of a tenth each, it keeps the
// row within its target: written plainly, with that pass too, the row takes 2.0 to 2.1 times
// cat's time, against at most 2.
inline char* JsonReport::SectorText::writeOffset(char* at, std::int64_t offset) {
    constexpr std::int64_t kLow = 10000;
    if (offset < kLow) return put::decimal(at, offset);
    std::int64_t low = offset - offsetBase_;
    if (offsetBase_ < 0 || low < 0 || low >= kLow) {
        offsetBase_ = offset - offset % kLow;
        low = offset - offsetBase_;
        highLength_ = std::size_t(put::decimal(high_, offsetBase_ / kLow) - high_);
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
    at = put::byteDecimal(at + frontLength_, s.id().r);
    std::memcpy(at, middle_, sizeof middle_);
    return writeOffset(at + middleLength_, s.dataOffset);
}

void writeJsonString(Output& out, const char* s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    const std::size_t size = std::strlen(s);
    out.put('"');
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        if (byte == '"' || byte == '\\') {
            out.put('\\');
            out.put(char(byte));
            ++i;
        } else if (isControlByte(byte)) {
            out.literal("\\u00");
            out.hex2(byte);
            ++i;
        } else if (byte < 0x80) {
            out.put(char(byte));
            ++i;
        } else if (const int length = utf8Length(bytes + i, size - i)) {
            out.bytes(s + i, std::size_t(length));
            i += std::size_t(length);
        } else {
            out.literal("\xEF\xBF\xBD");
            ++i;
        }
    }
    out.put('"');
}

void JsonReport::problem(const d88::Problem& p) {
    out_.literal("{\"code\":\"");
    out_.text(d88::problemCodeName(p.code()));
    out_.literal("\",\"detail\":\"");
    writeDetail(out_, p);
    out_.literal("\",\"values\":");
    writeValues(out_, p);
    if (listing_ == Listing::kTrackSummary && p.record >= 0) {
        out_.literal(",\"record\":");
        out_.decimal(p.record);
    }
    out_.put('}');
}

int JsonReport::problems(const d88::Problem* list, int count, int first, int record) {
    out_.literal("\"problems\":[");
    int i = first;
    for (; i < count && list[i].record == record; ++i) {
        if (i > first) out_.put(',');
        problem(list[i]);
    }
    out_.put(']');
    return i;
}

void JsonReport::file(const d88::FileReport& file) {
    out_.literal("{\"file\":");
    writeJsonString(out_, path_);
    out_.literal(",\"fileSize\":");
    out_.decimal(file.fileSize);
    out_.put(',');
    problems(file.problems, file.problemCount, 0, -1);
    out_.literal(",\"disks\":[");
}

void JsonReport::disk(const d88::DiskReport& disk) {
    const d88::DiskFacts& facts = disk.facts;
    if (!firstDisk_) out_.put(',');
    firstDisk_ = false;
    out_.literal("{\"index\":");
    out_.decimal(disk.index);
    out_.literal(",\"offset\":");
    out_.decimal(facts.offset);
    out_.literal(",\"size\":");
    out_.decimal(facts.size);
    // The field as stored: a size of 0x80000000 or more reads as negative above.
    out_.literal(",\"sizeUnsigned\":");
    out_.decimal(std::uint32_t(facts.size));
    out_.literal(",\"media\":");
    out_.decimal(facts.mediaType);
    out_.literal(",\"writeProtect\":");
    out_.decimal(facts.writeProtect);
    // Plain bytes as they are, every other byte as \xNN text, so the name is always UTF-8;
    // nameHex holds the bytes themselves.
    out_.literal(",\"name\":\"");
    for (int i = 0; i < facts.nameLength; ++i) {
        const unsigned char byte = facts.name[i];
        if (byte == '"') {
            out_.literal("\\\"");
        } else if (isPlainNameByte(byte)) {
            out_.put(char(byte));
        } else {
            out_.literal("\\\\x");
            out_.hex2(byte);
        }
    }
    out_.literal("\",\"nameHex\":\"");
    for (int i = 0; i < facts.nameLength; ++i) out_.hex2(facts.name[i]);
    out_.literal("\",\"trackTable\":");
    out_.decimal(facts.trackTableSize);
    out_.put(',');
    problems(disk.problems, disk.problemCount, 0, -1);
    out_.literal(",\"tracks\":[");
    for (int t = 0; t < disk.trackCount; ++t) {
        if (t > 0) out_.put(',');
        track(disk, disk.tracks[t]);
    }
    out_.literal("]}");
}

void JsonReport::track(const d88::DiskReport& disk, const d88::TrackReport& track) {
    out_.literal("{\"track\":");
    out_.decimal(track.track);
    out_.literal(",\"cylinder\":");
    out_.decimal(track.track >> 1);
    out_.literal(",\"head\":");
    out_.decimal(track.track & 1);
    out_.literal(",\"offset\":");
    out_.decimal(track.walk.start);
    out_.put(',');
    const d88::Problem* list = disk.problemsOf(track);
    if (listing_ == Listing::kTrackSummary) {
        out_.literal("\"records\":");
        out_.decimal(track.recordsKept);
        out_.literal(",\"problems\":[");
        for (int i = 0; i < track.problemCount; ++i) {
            if (i > 0) out_.put(',');
            problem(list[i]);
        }
        out_.literal("]}");
        return;
    }
    // The track's own problems come first, then its sectors' in stored order.
    int next = problems(list, track.problemCount, 0, -1);
    if (track.listingFull) {
        out_.literal(",\"sectorsNotListed\":");
        out_.decimal(track.walk.records - track.recordsKept);
    }
    out_.literal(",\"sectors\":[");
    const d88::SectorDetails* sectors = disk.sectorsOf(track);
    for (int i = 0; i < track.recordsKept; ++i) {
        const d88::SectorDetails& s = sectors[i];
        // One sector is written straight into the buffer: there are tens of thousands. Room
        // for a comma, its fields and the empty problems.
        char* at = out_.room(1 + SectorText::kMaxText + sizeof ",\"problems\":[]}");
        if (i > 0) *at++ = ',';
        at = sectorText_.write(at, s);
        if (next < track.problemCount && list[next].record == i) {
            *at++ = ',';
            out_.advance(at);
            next = problems(list, track.problemCount, next, i);
            out_.put('}');
        } else {
            out_.advance(put::literal(at, ",\"problems\":[]}"));
        }
    }
    out_.literal("]}");
}

void JsonReport::end() {
    out_.literal("]}\n");
    out_.flush();
}

}  // namespace d88info
