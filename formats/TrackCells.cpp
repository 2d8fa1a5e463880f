/*
 * Encodes sectors as the cells of an MFM or FM track, and finds marks and bytes in such cells
 * again. A TrackWriter is used in the order begin, add for each sector, finish; at_ counts the
 * cells written, lastBit_ carries the data bit that the next MFM clock depends on, and overflow_
 * stays set until the next begin. A TrackReader works in two steps: nextMark gives a mark's scale
 * and the cell after it, and bytesAt decodes from there at that scale. Both rest on tables built
 * once at start-up.
 */
#include "formats/TrackCells.h"

#include <cstring>

namespace formats {

namespace {

constexpr int kMfmGap = 0x4E;
constexpr int kFmGap = 0xFF;
// Encoded by the clock rule A1 would be 0x44A9. Without that one clock it is 0x4489, which plain
// data does not give, so it can be searched for at any cell.
constexpr int kMfmSyncA1 = 0x4489;  // A1 with the clock between bits 4 and 5 left out
constexpr int kMfmSyncC2 = 0x5224;  // C2 with the clock between bits 3 and 4 left out
constexpr int kMarkClock = 0xC7;
constexpr int kIndexMarkClock = 0xD7;
constexpr int kIndexMark = 0xFC;
constexpr int kIdMark = 0xFE;
constexpr int kDataMark = 0xFB;
constexpr int kDeletedDataMark = 0xF8;

struct Tables {
    std::uint16_t crc[256];
    std::uint16_t mfm[2][256];  // by the last data bit before, then the byte
    std::uint32_t fm4[256];     // with the clock of every bit 1
    unsigned char oddCells[256];  // the 4 data cells of 8 cells (clock, data, ...)
    unsigned char fm4Cells[256];  // the 2 data cells of 8 cells (clock, 0, data, 0, ...)
    std::uint16_t fm2Marks[3];
    std::uint32_t fm4Marks[3];

    Tables() {
        for (int i = 0; i < 256; ++i) {
            // The CRC table for polynomial 0x1021, high bit first: entry i is what the byte i
            // leaves after its eight shifts.
            std::uint16_t c = std::uint16_t(i << 8);
            for (int k = 0; k < 8; ++k) c = std::uint16_t(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
            crc[i] = c;
            for (int last = 0; last < 2; ++last) {
                std::uint16_t cells = 0;
                int previous = last;
                for (int bit = 7; bit >= 0; --bit) {
                    const int d = (i >> bit) & 1;
                    // MFM sets a clock between two 0 bits and nowhere else, hence a table for each
                    // preceding bit: 0x4E is 0x9254 after a 0 and 0x1254 after a 1.
                    const int clock = previous == 0 && d == 0 ? 1 : 0;
                    cells = std::uint16_t(cells << 2 | clock << 1 | d);
                    previous = d;
                }
                mfm[last][i] = cells;
            }
            fm4[i] = fm4Of(i, 0xFF);
            // Picks bits 6, 4, 2 and 0, the data cells, and packs them into a nibble. The sync
            // 0x4489 shows it: 0x44 gives 0xA and 0x89 gives 1, together A1.
            oddCells[i] =
                static_cast<unsigned char>((i >> 3 & 8) | (i >> 2 & 4) | (i >> 1 & 2) | (i & 1));
            fm4Cells[i] = static_cast<unsigned char>((i >> 4 & 2) | (i >> 1 & 1));
        }
        const int marks[3] = {kIdMark, kDataMark, kDeletedDataMark};
        for (int m = 0; m < 3; ++m) {
            fm2Marks[m] = fm2Of(marks[m], kMarkClock);
            fm4Marks[m] = fm4Of(marks[m], kMarkClock);
        }
    }
    // Spreads FM over four cells a bit, with the clock in the first and the data in the third:
    // mark FE with clock C7 becomes 0xAA222AA8.
    static std::uint32_t fm4Of(int data, int clock) {
        std::uint32_t cells = 0;
        for (int bit = 7; bit >= 0; --bit) {
            cells = cells << 4 | std::uint32_t((clock >> bit & 1) << 3 | (data >> bit & 1) << 1);
        }
        return cells;
    }
    // The same FM byte at two cells a bit: FE with clock C7 becomes 0xF57E.
    static std::uint16_t fm2Of(int data, int clock) {
        std::uint16_t cells = 0;
        for (int bit = 7; bit >= 0; --bit) {
            cells = std::uint16_t(cells << 2 | (clock >> bit & 1) << 1 | (data >> bit & 1));
        }
        return cells;
    }
};

const Tables tables;

// Must keep the order of `marks` in the Tables constructor, as nextMark uses one index for both.
constexpr int kMarkIndex[3] = {kIdMark, kDataMark, kDeletedDataMark};

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        crc = std::uint16_t(crc << 8 ^ tables.crc[(crc >> 8 ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

// Counts in units of one MFM byte, 16 cells; an FM byte takes 32 and so counts double. For 256
// data bytes that is 318 in MFM and 578 in FM. The gap after the sector is not included.
int TrackWriter::sectorCost(bool fm, int dataBytes) {
    return fm ? 2 * (6 + 1 + 4 + 2 + 11 + 6 + 1 + dataBytes + 2)
              : 12 + 4 + 4 + 2 + 22 + 12 + 4 + dataBytes + 2;
}

// Holds for both encodings: 146 MFM bytes, or 40 + 6 + 1 + 26 = 73 FM bytes of double length.
int TrackWriter::indexCost() { return 80 + 12 + 4 + 50; }

void TrackWriter::cellBits(std::uint32_t bits, int count) {
    // Every piece is a whole number of bytes of cells: 16 for an MFM byte, 32 for an FM one.
    const int bytes = count / 8;
    // The bound is the buffer's size, not length_: a track may outgrow its nominal length, and
    // finish then returns the greater length.
    if (at_ / 8 + bytes > kMaxSideBytes) {
        overflow_ = true;
        return;
    }
    for (int i = bytes - 1; i >= 0; --i) {
        cells_[at_ / 8] = static_cast<unsigned char>(bits >> (8 * i) & 0xFF);
        at_ += 8;
    }
}

void TrackWriter::mfmByte(int byte) {
    cellBits(tables.mfm[lastBit_][byte], 16);
    lastBit_ = byte & 1;
}

void TrackWriter::mfmBytes(const unsigned char* bytes, int count, int fill) {
    // One check covers the whole run, so it is written completely or not at all.
    if (at_ / 8 + 2 * count > kMaxSideBytes) {
        overflow_ = true;
        return;
    }
    unsigned char* out = cells_ + at_ / 8;
    int last = lastBit_;
    for (int i = 0; i < count; ++i) {
        const int value = bytes != nullptr ? bytes[i] : fill;
        const std::uint16_t cells = tables.mfm[last][value];
        out[2 * i] = static_cast<unsigned char>(cells >> 8);
        out[2 * i + 1] = static_cast<unsigned char>(cells & 0xFF);
        last = value & 1;
    }
    at_ += 16 * count;
    lastBit_ = last;
}

void TrackWriter::run(bool fm, const unsigned char* bytes, int count, int fill) {
    if (!fm) {
        mfmBytes(bytes, count, fill);
        return;
    }
    for (int i = 0; i < count && !overflow_; ++i) fmByte(bytes != nullptr ? bytes[i] : fill, 0xFF);
}

// Takes ready-made cells, since the table cannot leave a clock out. The last cell is a data cell,
// so it sets the clock of the byte that follows.
void TrackWriter::mfmSync(int cells) {
    cellBits(std::uint32_t(cells), 16);
    lastBit_ = cells & 1;
}

void TrackWriter::fmByte(int byte, int clock) {
    cellBits(clock == 0xFF ? tables.fm4[byte] : Tables::fm4Of(byte, clock), 32);
    // FM cells do not depend on the bit before, but an MFM sector may follow on the same track and
    // needs it.
    lastBit_ = byte & 1;
}

void TrackWriter::byte(bool fm, int value) {
    if (fm) {
        fmByte(value, 0xFF);
    } else {
        mfmByte(value);
    }
}

void TrackWriter::begin(unsigned char* cells, int lengthBytes, bool fm, int gap3) {
    cells_ = cells;
    length_ = lengthBytes;
    at_ = 0;
    overflow_ = false;
    trackFm_ = fm;
    gap3_ = gap3;
    lastBit_ = 0;
    if (fm) {
        for (int i = 0; i < 40; ++i) fmByte(kFmGap, 0xFF);
        for (int i = 0; i < 6; ++i) fmByte(0x00, 0xFF);
        fmByte(kIndexMark, kIndexMarkClock);
        for (int i = 0; i < 26; ++i) fmByte(kFmGap, 0xFF);
    } else {
        for (int i = 0; i < 80; ++i) mfmByte(kMfmGap);
        for (int i = 0; i < 12; ++i) mfmByte(0x00);
        for (int i = 0; i < 3; ++i) mfmSync(kMfmSyncC2);
        mfmByte(kIndexMark);
        for (int i = 0; i < 50; ++i) mfmByte(kMfmGap);
    }
}

void TrackWriter::field(bool fm, int mark, const unsigned char* bytes, int count, bool crcRight) {
    const unsigned char head[4] = {0xA1, 0xA1, 0xA1, static_cast<unsigned char>(mark)};
    // In MFM the CRC covers the three A1 syncs as well as the mark; in FM it starts at the mark.
    std::uint16_t crc = fm ? crc16(0xFFFF, head + 3, 1) : crc16(0xFFFF, head, 4);
    crc = crc16(crc, bytes, count);
    // Inverting the CRC makes both of its bytes wrong, so a sector marked with a CRC error reads
    // back with one.
    if (!crcRight) crc = std::uint16_t(~crc);
    run(fm, nullptr, fm ? 6 : 12, 0x00);
    if (fm) {
        fmByte(mark, kMarkClock);
    } else {
        for (int i = 0; i < 3; ++i) mfmSync(kMfmSyncA1);
        mfmByte(mark);
    }
    run(fm, bytes, count, 0);
    byte(fm, crc >> 8);
    byte(fm, crc & 0xFF);
}

bool TrackWriter::add(const TrackSector& sector) {
    const bool fm = sector.fm;
    const int gap = fm ? kFmGap : kMfmGap;
    const unsigned char id[4] = {sector.id.c, sector.id.h, sector.id.r, sector.id.n};
    field(fm, kIdMark, id, 4, !sector.idCrcError);
    run(fm, nullptr, fm ? 11 : 22, gap);
    if (sector.hasData) {
        field(fm, sector.deleted ? kDeletedDataMark : kDataMark, sector.data, sector.dataSize,
              !sector.dataCrcError);
    } else {
        // Where the data field would lie, gap: the ID is found and no data mark after it.
        run(fm, nullptr, (fm ? 6 + 1 : 12 + 4) + sector.dataSize + 2, gap);
    }
    // gap3_ is counted in MFM bytes, so half as many FM bytes fill about the same length.
    run(fm, nullptr, fm ? gap3_ / 2 : gap3_, gap);
    return !overflow_;
}

int TrackWriter::finish() {
    const int gap = trackFm_ ? kFmGap : kMfmGap;
    const int left = length_ - at_ / 8;
    // `left` is in bytes of cells, of which an MFM byte takes 2 and an FM byte 4. With 7 left, MFM
    // writes 3 gap bytes and FM writes 1; the loop below fills the remaining 1 or 3.
    if (left > 0) run(trackFm_, nullptr, trackFm_ ? left / 4 : left / 2, gap);
    // A last byte of cells that a whole byte of the encoding would overrun: gap cells too.
    while (at_ / 8 < length_ && !overflow_) {
        // Two bytes back lies the same half of the gap pattern, so the copy carries the pattern
        // on.
        cells_[at_ / 8] = cells_[at_ / 8 - 2];
        at_ += 8;
    }
    return at_ / 8;
}

// Looks at every cell position from `from` on, as marks need not lie on byte boundaries. To go on
// after a mark, the caller passes a later cell. False means that no further mark was found.
bool TrackReader::nextMark(std::int64_t from, Mark& mark) {
    // The three FM marks of a scale share their first five bits, clock and data: a cell whose
    // last cells lack that start is none of them.
    static const std::uint32_t kFm2Start = tables.fm2Marks[0] >> 6;
    // The shared start is 20 cells here, 0xAA222, and 10 cells in the shorter form; it spares most
    // cells the comparison with the three marks.
    static const std::uint32_t kFm4Start = tables.fm4Marks[0] >> 12;
    std::uint64_t reg = 0;
    const unsigned char* cells = cells_;
    // Takes cell `i` of value `bit`; true when a mark ends there.
    const auto takes = [&](std::int64_t i, unsigned bit) {
        reg = reg << 1 | bit;
        const std::uint32_t low16 = std::uint32_t(reg & 0xFFFF);
        if (low16 == kMfmSyncA1) {
            std::int64_t at = i + 1;
            unsigned char value = 0;
            // Further A1 syncs, then the mark.
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t next = std::uint32_t(
                    ((cells[at >> 3] << 16 | cells[(at >> 3) + 1] << 8 | cells[(at >> 3) + 2]) >>
                     (8 - (at & 7))) & 0xFFFF);
                if (next != kMfmSyncA1) break;
                at += 16;
            }
            // A mark byte cut off by the end of the cells does not count.
            if (at + 16 > cellCount_) return false;
            bytesAt(Scale::kMfm, at, &value, 1);
            if (value == kIdMark || value == kDataMark || value == kDeletedDataMark) {
                mark = Mark{Scale::kMfm, value, at + 16};
                return true;
            }
            // Another byte after the syncs is no mark for this search, which goes on from the next
            // cell.
            return false;
        }
        if (low16 >> 6 == kFm2Start && i - from >= 16) {
            for (int m = 0; m < 3; ++m) {
                if (low16 != tables.fm2Marks[m]) continue;
                mark = Mark{Scale::kFm2, kMarkIndex[m], i + 1};
                return true;
            }
        }
        // This scale needs 32 cells of the register where the others need 16.
        if ((std::uint32_t(reg) >> 12) == kFm4Start && i - from >= 32) {
            for (int m = 0; m < 3; ++m) {
                if (std::uint32_t(reg) != tables.fm4Marks[m]) continue;
                mark = Mark{Scale::kFm4, kMarkIndex[m], i + 1};
                return true;
            }
        }
        return false;
    };
    std::int64_t i = from;
    // Single cells up to a byte boundary, then whole bytes, then the rest: the register runs on
    // through the three loops, so a mark across their borders is still found.
    for (; i < cellCount_ && (i & 7) != 0; ++i) {
        if (takes(i, cells[i >> 3] >> (7 - (i & 7)) & 1)) return true;
    }
    // A byte of cells at a time, where most of the track's gaps go by.
    for (; i + 8 <= cellCount_;) {
        const unsigned byte = cells[i >> 3];
        for (int k = 7; k >= 0; --k, ++i) {
            if (takes(i, byte >> k & 1)) return true;
        }
    }
    for (; i < cellCount_; ++i) {
        if (takes(i, cells[i >> 3] >> (7 - (i & 7)) & 1)) return true;
    }
    return false;
}

// Decodes from any cell position and returns how many whole bytes fitted before the end, which may
// be fewer than `count`. Clock cells are skipped without being checked. The cells must have
// readable bytes after their end, since the loads take one byte more than the cells asked.
int TrackReader::bytesAt(Scale scale, std::int64_t at, unsigned char* out, int count) const {
    const int step = cellsPerByte(scale);
    const unsigned char* cells = cells_;
    for (int k = 0; k < count; ++k, at += step) {
        if (at + step > cellCount_) return k;
        const std::int64_t b = at >> 3;
        const int shift = int(at & 7);
        if (scale == Scale::kFm4) {
            const std::uint64_t window = std::uint64_t(cells[b]) << 32 |
                                         std::uint64_t(cells[b + 1]) << 24 |
                                         std::uint64_t(cells[b + 2]) << 16 |
                                         std::uint64_t(cells[b + 3]) << 8 | cells[b + 4];
            const std::uint32_t w = std::uint32_t(window >> (8 - shift));
            out[k] = static_cast<unsigned char>(
                tables.fm4Cells[w >> 24 & 0xFF] << 6 | tables.fm4Cells[w >> 16 & 0xFF] << 4 |
                tables.fm4Cells[w >> 8 & 0xFF] << 2 | tables.fm4Cells[w & 0xFF]);
        } else {
            // Three bytes are loaded and shifted until the 16 wanted cells are lowest: for cell
            // 13, `b` is 1 and `shift` 5, so cells 8 to 31 are loaded and a shift by 3 leaves 13
            // to 28.
            const std::uint32_t w =
                (std::uint32_t(cells[b]) << 16 | std::uint32_t(cells[b + 1]) << 8 | cells[b + 2]) >>
                (8 - shift);
            out[k] = static_cast<unsigned char>(tables.oddCells[w >> 8 & 0xFF] << 4 |
                                                tables.oddCells[w & 0xFF]);
        }
    }
    return count;
}

}  // namespace formats
