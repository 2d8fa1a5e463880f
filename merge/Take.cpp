/*
 * Parses a --take choice in one left-to-right pass: the readers share the cursor `at`, each moving
 * it past what it accepts, so the order of the calls in parseTake is the grammar.
 */
#include "merge/Take.h"

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"

namespace merge {

namespace {

// Reads a decimal number from `at` up to `most`; false unless there is at least one digit.
bool readNumber(const char*& at, int most, int& value) {
    if (*at < '0' || *at > '9') return false;
    value = 0;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + (*at - '0');
        // Checked at each digit, so a long run of digits stops before `value` can overflow: with
        // `most` 255, "256" fails at 25 * 10 + 6.
        if (value > most) return false;
        ++at;
    }
    return true;
}

bool readByte(const char*& at, unsigned char& value) {
    int number = 0;
    if (!readNumber(at, 255, number)) return false;
    value = static_cast<unsigned char>(number);
    return true;
}

bool expect(const char*& at, char c) {
    if (*at != c) return false;
    ++at;
    return true;
}

}  // namespace

bool parseTake(const char* text, int inputCount, Take& take) {
    const char* at = text;
    // After a false return `take` may be partly filled.
    take = Take{};
    SectorPlace& place = take.place;
    place.occurrence = 1;
    if (!readNumber(at, d88::kMaxDisks - 1, place.disk) || !expect(at, ':') ||
        !readNumber(at, d88::kTrackCount - 1, place.track) || !expect(at, ':') ||
        !readByte(at, place.id.c) || !expect(at, ',') || !readByte(at, place.id.h) ||
        !expect(at, ',') || !readByte(at, place.id.r) || !expect(at, ',') ||
        !readByte(at, place.id.n)) {
        return false;
    }
    // Without #M the occurrence stays 1; an explicit #1 is accepted too, #0 is not.
    if (*at == '#' && (!readNumber(++at, d88::kMaxDumpTrackRecords, place.occurrence) ||
                       place.occurrence < 1)) {
        return false;
    }
    int input = 0;
    // The text must end here, so "=2x" is refused.
    if (!expect(at, '=') || !readNumber(at, inputCount, input) || input < 1 || *at != '\0') {
        return false;
    }
    take.input = input - 1;
    return true;
}

}  // namespace merge
