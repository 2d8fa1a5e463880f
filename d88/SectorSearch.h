// SectorSearch: finds a run of bytes in the sector data of a disk, as the reader finds the
// sectors: every present track walked in stored order, every record's data searched.
//
// What is searched, and what a hit is:
//
// - A record's data is the data size its record gives, counted only up to the disk's end and
//   the file's end. A record whose sector count is 0 holds no data: it ends its track, and no
//   lookup ever reads past it.
// - A hit starts inside one record's data and is reported there. It may run on past the end of
//   that data into the data of the record a run read takes next on the same track: the first
//   stored record of the track whose ID is the same cylinder, head and size code with the
//   sector number one higher (R + 1). Records are looked up as the lookup finds them, wherever
//   they are stored, so sectors stored out of order still join in sector-number order. A hit
//   runs on only from data that is whole (not cut by the disk's or the file's end), only to
//   R + 1 (a missing sector, or one without data, ends the run), and never onto another
//   track. It may run on through several sectors when the pattern is longer than a sector.
// - A pattern's bytes match exactly, or, when the pattern asks for it, its ASCII letters match
//   in either case: 'A' to 'Z' and 'a' to 'z' each match the other case's letter, and every
//   other byte only itself. A letter's value that is the second byte of a Shift_JIS character
//   (after a lead byte, 0x81 to 0x9F or 0xE0 to 0xFC) is no letter: it matches only itself.
// - Every start is a hit, so hits may overlap ("AA" in "AAA" is found twice).
// - Hits come in order of track, then of the record's stored position, then of offset. A
//   track whose table entry repeats another's holds the same records, and shows them again.
// - A track whose bytes are shared with another track's, but for that repeat of an entry, is
//   not searched (SearchHits::notSearched says which): the others are walked once each.
//
// Storage is fixed and held by the object, which is large (a track may hold up to 65,535
// records): a program keeps one in static storage.
#pragma once

#include <cstdint>

#include "d88/D88Image.h"
#include "d88/Layout.h"
#include "d88/Limits.h"

namespace d88 {

// How the letters of a pattern match.
enum class LetterCase {
    kExact,        // every byte only itself
    kAsciiEither,  // ASCII letters in either case, every other byte only itself
};

struct SearchPattern {
    unsigned char bytes[kMaxSearchPattern];
    int size;
    LetterCase letters = LetterCase::kExact;
};

enum class PatternError {
    kNone,
    kEmpty,
    kTooLong,   // more than kMaxSearchPattern bytes
    kNotHex,    // not pairs of hexadecimal digits
};

// The bytes of a zero-terminated text as they are, whatever its encoding, matched as
// `letters` says.
PatternError patternFromText(const char* text, SearchPattern& pattern,
                             LetterCase letters = LetterCase::kExact);
// Bytes written as hexadecimal digits, two a byte, upper or lower case, as in "82A0" or
// "82 a0": spaces and tabs may stand between bytes, not inside one. Matched as `letters` says.
PatternError patternFromHex(const char* text, SearchPattern& pattern,
                            LetterCase letters = LetterCase::kExact);

struct SearchHit {
    int disk;
    int track;
    int record;               // the record's position in the track, in stored order
    SectorId id;              // of the sector the hit starts in
    std::int64_t fileOffset;  // of the hit's first byte
    int sectorOffset;         // of the hit's first byte within the sector's data
    int sectors;              // sectors its bytes lie in: 1, more when it runs on
};

// Takes each hit as it is found.
class SearchHits {
public:
    virtual void found(const SearchHit& hit) = 0;
    // Track `track` of disk `disk` is not searched: its bytes are shared with another track's
    // (its records run into another's or another's into it), so its data is other tracks'
    // records and data, and searching every such track would read the disk once a track.
    virtual void notSearched(int disk, int track) {
        (void)disk;
        (void)track;
    }

protected:
    ~SearchHits() = default;
};

struct DiskSearch {
    bool selected;  // false when the disk could not be selected: nothing was searched
    int readError;  // errno value of a read that failed; the search stopped there
    std::int64_t hits;
};

// Where it lives: about 2.8 MB of storage inside, so static storage or d88::allocate
// (d88/Allocate.h), never a local variable: a thread's stack is 1 MiB on Windows.
class SectorSearch {
public:
    // Selects disk `k` of `image` and hands every hit of `pattern` in its sector data to
    // `hits`. The disk stays selected.
    DiskSearch searchDisk(D88Image& image, int k, const SearchPattern& pattern,
                          SearchHits& hits);

private:
    // Searches `track` and hands over its hits, keeping them for a later track of the same
    // table entry while there is room (`keep`).
    void searchTrack(D88Image& image, int disk, int track, const SearchPattern& pattern,
                     SearchHits& hits, DiskSearch& result, bool keep);
    // Bytes of record i's data that count; 0 for a record of count 0.
    std::int64_t countedData(int i) const;
    // The record a run read takes after record i on this track, or -1.
    int nextInTrack(int i) const;
    // Whether the pattern lies at `data`, each byte matching itself or its otherCase_.
    bool matchesAt(const unsigned char* data, const SearchPattern& pattern) const;

    // Tracks whose table entries are the same are the same records walked from the same
    // place, so they hold the same hits. Each entry's track is searched once and its hits
    // handed over again for every later track of that entry, as long as they were kept, so
    // that a track that many entries point at is read once (bench/README.md). A track of more
    // hits than are kept is searched again.
    static constexpr int kMaxKeptHits = 4096;
    struct SearchedEntry {
        std::int32_t entry;
        bool kept;      // its hits are keptHits_[firstHit] on, hitCount of them
        int firstHit;
        int hitCount;
    };
    const SearchedEntry* searchedBefore(std::int32_t entry) const;

    SearchedEntry searched_[kTrackCount];
    bool overlapping_[kTrackCount];
    int searchedCount_ = 0;
    SearchHit keptHits_[kMaxKeptHits];
    int keptCount_ = 0;
    bool keptAll_ = false;  // every hit of the track being searched was kept

    std::int64_t diskEnd_ = 0;
    std::int64_t fileSize_ = 0;
    int recordCount_ = 0;
    int keyCount_ = 0;
    SectorDetails records_[kMaxWalkRecords];
    // (ID << 32 | position) of every record a lookup can find, in ascending order: the first
    // of an ID's keys is the first stored record that carries it.
    std::uint64_t keys_[kMaxWalkRecords];
    // For each byte of the pattern being searched for, the other byte it matches (its other
    // case), or the byte itself; exact_ when every byte matches only itself.
    unsigned char otherCase_[kMaxSearchPattern];
    bool exact_ = true;
    // One record's data, and as much of the sectors after it as a hit starting in it can reach.
    unsigned char data_[kMaxDataSize + kMaxSearchPattern];
};

}  // namespace d88
