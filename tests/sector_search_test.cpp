// The search of a disk's sector data: hits inside a sector, at its edges, running on into the
// next sector of its track in sector-number order (and only there), on every disk, and never
// in bytes beyond the disk's or the file's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "d88/D88Image.h"
#include "d88/SectorSearch.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Images.h"

namespace {

using d88::PatternError;
using d88::SearchPattern;
using d88test::Bytes;
using d88test::Disk;
using d88test::IdNumbers;
using d88test::Sector;
using d88test::Track;

constexpr int kSectorSize = 128;
// Where the data of the record at `position` of a disk's first track lies: every record in
// these fixtures holds 128 bytes.
constexpr std::int64_t dataAt(int position, std::int64_t diskOffset = 0) {
    return diskOffset + d88::kDiskHeaderSize + position * (d88::kSectorRecordSize + kSectorSize) +
           d88::kSectorRecordSize;
}

// A sector of 128 bytes of '.', with `text` written at `at` (counted from the end when
// negative).
Sector sectorWith(IdNumbers id, const std::string& text = "", int at = 0) {
    Sector sector;
    sector.id = d88::SectorId{static_cast<unsigned char>(id.c), static_cast<unsigned char>(id.h),
                              static_cast<unsigned char>(id.r), static_cast<unsigned char>(id.n)};
    sector.data = Bytes(kSectorSize, '.');
    const int from = at < 0 ? kSectorSize + at : at;
    for (std::size_t i = 0; i < text.size(); ++i) {
        sector.data[std::size_t(from) + i] = static_cast<unsigned char>(text[i]);
    }
    return sector;
}

Disk diskOf(std::map<int, std::vector<Sector>> tracks) {
    Disk disk;
    for (auto& [index, sectors] : tracks) disk.tracks[index].sectors = std::move(sectors);
    return disk;
}

struct Hit {
    int disk;
    int track;
    int record;
    int r;
    std::int64_t fileOffset;
    int sectorOffset;
    int sectors;
    bool operator==(const Hit& o) const {
        return disk == o.disk && track == o.track && record == o.record && r == o.r &&
               fileOffset == o.fileOffset && sectorOffset == o.sectorOffset &&
               sectors == o.sectors;
    }
};
std::ostream& operator<<(std::ostream& out, const Hit& h) {
    return out << "{disk " << h.disk << " track " << h.track << " record " << h.record << " r "
               << h.r << " offset " << h.fileOffset << " at " << h.sectorOffset << " sectors "
               << h.sectors << "}";
}

struct Collected : d88::SearchHits {
    std::vector<Hit> hits;
    void found(const d88::SearchHit& h) override {
        hits.push_back(Hit{h.disk, h.track, h.record, h.id.r, h.fileOffset, h.sectorOffset,
                           h.sectors});
    }
};

// The object is large; the tests share one.
d88::SectorSearch& sharedSearch() {
    static const std::unique_ptr<d88::SectorSearch> search(new d88::SectorSearch);
    return *search;
}

std::vector<Hit> searchAll(const Bytes& bytes, const Bytes& pattern,
                           d88::LetterCase letters = d88::LetterCase::kExact) {
    testsupport::OpenedImage opened(bytes);
    SearchPattern wanted;
    wanted.size = int(pattern.size());
    wanted.letters = letters;
    std::copy(pattern.begin(), pattern.end(), wanted.bytes);
    Collected collected;
    std::int64_t counted = 0;
    for (int k = 0; k < opened.image.diskCount(); ++k) {
        const d88::DiskSearch result = sharedSearch().searchDisk(opened.image, k, wanted, collected);
        EXPECT_TRUE(result.selected);
        EXPECT_EQ(result.readError, 0);
        counted += result.hits;
    }
    EXPECT_EQ(counted, std::int64_t(collected.hits.size()));
    return collected.hits;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// 300 bytes unlike the fill, for a pattern that spans more than two sectors.
Bytes longPattern() {
    Bytes pattern(300);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = 'A' + i % 26;
    return pattern;
}

// The long pattern from byte 100 of sector 1 through the first 16 bytes of sector 4, the
// sectors stored as 3, 1, 4, 2.
Bytes longRun() {
    const Bytes pattern = longPattern();
    const auto part = [&](std::size_t from, std::size_t to) {
        return std::string(pattern.begin() + long(from), pattern.begin() + long(to));
    };
    return d88test::buildImage(diskOf({{0,
                                        {sectorWith({0, 0, 3, 0}, part(156, 284)),
                                         sectorWith({0, 0, 1, 0}, part(0, 28), 100),
                                         sectorWith({0, 0, 4, 0}, part(284, 300)),
                                         sectorWith({0, 0, 2, 0}, part(28, 156))}}}));
}

struct Case {
    const char* name;
    Bytes image;
    Bytes pattern;
    std::vector<Hit> expected;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"inside a sector",
                   d88test::buildImage(diskOf(
                       {{0, {sectorWith({0, 0, 1, 0}), sectorWith({0, 0, 2, 0}, "HELLO", 50)}}})),
                   bytesOf("HELLO"),
                   {{0, 0, 1, 2, dataAt(1) + 50, 50, 1}}});
    all.push_back({"at a sector's first and last byte",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 1, 0}, "HELLO", 0),
                                                 sectorWith({0, 0, 2, 0}, "HELLO", -5),
                                                 sectorWith({0, 0, 3, 0})}}})),
                   bytesOf("HELLO"),
                   {{0, 0, 0, 1, dataAt(0), 0, 1}, {0, 0, 1, 2, dataAt(1) + 123, 123, 1}}});
    all.push_back({"into the next sector, stored before it",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 2, 0}, "LO", 0),
                                                 sectorWith({0, 0, 1, 0}, "HEL", -3)}}})),
                   bytesOf("HELLO"),
                   {{0, 0, 1, 1, dataAt(1) + 125, 125, 2}}});
    // Sector 2 is missing; the records that follow carry R + 1 with another head, or another
    // size code, or a higher number.
    all.push_back({"not into a sector that is not R + 1 of the same C, H and N",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 1, 0}, "HEL", -3),
                                                 sectorWith({0, 0, 3, 0}, "LO", 0),
                                                 sectorWith({0, 1, 2, 0}, "LO", 0),
                                                 sectorWith({1, 0, 2, 0}, "LO", 0),
                                                 sectorWith({0, 0, 2, 1}, "LO", 0)}}})),
                   bytesOf("HELLO"),
                   {}});
    // A run read goes on from track 0's last sector to track 1; the search does not, even to
    // an R + 1 of the same cylinder and head stored there.
    all.push_back({"not across a track's end",
                   d88test::buildImage(diskOf({{0, {sectorWith({0, 0, 16, 0}, "HEL", -3)}},
                                               {1,
                                                {sectorWith({0, 1, 1, 0}, "LO", 0),
                                                 sectorWith({0, 0, 17, 0}, "LO", 0)}}})),
                   bytesOf("HELLO"),
                   {}});
    all.push_back({"into the first stored of two sectors R + 1",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 1, 0}, "HEL", -3),
                                                 sectorWith({0, 0, 2, 0}, "LX", 0),
                                                 sectorWith({0, 0, 2, 0}, "LO", 0)}},
                                               {1,
                                                {sectorWith({0, 1, 2, 0}, "LO", 0),
                                                 sectorWith({0, 1, 2, 0}, "LX", 0),
                                                 sectorWith({0, 1, 1, 0}, "HEL", -3)}}})),
                   bytesOf("HELLO"),
                   {{0, 1, 2, 1, dataAt(5) + 125, 125, 2}}});
    {
        const Disk first = diskOf({{0, {sectorWith({0, 0, 1, 0})}}});
        const std::int64_t secondAt = std::int64_t(d88test::buildImage(first).size());
        all.push_back({"on the second disk",
                       d88test::buildImage({first, diskOf({{0, {sectorWith({0, 0, 1, 0}, "HELLO",
                                                                           10)}}})}),
                       bytesOf("HELLO"),
                       {{1, 0, 0, 1, dataAt(0, secondAt) + 10, 10, 1}}});
    }
    all.push_back({"overlapping, the last running on",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 1, 0}, "AAA", 20),
                                                 sectorWith({0, 0, 1, 0}, "AA", -2),
                                                 sectorWith({0, 0, 2, 0}, "A", 0)}}})),
                   bytesOf("AA"),
                   {{0, 0, 0, 1, dataAt(0) + 20, 20, 1},
                    {0, 0, 0, 1, dataAt(0) + 21, 21, 1},
                    {0, 0, 1, 1, dataAt(1) + 126, 126, 1},
                    {0, 0, 1, 1, dataAt(1) + 127, 127, 2}}});
    all.push_back({"longer than a sector, through four", longRun(), longPattern(),
                   {{0, 0, 1, 1, dataAt(1) + 100, 100, 4}}});
    {
        // The long pattern's last byte missing: no start in sector 1 reaches far enough.
        Bytes shorter = longPattern();
        shorter.push_back('!');
        all.push_back({"longer than the sectors that follow", longRun(), shorter, {}});
    }
    // Sector 2's first byte stays in the search's buffer after sector 1's run; sector 5 has
    // no sector 6.
    all.push_back({"not completed by bytes of another sector's run",
                   d88test::buildImage(diskOf({{0,
                                                {sectorWith({0, 0, 1, 0}),
                                                 sectorWith({0, 0, 2, 0}, "O", 0),
                                                 sectorWith({0, 0, 5, 0}, "HELL", -4)}}})),
                   bytesOf("HELLO"),
                   {}});
    {
        // Track 1 holds fewer records than track 0, whose third holds the pattern and would
        // complete the "HEL" that ends track 1's sector 2 of the same ID but for the track.
        Disk disk = diskOf({{0,
                             {sectorWith({0, 0, 1, 0}), sectorWith({0, 0, 2, 0}),
                              sectorWith({0, 0, 3, 0}, "LO", 0)}},
                            {1, {sectorWith({0, 1, 1, 0}), sectorWith({0, 0, 2, 0}, "HEL", -3)}}});
        for (int i = 0; i < 5; ++i) disk.tracks[0].sectors[2].data[std::size_t(9 + i)] = "HELLO"[i];
        all.push_back({"only in the records of its own track", d88test::buildImage(disk),
                       bytesOf("HELLO"), {{0, 0, 2, 3, dataAt(2) + 9, 9, 1}}});
    }
    {
        // Sector 2 holds no data.
        Disk disk = diskOf({{0,
                             {sectorWith({0, 0, 1, 0}, "HEL", -3), sectorWith({0, 0, 2, 0}),
                              sectorWith({0, 0, 3, 0}, "LO", 0)}}});
        disk.tracks[0].sectors[1].data.clear();
        all.push_back({"not through a sector without data", d88test::buildImage(disk),
                       bytesOf("HELLO"), {}});
    }
    {
        // The disk ends 4 bytes into sector 2, stored last: nothing runs on from those 4
        // bytes, though all of them were needed.
        Disk disk = diskOf({{0,
                             {sectorWith({0, 0, 3, 0}, "C", 0), sectorWith({0, 0, 1, 0}, "A", -1),
                              sectorWith({0, 0, 2, 0}, "BBBB", 0)}}});
        disk.diskSize = std::int32_t(dataAt(2) + 4);
        const Bytes cut = d88test::buildImage(disk);
        all.push_back({"not on from a sector cut by the disk's end", cut, bytesOf("ABBBBC"), {}});
        all.push_back({"into a sector cut by the disk's end", cut, bytesOf("ABBBB"),
                       {{0, 0, 1, 1, dataAt(1) + 127, 127, 2}}});
    }
    {
        // Sector 1 is stored last and says it holds 200 bytes; the file ends after 128: its
        // bytes before the end are searched, and nothing runs on from it.
        Disk disk = diskOf({{0,
                             {sectorWith({0, 0, 2, 0}, "LO", 0),
                              sectorWith({0, 0, 1, 0}, "XY", 10)}}});
        disk.tracks[0].sectors[1].data.resize(kSectorSize);
        disk.tracks[0].sectors[1].data[kSectorSize - 3] = 'H';
        disk.tracks[0].sectors[1].data[kSectorSize - 2] = 'E';
        disk.tracks[0].sectors[1].data[kSectorSize - 1] = 'L';
        disk.tracks[0].sectors[1].dataSize = 200;
        disk.diskSize = std::int32_t(dataAt(1) + 200);
        const Bytes cut = d88test::buildImage(disk);
        all.push_back({"cut by the file's end: not running on", cut, bytesOf("HELLO"), {}});
        all.push_back({"cut by the file's end: up to its last byte", cut, bytesOf("EL"),
                       {{0, 0, 1, 1, dataAt(1) + 126, 126, 1}}});
    }
    {
        // The disk ends 50 bytes into its last sector's data; the next disk's bytes follow.
        Disk disk = diskOf({{0, {sectorWith({0, 0, 1, 0}, "XY", 10)}}});
        disk.tracks[0].sectors[0].data[100] = 'X';
        disk.tracks[0].sectors[0].data[101] = 'Y';
        disk.diskSize = std::int32_t(dataAt(0) + 50);
        all.push_back({"cut by the disk's end", d88test::buildImage(disk), bytesOf("XY"),
                       {{0, 0, 0, 1, dataAt(0) + 10, 10, 1}}});
    }
    {
        // The record that says the track holds no sectors ends it; its data is no sector's.
        Disk disk = diskOf({{0, {sectorWith({0, 0, 1, 0}), sectorWith({0, 0, 2, 0}, "HELLO")}}});
        disk.tracks[0].sectors[1].sectorCount = 0;
        disk.tracks[1] = d88test::unformattedTrack(256);
        all.push_back({"not in a record of count 0", d88test::buildImage(disk), bytesOf("HELLO"),
                       {}});
        all.push_back({"not in an unformatted track", d88test::buildImage(disk), Bytes(2, 0), {}});
    }
    {
        // Tracks 0 and 5 share a table entry; track 3 lies between them.
        Disk disk = diskOf({{0, {sectorWith({0, 0, 1, 0}, "HEL", -3), sectorWith({0, 0, 2, 0}, "LO")}},
                            {3, {sectorWith({1, 1, 1, 0}, "HELLO", 7)}}});
        disk.trackEntryOverrides[5] = d88::kDiskHeaderSize;
        all.push_back({"on every track of a shared table entry", d88test::buildImage(disk),
                       bytesOf("HELLO"),
                       {{0, 0, 0, 1, dataAt(0) + 125, 125, 2},
                        {0, 3, 0, 1, dataAt(2) + 7, 7, 1},
                        {0, 5, 0, 1, dataAt(0) + 125, 125, 2}}});
    }
    {
        // More records than a track's listing keeps; records of 16 bytes of data.
        std::vector<Sector> many(300);
        for (Sector& sector : many) {
            sector.id = d88::SectorId{0, 0, 1, 0};
            sector.data = Bytes(16, '.');
        }
        many.back().data[3] = '!';
        Disk disk;
        disk.tracks[0].sectors = many;
        all.push_back({"in the 300th record of a track", d88test::buildImage(disk), bytesOf("!"),
                       {{0, 0, 299, 1, d88::kDiskHeaderSize + 299 * 32 + 16 + 3, 3, 1}}});
    }
    return all;
}

TEST(SectorSearch, FindsHitsAsTheRecordsHoldThem) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchAll(c.image, c.pattern), c.expected);
    }
}

TEST(SectorSearch, ReadsATrackOnceForAllTheTracksOfItsEntry) {
    // A track larger than what one read of the reader takes, and all 164 entries pointing
    // at it: the disk's bytes are read about twice (once by the pass that tells tracks that
    // share their bytes, once by the search), not once a track.
    Disk disk;
    for (int r = 1; r <= 4; ++r) disk.tracks[0].sectors.push_back(sectorWith({0, 0, r, 6}));
    for (Sector& sector : disk.tracks[0].sectors) sector.data.assign(60000, '.');
    disk.tracks[0].sectors[2].data[100] = '!';
    for (int t = 1; t < d88::kTrackCount; ++t) disk.trackEntryOverrides[t] = d88::kDiskHeaderSize;
    const Bytes bytes = d88test::buildImage(disk);
    testsupport::OpenedImage opened(bytes);
    SearchPattern pattern;
    ASSERT_EQ(d88::patternFromText("!", pattern), PatternError::kNone);
    Collected collected;
    const std::int64_t before = opened.image.bytesRead();
    EXPECT_EQ(sharedSearch().searchDisk(opened.image, 0, pattern, collected).hits, d88::kTrackCount);
    EXPECT_LT(opened.image.bytesRead() - before, 3 * std::int64_t(bytes.size()));
    ASSERT_EQ(collected.hits.size(), std::size_t(d88::kTrackCount));
    for (int t = 0; t < d88::kTrackCount; ++t) {
        EXPECT_EQ(collected.hits[std::size_t(t)],
                  (Hit{0, t, 2, 3, dataAt(0) + 2 * (16 + 60000) + 100, 100, 1}));
    }
}

TEST(SectorSearch, TracksOfASharedEntryWithMoreHitsThanAreKeptAreSearchedAgain) {
    // Tracks 0 and 1 share one entry whose sector holds 5000 hits; track 2 follows with one.
    Disk disk;
    disk.tracks[0].sectors.push_back(sectorWith({0, 0, 1, 6}));
    disk.tracks[0].sectors[0].data.assign(5001, 'A');
    disk.tracks[2].sectors.push_back(sectorWith({1, 0, 1, 0}, "AA", 9));
    disk.trackEntryOverrides[1] = d88::kDiskHeaderSize;
    const std::vector<Hit> hits = searchAll(d88test::buildImage(disk), bytesOf("AA"));
    ASSERT_EQ(hits.size(), 10001u);
    for (std::size_t i = 0; i < 5000; ++i) {
        Hit again = hits[i];
        again.track = 1;
        ASSERT_EQ(hits[5000 + i], again) << i;
    }
    EXPECT_EQ(hits[4999], (Hit{0, 0, 0, 1, dataAt(0) + 4999, 4999, 1}));
    EXPECT_EQ(hits[10000].track, 2);
}

TEST(SectorSearch, SearchesNothingWithoutADiskOrAPattern) {
    testsupport::OpenedImage opened(
        d88test::buildImage(diskOf({{0, {sectorWith({0, 0, 1, 0}, "HELLO")}}})));
    Collected collected;
    SearchPattern pattern;
    ASSERT_EQ(d88::patternFromText("HELLO", pattern), PatternError::kNone);
    const d88::DiskSearch missing = sharedSearch().searchDisk(opened.image, 1, pattern, collected);
    EXPECT_FALSE(missing.selected);
    EXPECT_EQ(missing.hits, 0);
    pattern.size = 0;
    const d88::DiskSearch empty = sharedSearch().searchDisk(opened.image, 0, pattern, collected);
    EXPECT_TRUE(empty.selected);
    EXPECT_EQ(empty.hits, 0);
    EXPECT_TRUE(collected.hits.empty());
}

TEST(SectorSearch, ReadsPatternsFromTextAndHex) {
    struct PatternCase {
        const char* text;
        bool hex;
        PatternError error;
        Bytes bytes;
    };
    const std::string longest(d88::kMaxSearchPattern, 'x');
    const std::string tooLong(d88::kMaxSearchPattern + 1, 'x');
    std::string longestHex;
    for (int i = 0; i < d88::kMaxSearchPattern; ++i) longestHex += "A0";
    const std::string tooLongHex = longestHex + "A0";
    const PatternCase patterns[] = {
        {"\x82\xA0 A", false, PatternError::kNone, {0x82, 0xA0, ' ', 'A'}},
        {"", false, PatternError::kEmpty, {}},
        {longest.c_str(), false, PatternError::kNone, Bytes(longest.begin(), longest.end())},
        {tooLong.c_str(), false, PatternError::kTooLong, {}},
        {"82A0", true, PatternError::kNone, {0x82, 0xA0}},
        {" 82 a0\t0f ", true, PatternError::kNone, {0x82, 0xA0, 0x0F}},
        {"09fF", true, PatternError::kNone, {0x09, 0xFF}},
        {"", true, PatternError::kEmpty, {}},
        {"  ", true, PatternError::kEmpty, {}},
        {"82A", true, PatternError::kNotHex, {}},
        {"8 2", true, PatternError::kNotHex, {}},
        {"0x82", true, PatternError::kNotHex, {}},
        {"GG", true, PatternError::kNotHex, {}},
        {"82-A0", true, PatternError::kNotHex, {}},
        {longestHex.c_str(), true, PatternError::kNone, Bytes(d88::kMaxSearchPattern, 0xA0)},
        {tooLongHex.c_str(), true, PatternError::kTooLong, {}},
    };
    for (const PatternCase& c : patterns) {
        SCOPED_TRACE(std::string(c.hex ? "hex " : "text ") + c.text);
        SearchPattern pattern;
        const PatternError error =
            c.hex ? d88::patternFromHex(c.text, pattern) : d88::patternFromText(c.text, pattern);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Bytes(pattern.bytes, pattern.bytes + pattern.size), c.bytes);
    }
}

// Letters in either case: each ASCII letter matches its other case and nothing else; the
// bytes beside the letters' ranges, those from 0x80 on and the second byte of a Shift_JIS
// character match only themselves.
TEST(SectorSearch, MatchesAsciiLettersInEitherCaseWhenAsked) {
    using d88::LetterCase;
    struct CaseRule {
        const char* name;
        const char* data;  // at the start of sector 1
        const char* pattern;
        LetterCase letters;
        std::vector<int> offsets;  // of the hits in the sector
    };
    const char* const bounds = "aA@`zZ[{";
    const CaseRule rules[] = {
        {"A finds a", bounds, "A", LetterCase::kAsciiEither, {0, 1}},
        {"a finds A", bounds, "a", LetterCase::kAsciiEither, {0, 1}},
        {"Z finds z", bounds, "Z", LetterCase::kAsciiEither, {4, 5}},
        {"z finds Z", bounds, "z", LetterCase::kAsciiEither, {4, 5}},
        {"@ below A", bounds, "@", LetterCase::kAsciiEither, {2}},
        {"` below a", bounds, "`", LetterCase::kAsciiEither, {3}},
        {"[ above Z", bounds, "[", LetterCase::kAsciiEither, {6}},
        {"{ above z", bounds, "{", LetterCase::kAsciiEither, {7}},
        {"exact unless asked", bounds, "A", LetterCase::kExact, {1}},
        {"0xC1", "\xC1\xE1\xDA\xFA", "\xC1", LetterCase::kAsciiEither, {0}},
        {"0xE1", "\xC1\xE1\xDA\xFA", "\xE1", LetterCase::kAsciiEither, {1}},
        {"0xDA", "\xC1\xE1\xDA\xFA", "\xDA", LetterCase::kAsciiEither, {2}},
        {"0xFA", "\xC1\xE1\xDA\xFA", "\xFA", LetterCase::kAsciiEither, {3}},
        {"a word", "Hello HELLO hello hELLo help", "hello", LetterCase::kAsciiEither,
         {0, 6, 12, 18}},
        {"second byte of a character", "\x83\x41\x83\x61", "\x83\x41", LetterCase::kAsciiEither,
         {0}},
        {"lead byte 0xFC", "\xFC\x41\xFC\x61", "\xFC\x61", LetterCase::kAsciiEither, {2}},
        {"after half-width kana", "\xB1\x41\xB1\x61", "\xB1\x41", LetterCase::kAsciiEither,
         {0, 2}},
        {"after a character", "\x83\x41\x41.\x83\x41\x61", "\x83\x41\x61",
         LetterCase::kAsciiEither, {0, 4}},
    };
    for (const CaseRule& rule : rules) {
        SCOPED_TRACE(rule.name);
        const std::vector<Hit> hits =
            searchAll(d88test::buildImage(diskOf({{0, {sectorWith({0, 0, 1, 0}, rule.data)}}})),
                      bytesOf(rule.pattern), rule.letters);
        std::vector<int> offsets;
        for (const Hit& hit : hits) offsets.push_back(hit.sectorOffset);
        EXPECT_EQ(offsets, rule.offsets);
    }
    // A hit that runs on into the next sector matches there as it does in its first.
    const std::vector<Hit> across = searchAll(
        d88test::buildImage(diskOf({{0, {sectorWith({0, 0, 1, 0}, "He", -2),
                                         sectorWith({0, 0, 2, 0}, "LlO")}}})),
        bytesOf("hello"), LetterCase::kAsciiEither);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].sectors, 2);
}

TEST(SectorSearch, PatternsCarryTheirLetterRule) {
    SearchPattern pattern;
    ASSERT_EQ(d88::patternFromHex("41", pattern, d88::LetterCase::kAsciiEither), PatternError::kNone);
    EXPECT_EQ(pattern.letters, d88::LetterCase::kAsciiEither);
    ASSERT_EQ(d88::patternFromText("A", pattern), PatternError::kNone);
    EXPECT_EQ(pattern.letters, d88::LetterCase::kExact);
}

}  // namespace
