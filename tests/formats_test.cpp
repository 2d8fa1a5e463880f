// The image formats beside D88: each reader on builder disks written by the writers, each
// round trip, what each writer says it cannot keep, and inputs whose headers lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "d88/RunReader.h"
#include "d88/SectorMatch.h"
#include "formats/AnyImage.h"
#include "formats/FdiImage.h"
#include "formats/Geometry.h"
#include "formats/HfeImage.h"
#include "formats/ImdImage.h"
#include "formats/RawImage.h"
#include "formats/TrackCells.h"
#include "testing/ImageBuilder.h"

namespace {

using d88test::Bytes;
using formats::Format;
using formats::Loss;

// A D88 image in memory, opened, with disk `disk` selected.
struct Opened {
    // The source and reader work on this object's own copy of the image, so the bytes live as long
    // as they do. A negative disk number leaves no disk selected.
    explicit Opened(Bytes image, int disk = 0) : bytes(std::move(image)) {
        source.reset(bytes.data(), std::int64_t(bytes.size()));
        EXPECT_TRUE(reader.open(source));
        if (disk >= 0) {
            EXPECT_TRUE(reader.selectDisk(disk));
        }
    }
    // Order matters: members are built from the top down and destroyed from the bottom up, so the
    // source and reader are gone before the bytes they were given, and runs before the reader it
    // is bound to.
    Bytes bytes;
    d88::MemorySource source;
    d88::D88Image reader;
    d88::RunReader runs{reader};
};

// The selected disk of `opened` written as `format`.
Bytes writeAs(Format format, Opened& opened, formats::Losses& losses,
              const formats::Geometry* geometry = nullptr) {
    // One buffer serves all calls. Each call overwrites it from the start, which is why the result
    // is returned as a copy and not as a pointer into it.
    static std::vector<unsigned char> storage(8 * 1024 * 1024);
    d88::MemorySink sink(storage.data(), std::int64_t(storage.size()));
    formats::DiskTracks tracks(opened.reader);
    // Starts as a failure: the kD88 case below writes nothing, so asking for that format fails the
    // check after the switch instead of passing with an empty image.
    formats::WriteResult result = formats::WriteResult::kNoLayout;
    // A geometry reaches only the raw and FDI writers; for IMD and HFE the argument has no effect.
    switch (format) {
        case Format::kRaw: result = formats::writeRaw(tracks, geometry, sink, losses); break;
        case Format::kFdi: result = formats::writeFdi(tracks, geometry, sink, losses); break;
        case Format::kImd: result = formats::writeImd(tracks, sink, losses); break;
        case Format::kHfe: result = formats::writeHfe(tracks, sink, losses); break;
        case Format::kD88: break;
    }
    EXPECT_EQ(result, formats::WriteResult::kWritten);
    EXPECT_EQ(sink.finish(), 0);
    return Bytes(sink.bytes(), sink.bytes() + sink.size());
}

// `input`, of `format`, decoded into a D88 image.
formats::LoadResult decode(Format format, const Bytes& input, Bytes& d88,
                           const char* name = "image", const formats::Geometry* geometry = nullptr) {
    d88::MemorySource source(input.data(), std::int64_t(input.size()));
    formats::DiskBuffer buffer;
    // The result goes back unjudged, so that tests of refused input can look at its error. The
    // buffer is local, so whatever it holds is copied into d88 before it goes.
    const formats::LoadResult result = formats::loadDisk(format, source, name, geometry, buffer);
    d88.assign(buffer.bytes(), buffer.bytes() + buffer.size());
    return result;
}

Bytes decoded(Format format, const Bytes& input, const char* name = "image",
              const formats::Geometry* geometry = nullptr) {
    Bytes d88;
    const formats::LoadResult result = decode(format, input, d88, name, geometry);
    // An EXPECT, because an ASSERT cannot stand in a function that returns a value. After a failed
    // load the caller still gets the bytes, and its own checks run on them.
    EXPECT_TRUE(result.ok()) << result.problem;
    return d88;
}

// A sector as the round trips compare it.
struct Seen {
    int c, h, r, n;
    int status, deletedMark, density;
    Bytes data;

    // Comparing the data also compares its length, so a sector that came back shorter or padded is
    // unequal even when its ID and marks agree.
    bool operator==(const Seen& o) const {
        return c == o.c && h == o.h && r == o.r && n == o.n && status == o.status &&
               deletedMark == o.deletedMark && density == o.density && data == o.data;
    }
};

// GoogleTest prints the sectors of a failed comparison through this. Only the number of bytes is
// shown, so two sectors that differ in content alone print the same.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "(" << s.c << "," << s.h << "," << s.r << "," << s.n << " status " << s.status
               << " deleted " << s.deletedMark << " density " << s.density << " " << s.data.size()
               << " bytes)";
}

// Every track's sectors in stored order.
std::map<int, std::vector<Seen>> sectorsOf(d88::D88Image& image) {
    // A track gets a key only when its first sector is added, so tracks without sectors are absent
    // from the map and size() counts the tracks that have some.
    std::map<int, std::vector<Seen>> tracks;
    // Shared by all calls and loaded anew for each track. Each Seen therefore takes copies of the
    // values and refers to nothing in here.
    static d88::TrackSectors track;
    for (int t = 0; t < d88::kTrackCount; ++t) {
        d88::loadTrackSectors(image, t, track);
        for (int i = 0; i < track.count; ++i) {
            const d88::SectorDetails& s = track.sectors[i];
            // Sized by the data the image holds for the sector and not by its size code n, so a
            // sector without data compares as an empty vector.
            Bytes data(std::size_t(d88::heldDataSize(image, s)));
            image.readFileBytes(s.dataOffset, data.data(), int(data.size()));
            const d88::SectorId id = s.id();
            tracks[t].push_back(Seen{id.c, id.h, id.r, id.n, s.status(), s.deletedMark(),
                                     s.density(), data});
        }
    }
    return tracks;
}

std::map<int, std::vector<Seen>> sectorsOf(const Bytes& d88) {
    Opened opened(d88);
    return sectorsOf(opened.reader);
}

// The damaged builder disk with deleted sectors marked as dumping tools mark them, status and
// mark both, as every reader here gives them back.
d88test::Disk damagedDisk() {
    // The qualifier is needed: inside this function the plain name would mean the function itself.
    d88test::Disk disk = d88test::damagedDisk();
    // Indexes count from 0, so this is the sixth sector stored on track 4. The IMD and HFE round
    // trips leave it unedited in their expected lists, so its status, mark and data must all
    // survive.
    disk.tracks[4].sectors[5].status = 0x10;
    return disk;
}

TEST(Geometry, TheSizeTableAndTheExtensionPickTheLayout) {
    struct Case {
        std::int64_t size;
        const char* name;
        bool known;
        formats::Geometry geometry;
    };
    // Two sizes appear twice because size alone does not settle them: 327680 is both 40 x 2 x 16 x
    // 256 and 80 x 1 x 8 x 512, and the extension decides, in either letter case. The last two
    // rows are one byte too short and one 256-byte sector too long, and neither is rounded to a
    // neighbour.
    const Case cases[] = {
        {327680, "a.2d", true, {40, 2, 16, 256}},   {327680, "A.DSK", true, {80, 1, 8, 512}},
        {655360, "a.2dd", true, {80, 2, 16, 256}},  {655360, "msx.dsk", true, {80, 2, 8, 512}},
        {737280, "a.img", true, {80, 2, 9, 512}},   {1025024, "x1.2hd", true, {77, 2, 26, 256}},
        {1261568, "a.hdm", true, {77, 2, 8, 1024}}, {1474560, "a.img", true, {80, 2, 18, 512}},
        {1261567, "a.hdm", false, {}},              {327680 + 256, "a.2d", false, {}},
    };
    for (const Case& c : cases) {
        formats::Geometry g;
        EXPECT_EQ(formats::geometryForSize(c.size, c.name, g), c.known) << c.name << " " << c.size;
        if (!c.known) continue;
        EXPECT_EQ(g.cylinders, c.geometry.cylinders) << c.name;
        EXPECT_EQ(g.heads, c.geometry.heads) << c.name;
        EXPECT_EQ(g.sectors, c.geometry.sectors) << c.name;
        EXPECT_EQ(g.sectorSize, c.geometry.sectorSize) << c.name;
        // The product ties the four fields back to the file size, for example 77 x 2 x 26 x 256 =
        // 1025024.
        EXPECT_EQ(g.bytes(), c.size) << c.name;
    }
}

TEST(Geometry, ParsesOnlyLayoutsADiskCanHave) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Most rows sit on either side of a limit: 82 cylinders pass and 83 do not, 64 sectors pass
    // and 65 do not. 64 x 1024 is 64 KiB a track and is accepted, while 9 x 8192 is refused
    // although its sector count is small. The fifth field and the trailing space show that the
    // whole text has to match.
    const Case cases[] = {
        {"77x2x8x1024", true}, {"82x2x64x1024", true}, {"1x1x1x128", true},
        {"83x2x8x1024", false}, {"80x3x9x512", false}, {"80x2x9x500", false},
        {"80x2x65x512", false}, {"80x2x9x8192", false},  // 72 KiB a track
        {"80x2x9", false}, {"80x2x9x512x1", false}, {"80x2x9x512 ", false}, {"x2x9x512", false},
        {"-1x2x9x512", false}, {"0x2x9x512", false},
    };
    for (const Case& c : cases) {
        formats::Geometry g;
        EXPECT_EQ(formats::parseGeometry(c.text, g), c.valid) << c.text;
    }
}

TEST(RawImage, RawToD88ToRawIsByteForByte) {
    const formats::Geometry geometry{77, 2, 8, 1024};
    Bytes raw(std::size_t(geometry.bytes()));
    // i * 7 alone repeats every 256 bytes and would make all sectors alike. Adding the sector's
    // number makes neighbours differ, so a sector put in the wrong place nearby shows up in the
    // comparison.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7 + i / 1024);
    Opened opened(decoded(Format::kRaw, raw, "disk.hdm"));
    EXPECT_EQ(opened.reader.mediaType(), formats::kMedia2HD);
    // Sector 3 of cylinder 5, head 1 holds the bytes of its place.
    unsigned char sector[1024];
    // Track 11 is cylinder 5 x 2 + head 1, and size code 3 means 128 << 3 = 1024 bytes. An ASSERT,
    // because the comparison below would otherwise read a buffer that was not filled.
    ASSERT_EQ(opened.runs.readSector(11, 5, 1, 3, 3, sector, 1024), 1024);
    EXPECT_EQ(0, std::memcmp(sector, raw.data() + ((5 * 2 + 1) * 8 + 2) * 1024, 1024));
    formats::Losses losses;
    // No geometry is passed, so the writer has to find the 77 x 2 x 8 x 1024 layout from the
    // sectors themselves.
    EXPECT_EQ(writeAs(Format::kRaw, opened, losses), raw);
    EXPECT_FALSE(losses.any());
}

TEST(RawImage, SaysEveryLossAndFillsMissingSectors) {
    Opened opened(d88test::buildImage(damagedDisk()));
    formats::Losses losses;
    const Bytes raw = writeAs(Format::kRaw, opened, losses);
    // 60 tracks of 16 sectors of 256 bytes, as most of the disk's tracks are.
    ASSERT_EQ(raw.size(), std::size_t(30 * 2 * 16 * 256));
    EXPECT_EQ(losses.count(Loss::kDiskName), 1);
    EXPECT_EQ(losses.count(Loss::kDataCrcMark), 1);
    EXPECT_EQ(losses.count(Loss::kIdCrcMark), 1);
    EXPECT_EQ(losses.count(Loss::kNoAddressMark), 1);
    EXPECT_EQ(losses.count(Loss::kNoDataMark), 1);
    EXPECT_EQ(losses.count(Loss::kUnknownStatus), 1);
    EXPECT_EQ(losses.count(Loss::kDeletedMark), 1);
    EXPECT_EQ(losses.count(Loss::kSingleDensity), 1);
    EXPECT_EQ(losses.count(Loss::kSizeChanged), 1);
    // Tracks 20 and 36 absent, sector 3 of track 5.
    EXPECT_EQ(losses.count(Loss::kSectorMissing), 2 * 16 + 1);
    EXPECT_TRUE(losses.losesSectorData());
    // Sector numbers start at 1, so sector 3 is at index 2 of its track: (5 x 16 + 2) x 256 =
    // 20992.
    const std::size_t missing = (5 * 16 + 2) * 256;
    EXPECT_EQ(Bytes(raw.begin() + long(missing), raw.begin() + long(missing) + 256),
              Bytes(256, formats::kFillerByte));
    // The sector after the gap must still be at its own place, 83 x 256 = 21248. If the writer
    // closed up the gap instead of filling it, sector 5 would be found here.
    const std::size_t present = (5 * 16 + 3) * 256;
    EXPECT_EQ(Bytes(raw.begin() + long(present), raw.begin() + long(present) + 256),
              d88test::sectorData(0, 5, 4, 256));
}

TEST(RawImage, AGeometryGivenLaysTheDiskOutAndDropsWhatLiesOutside) {
    Opened opened(d88test::buildImage(d88test::standardDisk(4, 16, 1, 7)));
    formats::Losses losses;
    // With one head, the two cylinders of the layout are the disk's tracks 0 and 2, which are side
    // 0 of cylinders 0 and 1.
    const formats::Geometry geometry{2, 1, 8, 256};
    const Bytes raw = writeAs(Format::kRaw, opened, losses, &geometry);
    ASSERT_EQ(raw.size(), std::size_t(2 * 8 * 256));
    // Of each of tracks 0 and 2 sectors 9 to 16 have no place; tracks 1 and 3 none at all.
    EXPECT_EQ(losses.count(Loss::kSectorDropped), 2 * 8 + 2 * 16);
    // The second cylinder starts right after the 8 sectors of the first, at byte 2048, and its
    // first sector must come from track 2 and not from track 1.
    EXPECT_EQ(Bytes(raw.begin() + 8 * 256, raw.begin() + 9 * 256), d88test::sectorData(0, 2, 1, 256));
}

TEST(FdiImage, HeaderAndRoundTrip) {
    // In sector order: a raw image keeps no other.
    Opened opened(d88test::buildImage(d88test::standardDisk(154, 8, 3, 0)));
    formats::Losses losses;
    const Bytes fdi = writeAs(Format::kFdi, opened, losses);
    // A header of 4096 bytes, then 154 tracks x 8 sectors x 1024 bytes = 1261568.
    ASSERT_EQ(fdi.size(), std::size_t(4096 + 1261568));
    // Eight little-endian 32-bit fields. The third is the header size, 0x1000 = 4096, and the
    // fourth the data size, 0x134000 = 1261568. The last four are the sector size 1024, 8 sectors,
    // 2 heads and 77 cylinders.
    const unsigned char fields[] = {0, 0, 0, 0, 0x90, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x40, 0x13, 0,
                                    0, 4, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 77, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(fdi.data(), fields, sizeof fields));
    d88::MemorySource source(fdi.data(), std::int64_t(fdi.size()));
    // The name gives no hint of FDI and no geometry is passed, so the header alone has to identify
    // the format.
    EXPECT_EQ(formats::recognise(source, "x.bin", nullptr), Format::kFdi);
    EXPECT_EQ(sectorsOf(decoded(Format::kFdi, fdi)), sectorsOf(opened.reader));
}

TEST(FdiImage, RefusesHeadersThatDoNotAgree) {
    Opened opened(d88test::buildImage(d88test::standardDisk(4, 8, 2, 3)));
    formats::Losses losses;
    const Bytes fdi = writeAs(Format::kFdi, opened, losses);
    struct Case {
        int offset;
        int value;
        const char* what;
    };
    // Each row changes one byte, so a single field disagrees with the rest. At 0x10, for instance,
    // the low byte of 512 goes from 0 to 1 and the sector size reads 513.
    const Case cases[] = {
        {0x0C, 0x01, "data size"}, {0x10, 0x01, "sector size"}, {0x1C, 90, "cylinders"},
        {0x18, 3, "heads"},        {0x00, 1, "first field"},
    };
    for (const Case& c : cases) {
        Bytes broken = fdi;
        // Both ways in must refuse the header: recognition, which would otherwise claim the file,
        // and loading with the format already named.
        broken[std::size_t(c.offset)] = static_cast<unsigned char>(c.value);
        d88::MemorySource source(broken.data(), std::int64_t(broken.size()));
        EXPECT_EQ(formats::recogniseFdi(source), formats::Sureness::kNot) << c.what;
        Bytes d88;
        EXPECT_EQ(decode(Format::kFdi, broken, d88).error, formats::LoadError::kMalformed) << c.what;
    }
    // Here the header fields still agree with one another; only the length of the file, one byte
    // short, contradicts them.
    Bytes cut(fdi.begin(), fdi.end() - 1);
    Bytes d88;
    EXPECT_EQ(decode(Format::kFdi, cut, d88).error, formats::LoadError::kMalformed);
}

TEST(ImdImage, D88ToImdToD88KeepsWhatImdKeeps) {
    Opened opened(d88test::buildImage(damagedDisk()));
    formats::Losses losses;
    const Bytes imd = writeAs(Format::kImd, opened, losses);
    EXPECT_EQ(losses.count(Loss::kDiskName), 0);
    EXPECT_EQ(losses.count(Loss::kIdCrcMark), 1);
    EXPECT_EQ(losses.count(Loss::kNoAddressMark), 1);
    EXPECT_EQ(losses.count(Loss::kUnknownStatus), 1);
    EXPECT_EQ(losses.count(Loss::kNoDataMarkData), 1);
    EXPECT_EQ(losses.count(Loss::kSizeChanged), 1);
    EXPECT_EQ(losses.count(Loss::kMixedDensity), 1);
    EXPECT_EQ(losses.count(Loss::kDataCrcMark), 0);
    EXPECT_EQ(losses.count(Loss::kDeletedMark), 0);

    // Track 0 as the standard disk has it: no cylinder or head map.
    const std::size_t firstTrack =
        std::size_t(std::find(imd.begin(), imd.end(), 0x1A) - imd.begin()) + 1;
    // A track header starts with mode, cylinder and head, so this is the head byte. Its two top
    // bits announce the maps; 0 means head 0 with neither.
    EXPECT_EQ(imd[firstTrack + 2], 0);
    // 250 kbit/s and 30 cylinders: read back as 2D, which the builder's 0x10 is not.
    EXPECT_EQ(losses.count(Loss::kMediaType), 1);

    const Bytes back = decoded(Format::kImd, imd);
    Opened reopened(back);
    EXPECT_STREQ(reopened.reader.diskName(), "DAMAGED");
    EXPECT_EQ(reopened.reader.mediaType(), formats::kMedia2D);
    // Starts as the disk that was written. Each edit below stands for one of the losses counted
    // above, so anything else that changed on the way makes the comparison fail.
    auto expected = sectorsOf(opened.reader);
    // What IMD does not keep, as it comes back.
    auto& track4 = expected[4];
    track4[1].status = 0;           // the ID CRC error
    track4[2].status = 0;           // no address mark
    // Only the data is cleared. The status stays as it was, because the lack of a data mark itself
    // has to come back.
    track4[3].data.clear();         // no data mark: no data
    track4[4].status = 0;           // unknown
    track4[6].density = 0;          // FM inside an MFM track
    expected[10][0].data.resize(256, formats::kFillerByte);
    EXPECT_EQ(sectorsOf(back), expected);
}

TEST(ImdImage, ATrackOfMoreSectorsThanImdHoldsKeepsTheFirstOfItsSize) {
    // 5 sectors of 256 bytes, then 265 of 128: the track is written with size code 0, its
    // first 255 sectors of that size, the rest said to be left out.
    d88test::Disk disk;
    for (int i = 0; i < 270; ++i) {
        d88test::Sector sector;
        // R is one byte and wraps, so sector 256 has R 0. The test data is made from the full i,
        // which keeps sectors that share an R apart.
        sector.id = d88::SectorId{0, 0, static_cast<unsigned char>(i & 0xFF),
                                  static_cast<unsigned char>(i < 5 ? 1 : 0)};
        sector.data = d88test::sectorData(0, 0, i, i < 5 ? 256 : 128);
        disk.tracks[0].sectors.push_back(sector);
    }
    Opened opened(d88test::buildImage(disk));
    formats::Losses losses;
    const Bytes imd = writeAs(Format::kImd, opened, losses);
    // 5 sectors of the other size, and 265 - 255 = 10 that do not fit the count.
    EXPECT_EQ(losses.count(Loss::kSectorDropped), 5 + 10);
    const auto back = sectorsOf(decoded(Format::kImd, imd));
    const std::vector<Seen>& track = back.at(0);
    ASSERT_EQ(track.size(), 255u);
    EXPECT_EQ(track.front().r, 5);
    EXPECT_EQ(track.front().data, d88test::sectorData(0, 0, 5, 128));
    // The kept sectors are i = 5 to 259, 255 in all; the last has R 259 - 256 = 3.
    EXPECT_EQ(track.back().r, 259 & 0xFF);
    EXPECT_EQ(track.back().data, d88test::sectorData(0, 0, 259, 128));
}

TEST(ImdImage, ReadsMapsCompressedSectorsAndFmTracks) {
    // One FM track at 250 kbit/s, cylinder 1 head 0, two sectors of 128 bytes with a
    // cylinder map and a head map: one stored whole and deleted with an error, one compressed.
    Bytes imd = {'I', 'M', 'D', ' ', '1', '.', '1', '8', '\r', '\n', 'N', 'A', 'M', 'E', 0x1A};
    // Mode 2, cylinder 1, head byte 0xC0 for head 0 with both maps, 2 sectors, size code 0. The
    // sector numbers, the cylinder map and the head map follow in that order, each with one byte a
    // sector.
    const Bytes head = {2, 1, 0xC0, 2, 0, /*R*/ 9, 3, /*C*/ 40, 41, /*H*/ 1, 0};
    imd.insert(imd.end(), head.begin(), head.end());
    imd.push_back(7);  // deleted, error: 1 + 2 + 4
    for (int i = 0; i < 128; ++i) imd.push_back(static_cast<unsigned char>(i));
    imd.push_back(2);  // compressed: 1 + 1
    imd.push_back(0x5A);
    const auto tracks = sectorsOf(decoded(Format::kImd, imd));
    ASSERT_EQ(tracks.size(), 1u);
    // The track is found by where it lies, cylinder 1 x 2 + head 0 = 2. The maps' 40 and 41 appear
    // only in the sector IDs.
    const std::vector<Seen>& track = tracks.at(2);
    ASSERT_EQ(track.size(), 2u);
    Bytes counting(128);
    for (int i = 0; i < 128; ++i) counting[std::size_t(i)] = static_cast<unsigned char>(i);
    // The record's error becomes status 0xB0, its deletion the mark 0x10, and the track's FM mode
    // the density 0x40. The outer parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(track[0], (Seen{40, 1, 9, 0, 0xB0, 0x10, 0x40, counting}));
    EXPECT_EQ(track[1], (Seen{41, 0, 3, 0, 0x00, 0x00, 0x40, Bytes(128, 0x5A)}));
    Opened reopened(decoded(Format::kImd, imd));
    EXPECT_STREQ(reopened.reader.diskName(), "NAME");
}

TEST(ImdImage, RefusesWhatIsNotImd) {
    // The shortest accepted opening: the signature and the 0x1A that ends the comment, with no
    // version text. The rows below are therefore judged by their track bytes.
    const Bytes start = {'I', 'M', 'D', ' ', 0x1A};
    struct Case {
        Bytes tracks;
        formats::LoadError error;
        const char* what;
    };
    // The bytes are mode, cylinder, head, sector count, size code, sector number, then the record
    // byte and its data. Record byte 2 takes one fill byte, so the first row, which ends right
    // after it, is cut. kUnsupported marks input that follows the format but goes beyond what the
    // loader takes.
    const Case cases[] = {
        {{5, 0, 0, 1, 0, 1, 2}, formats::LoadError::kMalformed, "cut in its sector's data"},
        {{6, 0, 0, 1, 0, 1, 1}, formats::LoadError::kMalformed, "mode 6"},
        {{5, 0, 0, 1, 7, 1, 1}, formats::LoadError::kMalformed, "size code 7"},
        {{5, 0, 0, 1, 0, 1, 9}, formats::LoadError::kMalformed, "record byte 9"},
        {{5, 0, 0x02, 1, 0, 1, 2, 0}, formats::LoadError::kMalformed, "head 2"},
        {{5, 82, 0, 1, 0, 1, 2, 0}, formats::LoadError::kUnsupported, "cylinder 82"},
        {{5, 0, 0, 1, 0xFF, 1}, formats::LoadError::kUnsupported, "a size table"},
        {{5, 0, 0, 1, 0, 1, 2, 0, 5, 0, 0, 1, 0, 1, 2, 0}, formats::LoadError::kMalformed,
         "a track twice"},
        {{5, 0, 0}, formats::LoadError::kMalformed, "a cut track header"},
    };
    for (const Case& c : cases) {
        Bytes imd = d88test::concat(start, c.tracks);
        Bytes d88;
        EXPECT_EQ(decode(Format::kImd, imd, d88).error, c.error) << c.what;
    }
    Bytes d88;
    // Without a 0x1A the comment never ends, and there is no place where tracks could start.
    EXPECT_EQ(decode(Format::kImd, Bytes{'I', 'M', 'D', ' ', 'x'}, d88).error,
              formats::LoadError::kMalformed);
}

TEST(TrackCells, CrcIsCcittFromAllOnes) {
    // The ID field of cylinder 0, head 0, sector 1, size code 2 after three A1 and FE.
    const unsigned char field[] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, 2};
    // The three A1 bytes and the FE count towards the CRC, so a caller has to pass the marks along
    // with the field.
    EXPECT_EQ(formats::crc16(0xFFFF, field, 8), 0xCA6F);
    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The customary check string for CRCs. It tells the starting value apart: the same polynomial
    // started from 0 gives 0x31C3.
    EXPECT_EQ(formats::crc16(0xFFFF, check, 9), 0x29B1);
}

TEST(HfeImage, D88ToHfeToD88KeepsTheMarkedSectors) {
    Opened opened(d88test::buildImage(damagedDisk()));
    formats::Losses losses;
    const Bytes hfe = writeAs(Format::kHfe, opened, losses);
    EXPECT_EQ(losses.count(Loss::kDiskName), 1);
    EXPECT_EQ(losses.count(Loss::kNoAddressMark), 1);
    // This is the sector without an address mark again: it is counted once for its status and once
    // for being left out.
    EXPECT_EQ(losses.count(Loss::kSectorDropped), 1);
    EXPECT_EQ(losses.count(Loss::kUnknownStatus), 1);
    EXPECT_EQ(losses.count(Loss::kNoDataMarkData), 1);
    EXPECT_EQ(losses.count(Loss::kSizeChanged), 1);
    // Counts cannot cancel one another out, so a sum of 0 shows that each of the four is 0.
    EXPECT_EQ(losses.count(Loss::kDataCrcMark) + losses.count(Loss::kIdCrcMark) +
                  losses.count(Loss::kDeletedMark) + losses.count(Loss::kSingleDensity),
              0);
    EXPECT_EQ(hfe[0x0C] | hfe[0x0D] << 8, 250);

    auto expected = sectorsOf(opened.reader);
    auto& track4 = expected[4];
    track4[3].data.clear();   // no data mark: no data field
    track4[4].status = 0;     // unknown
    // Erased last, because it moves the later sectors down by one; done earlier, the indexes 3 and
    // 4 above would hit the wrong sectors.
    track4.erase(track4.begin() + 2);  // no address mark: no ID to find it by
    expected[10][0].data.resize(256, formats::kFillerByte);
    EXPECT_EQ(sectorsOf(decoded(Format::kHfe, hfe)), expected);
}

TEST(HfeImage, A2HDDiskAtItsRateWithWriteProtectAndAnFmTrack) {
    d88test::Disk disk = d88test::standardDisk(154, 26, 1, 9);
    disk.mediaType = 0x20;
    disk.writeProtect = 0x10;
    // HFE cannot keep a disk name, and a name would count as a loss and break the check that there
    // is none.
    disk.name = "";
    // Density, size code and data length have to change together, so that the FM sectors are
    // consistent 128-byte ones and nothing needs padding or cutting.
    for (auto& sector : disk.tracks[0].sectors) {
        sector.density = 0x40;
        sector.id.n = 0;
        sector.data.resize(128);
    }
    Opened opened(d88test::buildImage(disk));
    formats::Losses losses;
    const Bytes hfe = writeAs(Format::kHfe, opened, losses);
    EXPECT_FALSE(losses.any());
    EXPECT_EQ(hfe[0x0C] | hfe[0x0D] << 8, 500);
    EXPECT_EQ(hfe[0x0E] | hfe[0x0F] << 8, 360);
    // This header byte says whether writing is allowed, so a protected disk has 0 here.
    EXPECT_EQ(hfe[0x14], 0x00);
    Opened back(decoded(Format::kHfe, hfe));
    EXPECT_EQ(back.reader.mediaType(), 0x20);
    EXPECT_EQ(back.reader.diskFacts().writeProtect, 0x10);
    EXPECT_EQ(sectorsOf(back.reader), sectorsOf(opened.reader));
}

// Where the HFE bytes of cell `cell` of side `side` of the first cylinder lie (tracks from
// block 2, 256 bytes a side in turn).
std::size_t hfeByteOf(int side, int cell) {
    // The division by 256 must come before the multiplication, since it picks the 512-byte block.
    // For side 1, cell 2056: byte 257 of the side, so 1024 + 1 x 512 + 256 + 1 = 1793.
    const int at = cell / 8;
    return std::size_t(2 * 512 + at / 256 * 512 + side * 256 + at % 256);
}

TEST(HfeImage, ABitFlippedInAFieldIsItsCrcError) {
    Opened opened(d88test::buildImage(d88test::standardDisk(2, 16, 1, 0)));
    formats::Losses losses;
    const Bytes hfe = writeAs(Format::kHfe, opened, losses);
    // The first sector's ID starts after the index gap (146 bytes) and its sync (12 + 3 + 1),
    // its data 22 + 16 bytes after the ID field's 6.
    const int idCell = (146 + 16) * 16;
    // The 6 bytes are C, H, R, N and the two CRC bytes. The data starts 44 x 16 = 704 cells after
    // the ID, at cell 3296.
    const int dataCell = idCell + (6 + 22 + 16) * 16;
    struct Case {
        int cell;
        int status;
        const char* what;
    };
    // The odd offsets hit data cells, as each bit's clock cell comes first: + 1 is the top bit of
    // a byte, + 3 the next one. Byte 256 of the data field is the first of its CRC, and byte 2 of
    // the ID is R.
    const Case cases[] = {
        {dataCell + 100 * 16 + 1, 0xB0, "a data bit"},
        {dataCell + 256 * 16 + 3, 0xB0, "a bit of the data CRC"},
        {idCell + 2 * 16 + 1, 0xA0, "a bit of R"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that only one bit is wrong at a time.
        Bytes broken = hfe;
        // Cells are stored first in time in bit 0.
        broken[hfeByteOf(0, c.cell)] ^= static_cast<unsigned char>(1 << (c.cell % 8));
        const auto tracks = sectorsOf(decoded(Format::kHfe, broken));
        // The sector with the bad field must still be listed, even when its ID is what fails; the
        // count also guards the two indexes below.
        ASSERT_EQ(tracks.at(0).size(), 16u) << c.what;
        EXPECT_EQ(tracks.at(0)[0].status, c.status) << c.what;
        EXPECT_EQ(tracks.at(0)[1].status, 0) << c.what;
    }
}

TEST(HfeImage, FmAtACellRateOfItsOwnIsReadToo) {
    // An all-FM disk as this writer writes it, 4 cells a bit, made into the form other writers
    // give FM, 2 cells a bit (clock, data) at half the bit rate: every other cell dropped.
    d88test::Disk disk = d88test::standardDisk(2, 8, 0, 0);
    for (auto& entry : disk.tracks) {
        for (auto& sector : entry.second.sectors) sector.density = 0x40;
    }
    disk.mediaType = 0x00;
    disk.name = "";
    Opened opened(d88test::buildImage(disk));
    formats::Losses losses;
    const Bytes hfe = writeAs(Format::kHfe, opened, losses);
    // The track list is in block 1, four bytes a cylinder: the first block of the data, then its
    // length in bytes. The disk has two tracks, so cylinder 0 is the only entry to change.
    const int length = hfe[512 + 2] | hfe[512 + 3] << 8;  // cylinder 0, both sides
    const int sideBytes = length / 2;
    // Keeps the header block and the track list block; the cells from byte 1024 on are built anew.
    Bytes halved(hfe.begin(), hfe.begin() + 1024);
    // Half the cells in the same turn of the disk means half the rate. Only the low byte is set,
    // since 250 already left the high byte 0.
    halved[0x0C] = 125;  // kbit/s
    const int halfSide = sideBytes / 2;
    const int halfLength = 2 * halfSide;
    halved[512 + 2] = static_cast<unsigned char>(halfLength & 0xFF);
    halved[512 + 3] = static_cast<unsigned char>(halfLength >> 8);
    // Rounded up to whole 512-byte blocks, because the sides alternate in halves of a block and
    // the end of side 1 lies in the second half of the last one.
    halved.resize(1024 + std::size_t((halfLength + 511) / 512 * 512), 0);
    for (int side = 0; side < 2; ++side) {
        for (int out = 0; out < halfSide; ++out) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // Cell 2k of the side, stored first in time in bit 0.
                const int cell = 2 * (8 * out + bit);
                const unsigned char from = hfe[hfeByteOf(side, cell)];
                byte = static_cast<unsigned char>(byte | ((from >> (cell % 8)) & 1) << bit);
            }
            // The same alternation of sides as in hfeByteOf, with out as the byte's place within
            // its side.
            halved[std::size_t(1024 + out / 256 * 512 + side * 256 + out % 256)] = byte;
        }
    }
    EXPECT_EQ(sectorsOf(decoded(Format::kHfe, halved)), sectorsOf(opened.reader));
}

TEST(HfeImage, ATrackListThatClaimsMoreThanTheFileIsRefused) {
    Opened opened(d88test::buildImage(d88test::standardDisk(8, 16, 1, 0)));
    formats::Losses losses;
    Bytes hfe = writeAs(Format::kHfe, opened, losses);
    // Every cylinder's entry at the first one's data: each alone lies in the file.
    hfe[0x09] = 200;
    // 200 entries of 4 bytes run from 512 to 1312, past the list's own block and into the first
    // cylinder's data.
    for (int c = 0; c < 200; ++c) {
        std::memcpy(hfe.data() + 512 + 4 * c, hfe.data() + 512, 4);
    }
    Bytes d88;
    EXPECT_EQ(decode(Format::kHfe, hfe, d88).error, formats::LoadError::kMalformed);
    // 600 bytes leave the header and the first 88 bytes of the list block, and no track data at
    // all.
    Bytes cut(hfe.begin(), hfe.begin() + 600);
    EXPECT_EQ(decode(Format::kHfe, cut, d88).error, formats::LoadError::kMalformed);
}

TEST(AnyImage, ContentFirstExtensionSecond) {
    Opened d88(d88test::buildImage(d88test::standardDisk(80, 16, 1, 0)));
    formats::Losses losses;
    const Bytes raw = writeAs(Format::kRaw, d88, losses);  // 655,360 bytes
    const Bytes imd = writeAs(Format::kImd, d88, losses);
    const Bytes hfe = writeAs(Format::kHfe, d88, losses);
    const Bytes damaged(100, 0);  // too short for any header
    const formats::Geometry geometry{80, 2, 16, 256};
    struct Case {
        // A reference, so each row must name a Bytes object that outlives the table; a temporary
        // would not do.
        const Bytes& bytes;
        const char* name;
        const formats::Geometry* geometry;
        Format format;
    };
    // IMD and HFE win over a wrong extension because their content identifies them. Raw bytes have
    // no signature: named .d88 they are taken for D88, otherwise a size that fits a layout or a
    // given geometry makes them raw. The 100 zero bytes fit no layout and end up as D88 even
    // without an extension.
    const Case cases[] = {
        {d88.bytes, "disk.2hd", nullptr, Format::kD88},  {d88.bytes, "disk", nullptr, Format::kD88},
        {imd, "disk.d88", nullptr, Format::kImd},        {hfe, "disk.img", nullptr, Format::kHfe},
        {raw, "disk.2dd", nullptr, Format::kRaw},        {raw, "disk", nullptr, Format::kRaw},
        {raw, "disk.d88", nullptr, Format::kD88},        {raw, "disk.bin", &geometry, Format::kRaw},
        {damaged, "disk.d88", nullptr, Format::kD88},    {damaged, "disk", nullptr, Format::kD88},
    };
    for (const Case& c : cases) {
        d88::MemorySource source(c.bytes.data(), std::int64_t(c.bytes.size()));
        EXPECT_EQ(formats::recognise(source, c.name, c.geometry), c.format) << c.name;
    }
}

}  // namespace
