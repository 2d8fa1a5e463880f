// A track as the cells a floppy drive's head passes, in FM or MFM: writing sectors in the
// standard layout (gaps, sync, address marks, CRCs), and finding the sectors of any track.
//
// Cells are stored eight a byte, the first in time in the byte's top bit. A data bit takes two
// cells in MFM, a clock cell and a data cell, and a clock cell is 1 only between two 0 bits.
// FM at the same cell rate runs at half MFM's data rate: a bit takes four cells (clock, 0,
// data, 0), every clock cell 1 but in the address marks. FM written at a cell rate of its
// own, two cells a bit, is read as well.
//
//   field                 MFM                        FM
//   gap                   0x4E bytes                 0xFF bytes
//   sync                  12 x 0x00                  6 x 0x00
//   index mark            3 x C2 (cells 0x5224), FC  FC, clock D7
//   ID address mark       3 x A1 (cells 0x4489), FE  FE, clock C7
//   data address mark     3 x A1, FB                 FB, clock C7
//   deleted data mark     3 x A1, F8                 F8, clock C7
//   ID field              C, H, R, N, CRC (2 bytes, high byte first)
//   data field            128 << N bytes, CRC
//
// The CRC is CRC-16-CCITT (polynomial 0x1021, from 0xFFFF) over the mark, its A1 bytes in MFM
// included, and the field.
#pragma once

#include <cstdint>

#include "d88/Layout.h"

namespace formats {

// CRC-16-CCITT of `count` bytes, going on from `crc`.
std::uint16_t crc16(std::uint16_t crc, const unsigned char* bytes, int count);

// The largest track side, in bytes of cells: a 2HD track at 300 rpm takes 25,000.
constexpr int kMaxSideBytes = 64 * 1024;

// One sector as a track holds it.
struct TrackSector {
    d88::SectorId id;
    bool fm = false;
    bool deleted = false;
    bool idCrcError = false;    // the ID field's CRC is wrong
    bool dataCrcError = false;  // the data field's CRC is wrong, or the field runs off the track
    bool hasData = true;        // a data field follows the ID
    int dataSize = 0;           // bytes of data held, 128 << N but where the track ends first
    const unsigned char* data = nullptr;
};

// Writes a track side's cells in the standard layout.
class TrackWriter {
public:
    // Starts a side of `lengthBytes` bytes of cells (at most kMaxSideBytes) into `cells`,
    // with the index gap of FM or MFM. `gap3` is the gap after each data field, in bytes of
    // the sector's encoding at MFM's rate (an FM byte counts 2).
    void begin(unsigned char* cells, int lengthBytes, bool fm, int gap3);
    // Appends a sector: its ID field, and its data field unless !hasData, with the CRCs
    // right or wrong as it says. False when it would run past kMaxSideBytes.
    bool add(const TrackSector& sector);
    // Fills the rest of the side with gap; returns its length in bytes of cells, more than
    // begun with when the sectors needed more.
    int finish();

    // What a sector of `dataBytes` takes of a track, and what a track's index gap takes, in
    // bytes at MFM's rate, gaps included but for gap 3.
    static int sectorCost(bool fm, int dataBytes);
    static int indexCost();

private:
    void mfmByte(int byte);
    // `count` bytes of `bytes` in MFM, or `count` times `fill` when `bytes` is null.
    void mfmBytes(const unsigned char* bytes, int count, int fill);
    // `count` bytes of the encoding, of `bytes` or all `fill`.
    void run(bool fm, const unsigned char* bytes, int count, int fill);
    void mfmSync(int cells);
    void fmByte(int byte, int clock);
    void byte(bool fm, int value);
    void cellBits(std::uint32_t bits, int count);
    void field(bool fm, int mark, const unsigned char* bytes, int count, bool crcRight);

    unsigned char* cells_ = nullptr;
    int length_ = 0;     // bytes of cells the side is to hold
    int at_ = 0;         // cells written
    bool overflow_ = false;
    bool trackFm_ = false;
    int gap3_ = 0;
    int lastBit_ = 0;    // the last MFM data bit written
};

// Finds the sectors of a track side's cells in stored order and hands each to `visit`
// (a callable taking const TrackSector&, returning false to stop). A data field belongs to
// the ID before it when it starts within 64 bytes of it; an ID without one is a sector with
// no data. The data a TrackSector points at is valid during the call.
class TrackReader {
public:
    // Reads `cellCount` cells of `cells`, which holds 8 more bytes past them, zeros.
    template <typename Visit>
    bool read(const unsigned char* cells, std::int64_t cellCount, Visit visit);

private:
    enum class Scale { kMfm, kFm2, kFm4 };
    struct Mark {
        Scale scale;
        int mark;                // FE, FB or F8
        std::int64_t fieldStart; // the cell after the mark
    };
    // The next mark from cell `from` on; false at the side's end.
    bool nextMark(std::int64_t from, Mark& mark);
    // `count` bytes of `scale` from cell `at`, into `out`; how many lie before the end.
    int bytesAt(Scale scale, std::int64_t at, unsigned char* out, int count) const;
    static int cellsPerByte(Scale scale) { return scale == Scale::kFm4 ? 32 : 16; }

    const unsigned char* cells_ = nullptr;
    std::int64_t cellCount_ = 0;
    unsigned char field_[8 + (128 << 8) + 2];
};

template <typename Visit>
bool TrackReader::read(const unsigned char* cells, std::int64_t cellCount, Visit visit) {
    cells_ = cells;
    cellCount_ = cellCount;
    TrackSector pending;
    bool hasPending = false;
    std::int64_t pendingEnd = 0;
    Mark mark;
    std::int64_t from = 0;
    while (nextMark(from, mark)) {
        const int step = cellsPerByte(mark.scale);
        const bool fm = mark.scale != Scale::kMfm;
        unsigned char head[4] = {0xA1, 0xA1, 0xA1, static_cast<unsigned char>(mark.mark)};
        const std::uint16_t start = fm ? crc16(0xFFFF, head + 3, 1) : crc16(0xFFFF, head, 4);
        if (mark.mark == 0xFE) {
            if (hasPending && !visit(static_cast<const TrackSector&>(pending))) return false;
            unsigned char* id = field_;
            if (bytesAt(mark.scale, mark.fieldStart, id, 6) < 6) {
                hasPending = false;
                break;
            }
            pending = TrackSector{};
            pending.id = d88::SectorId{id[0], id[1], id[2], id[3]};
            pending.fm = fm;
            pending.idCrcError = crc16(start, id, 4) != (id[4] << 8 | id[5]);
            pending.hasData = false;
            hasPending = true;
            pendingEnd = mark.fieldStart + 6 * step;
            from = pendingEnd;
            continue;
        }
        if (!hasPending || mark.fieldStart - pendingEnd > 64 * step + 4 * 16) {
            from = mark.fieldStart;
            continue;
        }
        const int n = pending.id.n < 8 ? pending.id.n : 8;
        const int length = 128 << n;
        const int got = bytesAt(mark.scale, mark.fieldStart, field_, length + 2);
        pending.hasData = true;
        pending.deleted = mark.mark == 0xF8;
        pending.fm = fm;
        pending.data = field_;
        pending.dataSize = got < length ? got : length;
        pending.dataCrcError = got < length + 2 || crc16(start, field_, length) !=
                                                       (field_[length] << 8 | field_[length + 1]);
        hasPending = false;
        if (!visit(static_cast<const TrackSector&>(pending))) return false;
        from = mark.fieldStart + std::int64_t(length + 2) * step;
    }
    if (hasPending && !visit(static_cast<const TrackSector&>(pending))) return false;
    return true;
}

}  // namespace formats
