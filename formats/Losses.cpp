/*
 * Gives each kind of loss its text and code, and tells whether counted losses touch sector data.
 * The tables are indexed by the enum's value, so their order must be that of Loss.
 */
#include "formats/Losses.h"

namespace formats {

namespace {

constexpr const char* kLossTexts[] = {
    "disk name",
    "write-protect mark",
    "media type",
    "single-density (FM) marks",
    "deleted-data marks",
    "data CRC error marks",
    "ID CRC error marks",
    "no-address-mark marks",
    "no-data-mark marks",
    "statuses of no known kind",
    "sector IDs other than their place's",
    "sectors of another density than their track's first, written in its",
    "other disks of the file, left out",
    "missing sectors, filled with 0xE5",
    "sectors with no place in the layout, left out",
    "sectors of another data size than their size code's or the layout's, cut or padded",
    "data bytes of sectors marked with no data mark, left out",
};
// Checks the number of texts, not their order: two swapped entries would still compile.
static_assert(sizeof kLossTexts / sizeof kLossTexts[0] == kLossKinds, "a text for every loss");

constexpr const char* kLossCodes[] = {
    "disk-name",        "write-protect",     "media-type",        "single-density",
    "deleted-mark",     "data-crc-mark",     "id-crc-mark",       "no-address-mark",
    "no-data-mark",     "unknown-status",    "id-not-its-place",  "mixed-density",
    "other-disks",      "sector-missing",    "sector-dropped",    "size-changed",
    "no-data-mark-data",
};
static_assert(sizeof kLossCodes / sizeof kLossCodes[0] == kLossKinds, "a code for every loss");

}  // namespace

const char* lossText(Loss loss) { return kLossTexts[int(loss)]; }
const char* lossCode(Loss loss) { return kLossCodes[int(loss)]; }

// Relies on the enum's order: kinds from kOtherDisks to the end lose data, those before it lose a
// label or mark. A new kind must go on its proper side.
bool losesSectorData(Loss loss) { return int(loss) >= int(Loss::kOtherDisks); }

bool Losses::any() const {
    for (int count : counts) {
        if (count != 0) return true;
    }
    return false;
}

bool Losses::losesSectorData() const {
    for (int i = 0; i < kLossKinds; ++i) {
        // The qualified name reaches the free function, which the member of the same name hides
        // here.
        if (counts[i] != 0 && formats::losesSectorData(Loss(i))) return true;
    }
    return false;
}

}  // namespace formats
