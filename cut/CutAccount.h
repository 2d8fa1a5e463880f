// One row of the cut as varnop reads it: the run read of its sectors with the run's account,
// the bytes of the file that the image holds, and the sectors varnop warns of. varnop, the
// disk map and the page all take a cut from here.
#pragma once

#include "cut/CutTable.h"
#include "d88/D88Image.h"
#include "d88/RunReader.h"

namespace cut {

static_assert(kCutBufferSize / kCutSectorSize <= d88::kMaxRunSectors,
              "an account lists every sector that a row can read");

// The run read of a row: skip + length bytes from sector sectorIndex + 1 of its track, whose
// cylinder and head the track's number gives, over sectors kCutFirstSector to kCutLastSector
// of every track.
inline d88::RunRequest rowRun(const CutEntry& entry) {
    return {entry.track,      entry.track >> 1, entry.track & 1,
            entry.sectorIndex + 1, kCutSizeCode,  entry.skip + entry.length,
            {kCutFirstSector, kCutLastSector}};
}

// A read error that the image held before the rows were read (its header could not be read)
// fails every row; one that a row's run meets fails that row alone and is cleared after it,
// so that the next row tries again.
class RowErrors {
public:
    explicit RowErrors(d88::D88Image& image) : image_(image), earlier_(image.readError()) {}
    void endRow() {
        if (earlier_ == 0) image_.clearReadError();
    }

private:
    d88::D88Image& image_;
    int earlier_;
};

// Reads the run of `entry` from the selected disk of `reader`'s image into `dest` (skip +
// length bytes), with its account, as one row of the cut (RowErrors).
inline int readRow(d88::RunReader& reader, const CutEntry& entry, unsigned char* dest,
                   d88::RunAccount& account) {
    RowErrors errors(reader.image());
    const int got = reader.readRun(rowRun(entry), dest, account);
    errors.endRow();
    return got;
}

// Reads every row of the cut table from the selected disk of `reader`'s image in table order,
// sharing one pass over the file, each into `buffer` (kCutBufferSize bytes) with its account
// in accounts[i] (RowErrors), and calls afterEach(i) while `buffer` holds row i's bytes.
template <typename AfterEach>
void readCut(d88::RunReader& reader, unsigned char* buffer, d88::RunAccount* accounts,
             AfterEach afterEach) {
    d88::RunRequest runs[kCutEntryCount];
    for (int i = 0; i < kCutEntryCount; ++i) runs[i] = rowRun(cutTable[i]);
    RowErrors errors(reader.image());
    reader.readRuns(runs, kCutEntryCount, buffer, accounts, [&](int i) {
        errors.endRow();
        afterEach(i);
    });
}

// Bytes of the file that the image held: those the run delivered after the skip.
inline int heldBytes(const CutEntry& entry, const d88::RunAccount& account) {
    return account.held <= entry.skip ? 0 : account.held - entry.skip;
}

// What the image marks a sector as, where varnop warns of it: the code the reports give a
// sector of that status, and varnop's words for it.
struct Mark {
    const char* code;
    const char* words;
};
inline constexpr Mark kMarks[] = {
    {"id-crc-error", "an ID CRC error"},
    {"data-crc-error", "a data CRC error"},
    {"no-address-mark", "no address mark"},
    {"no-data-mark", "no data mark"},
};

// The mark of a sector of `status`; null for one varnop does not warn of. Deleted data and
// single density are how the disk was written, not damage.
inline const Mark* markOf(int status) {
    switch (d88::statusKind(status)) {
        case d88::SectorStatus::kIdCrcError: return &kMarks[0];
        case d88::SectorStatus::kDataCrcError: return &kMarks[1];
        case d88::SectorStatus::kNoAddressMark: return &kMarks[2];
        case d88::SectorStatus::kNoDataMark: return &kMarks[3];
        default: return nullptr;
    }
}

// Calls warn(sector, mark) for every sector that the file's bytes came from whose record
// carries an error status, in run order: the bytes are as the dumping tool read them, and
// may well be wrong. None after a read error, which leaves the file unwritten.
template <typename Warn>
void forEachMarkedSector(const CutEntry& entry, const d88::RunAccount& account, Warn warn) {
    if (account.stop == d88::RunStop::kReadError) return;
    for (int i = 0; i < account.sectorsListed() && i * kCutSectorSize < account.held; ++i) {
        const Mark* mark = markOf(account.sectors[i].status);
        if ((i + 1) * kCutSectorSize > entry.skip && mark != nullptr) warn(account.sectors[i], *mark);
    }
}

// What varnop says of a row, a line each, in the order it says them: that it cuts the file;
// then either that the image could not be read (and nothing more), or each sector marked
// damaged and, when the image held less than the file's length, how much it held.
enum class LineKind { kCutting, kCannotRead, kMarked, kShort };
inline constexpr LineKind kEveryLineKind[] = {LineKind::kCutting, LineKind::kCannotRead,
                                              LineKind::kMarked, LineKind::kShort};

// The stable code of a kind of line, for those who word the lines themselves.
inline const char* lineCode(LineKind kind) {
    switch (kind) {
        case LineKind::kCutting: return "cutting";
        case LineKind::kCannotRead: return "cannot-read";
        case LineKind::kMarked: return "marked";
        case LineKind::kShort: return "short";
    }
    return "";
}

// One line of a row and the values it gives: the marked sector and its mark (kMarked), the
// bytes held of those asked for (kShort), the read's errno value (kCannotRead).
struct RowLine {
    LineKind kind;
    const d88::RunSector* sector;
    const Mark* mark;
    int held;
    int asked;
    int readError;
};

// The read error that fails a row: the one its run met, if any.
inline int rowReadError(const d88::RunAccount& account) {
    return account.stop == d88::RunStop::kReadError ? account.readError : 0;
}

// Calls say(line) for each line varnop says of the row of `entry`, its run as `account`
// tells; `readError` is what fails the row (rowReadError, or a reason of the caller's).
template <typename Say>
void forEachRowLine(const CutEntry& entry, const d88::RunAccount& account, int readError,
                    Say say) {
    say(RowLine{LineKind::kCutting, nullptr, nullptr, 0, 0, 0});
    if (readError != 0) {
        say(RowLine{LineKind::kCannotRead, nullptr, nullptr, 0, 0, readError});
        return;
    }
    forEachMarkedSector(entry, account, [&say](const d88::RunSector& sector, const Mark& mark) {
        say(RowLine{LineKind::kMarked, &sector, &mark, 0, 0, 0});
    });
    const int held = heldBytes(entry, account);
    if (held < entry.length) say(RowLine{LineKind::kShort, nullptr, nullptr, held, entry.length, 0});
}

// A file's bytes that are one value throughout hold nothing: a formatter fills every sector
// with one value (0xE5 on many disks, 0xFF or 0x00 on others), so such a file is most likely
// one the disk never held, whatever the value. kNoFiller when the held bytes differ, when
// none is held, or after a read error (the bytes are then not known to be the image's).
constexpr int kNoFiller = -1;

// The one value of every byte of the file that the image held, the bytes after the skip in
// `buffer` (where readRow put the run); kNoFiller when there is none.
inline int fillerByte(const CutEntry& entry, const d88::RunAccount& account,
                      const unsigned char* buffer) {
    const int held = heldBytes(entry, account);
    if (held == 0 || account.stop == d88::RunStop::kReadError) return kNoFiller;
    const unsigned char* bytes = buffer + entry.skip;
    for (int i = 1; i < held; ++i) {
        if (bytes[i] != bytes[0]) return kNoFiller;
    }
    return bytes[0];
}

// The accounts of every row of the cut table, in table order, with the filler byte of each
// (fillerByte).
struct CutAccounts {
    d88::RunAccount rows[kCutEntryCount];
    int filler[kCutEntryCount];
};

// Reads every row from the selected disk of `reader`'s image as varnop does, into `buffer`
// (kCutBufferSize bytes), for their accounts and filler bytes alone: no file is written.
inline void accountCut(d88::RunReader& reader, unsigned char* buffer, CutAccounts& accounts) {
    readCut(reader, buffer, accounts.rows, [&](int i) {
        accounts.filler[i] = fillerByte(cutTable[i], accounts.rows[i], buffer);
    });
}

}  // namespace cut
