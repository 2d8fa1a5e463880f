// d88info --json, read back with a real JSON parser: the document's shape, every fact of the
// image in it, problems where they belong, and valid UTF-8 whatever the name or path hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88/D88Image.h"
#include "inspect/JsonReport.h"
#include "inspect/Report.h"
#include "output/Output.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Into.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::Disk;
using nlohmann::json;
using testsupport::ScratchDir;

struct JsonRun {
    int exitStatus;
    json document;
};

// Runs d88info --json on `image` saved as `name`; the parser rejects anything not valid JSON
// in UTF-8.
JsonRun runJson(const Bytes& image, const std::string& name = "image.d88") {
    ScratchDir dir;
    // Named through std::filesystem, which takes the name as UTF-8 on every platform.
    EXPECT_TRUE(d88test::writeFile(dir.file("written.d88"), image));
    std::filesystem::rename(std::filesystem::u8path(dir.file("written.d88")),
                            std::filesystem::u8path(dir.file(name)));
    const testsupport::RunResult result = testsupport::runProgram(D88INFO_PROGRAM,
                                                                  {"--json", dir.file(name)});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.back(), '\n');
    JsonRun run{result.exitStatus, json()};
    EXPECT_NO_THROW(run.document = json::parse(result.out)) << result.out;
    return run;
}

std::vector<std::string> codesOf(const json& problems) {
    std::vector<std::string> codes;
    for (const json& p : problems) {
        EXPECT_TRUE(p.at("detail").is_string());
        EXPECT_FALSE(p.at("detail").get<std::string>().empty());
        codes.push_back(p.at("code").get<std::string>());
    }
    return codes;
}

TEST(D88infoJson, HoldsEveryFactOfTheImage) {
    Disk first = d88test::standardDisk(2, 2, 1, 0, 0);
    first.writeProtect = 0x10;
    first.mediaType = 0x20;
    first.tracks[1].sectors[0].density = 0x40;
    first.tracks[1].sectors[1].deletedMark = 0x10;
    first.tracks[1].sectors[1].status = 0x10;
    Disk second = d88test::standardDisk(1, 1, 0, 0, 1);
    second.shortTrackTable = true;
    const Bytes image = d88test::buildImage({first, second});
    const JsonRun run = runJson(image);
    EXPECT_EQ(run.exitStatus, 0) << "deleted data, FM and write protect are facts";
    const json& doc = run.document;

    EXPECT_EQ(doc.at("fileSize"), image.size());
    EXPECT_EQ(doc.at("problems"), json::array());
    ASSERT_EQ(doc.at("disks").size(), 2u);
    const json& disk = doc["disks"][0];
    EXPECT_EQ(disk.at("index"), 0);
    EXPECT_EQ(disk.at("offset"), 0);
    EXPECT_EQ(disk.at("size"), 688 + 4 * 272);
    EXPECT_EQ(disk.at("sizeUnsigned"), 688 + 4 * 272);
    EXPECT_EQ(disk.at("media"), 0x20);
    EXPECT_EQ(disk.at("writeProtect"), 0x10);
    EXPECT_EQ(disk.at("name"), "DISK0");
    EXPECT_EQ(disk.at("nameHex"), "4449534B30");
    EXPECT_EQ(disk.at("trackTable"), 164);
    EXPECT_EQ(doc["disks"][1].at("trackTable"), 160);
    EXPECT_EQ(doc["disks"][1].at("offset"), 688 + 4 * 272);

    ASSERT_EQ(disk.at("tracks").size(), 2u);
    const json& track = disk["tracks"][1];
    EXPECT_EQ(track.at("track"), 1);
    EXPECT_EQ(track.at("cylinder"), 0);
    EXPECT_EQ(track.at("head"), 1);
    EXPECT_EQ(track.at("offset"), 688 + 2 * 272);
    EXPECT_EQ(track.at("problems"), json::array());
    ASSERT_EQ(track.at("sectors").size(), 2u);
    const json expectedFirst = {{"c", 0},        {"h", 1},        {"r", 1},
                                {"n", 1},        {"count", 2},    {"density", 64},
                                {"deleted", 0},  {"status", 0},   {"dataSize", 256},
                                {"dataOffset", 688 + 2 * 272 + 16}, {"problems", json::array()}};
    EXPECT_EQ(track["sectors"][0], expectedFirst);
    EXPECT_EQ(track["sectors"][1].at("deleted"), 16);
    EXPECT_EQ(track["sectors"][1].at("status"), 16);
}

TEST(D88infoJson, PlacesProblemsAndListsTracksWithoutSectors) {
    Disk disk = d88test::standardDisk(2, 3, 1, 0, 0);
    disk.tracks[0].sectors[2].status = 0xA0;
    disk.tracks[0].sectors[1].id.r = 9;
    disk.trackEntryOverrides[4] = 0x100;
    // Track 5 is present, but no record fits in the disk's last 8 bytes; 3 bytes follow it.
    const int size = 688 + 6 * 272;
    disk.diskSize = size + 8;
    disk.trackEntryOverrides[5] = size;
    disk.trailingBytes = Bytes(8 + 3, 0);
    const JsonRun run = runJson(d88test::buildImage(disk));
    EXPECT_EQ(run.exitStatus, 2);
    const json& doc = run.document;
    EXPECT_EQ(codesOf(doc.at("problems")), std::vector<std::string>{"trailing-bytes"});
    const json& d = doc["disks"][0];
    EXPECT_EQ(codesOf(d.at("problems")), std::vector<std::string>{"entry-in-header"});
    ASSERT_EQ(d.at("tracks").size(), 3u);
    const json& track0 = d["tracks"][0];
    EXPECT_EQ(codesOf(track0.at("problems")),
              (std::vector<std::string>{"missing-sector", "missing-sector"}));
    EXPECT_EQ(track0["problems"][1]["detail"], "sectors 4 to 8 missing");
    EXPECT_EQ(codesOf(track0["sectors"][0].at("problems")), std::vector<std::string>{});
    EXPECT_EQ(codesOf(track0["sectors"][2].at("problems")),
              std::vector<std::string>{"id-crc-error"});
    EXPECT_EQ(track0["sectors"][2]["problems"][0]["detail"], "sector 3: status 0xA0, ID CRC error");
    const json& empty = d["tracks"][2];
    EXPECT_EQ(empty.at("track"), 5);
    EXPECT_EQ(empty.at("offset"), size);
    EXPECT_EQ(empty.at("sectors"), json::array());
    EXPECT_EQ(codesOf(empty.at("problems")), std::vector<std::string>{"past-disk-end"});
}

// A size field of 0x80000000 or more: its number as the reader takes it, and as stored.
TEST(D88infoJson, GivesANegativeSizeAsReadAndAsStored) {
    Disk disk = d88test::standardDisk(1, 1, 0, 0, 0);
    disk.diskSize = -16;
    const JsonRun run = runJson(d88test::buildImage(disk));
    EXPECT_EQ(run.exitStatus, 2);
    const json& d = run.document.at("disks").at(0);
    EXPECT_EQ(d.at("size"), -16);
    EXPECT_EQ(d.at("sizeUnsigned"), 4294967280u);
    EXPECT_EQ(codesOf(d.at("problems")), std::vector<std::string>{"size-below-header"});
}

TEST(D88infoJson, CarriesAMisalignedDiskAmongTheFilesProblems) {
    Disk first = d88test::standardDisk(1, 1, 0, 0, 0);
    first.trailingBytes = Bytes(3, 0xFF);
    Bytes image = d88test::buildImage(first);
    const Bytes second = d88test::buildImage(d88test::standardDisk(1, 1, 0, 0, 1));
    image.insert(image.end(), second.begin(), second.end());
    const JsonRun run = runJson(image);
    EXPECT_EQ(run.exitStatus, 2);
    const json& problems = run.document.at("problems");
    EXPECT_EQ(codesOf(problems), std::vector<std::string>{"misaligned-disk"});
    EXPECT_EQ(problems[0].at("detail"),
              "a sound disk header at file offset 835, 3 bytes after where disk 1 was expected");
}

TEST(D88infoJson, IsValidUtf8WhateverTheNameAndPathHold) {
    Disk disk = d88test::standardDisk(1, 1, 0, 0, 0);
    // A backslash of its own, one as the second byte of a Shift_JIS character, and the text
    // "\x01", which must not read as the byte 0x01.
    disk.name = std::string("A\x01\"\\\x83\x5C\xFF\x7F~\x80\\x01", 14);
    // A stray byte, then UTF-8 and a control byte, where a path may hold any bytes.
    const char* rawPathsNotHere = testsupport::rawBytePathsUnsupported();
    const std::string path = rawPathsNotHere == nullptr ? "image-\xFF\xE3\x81\x82\x01\x80.d88"
                                                        : "image-\xE3\x81\x82.d88";
    const JsonRun run = runJson(d88test::buildImage(disk), path);
    EXPECT_EQ(run.exitStatus, 0);
    const json& d = run.document["disks"][0];
    // Printable ASCII as is, the backslash and other bytes as \xNN text.
    EXPECT_EQ(d.at("name"), "A\\x01\"\\x5C\\x83\\x5C\\xFF\\x7F~\\x80\\x5Cx01");
    EXPECT_EQ(d.at("nameHex"), "4101225C835CFF7F7E805C783031");
    const std::string file = run.document.at("file");
    if (rawPathsNotHere != nullptr) {
        EXPECT_NE(file.find(path), std::string::npos) << file;
        GTEST_SKIP() << "a path with bytes that are not UTF-8: " << rawPathsNotHere;
    }
    EXPECT_NE(file.find("image-\xEF\xBF\xBD\xE3\x81\x82\x01\xEF\xBF\xBD.d88"), std::string::npos)
        << file;
}

TEST(D88infoJson, TakesEachWellFormedUtf8SequenceOfAPathAndReplacesEveryOtherByte) {
    if (const char* reason = testsupport::rawBytePathsUnsupported()) GTEST_SKIP() << reason;
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD, for each byte of a sequence refused
    struct Case {
        const char* bytes;
        std::string shown;
    };
    const Case cases[] = {
        // The first and last code points of each length, and those around the surrogates.
        {"\xC2\x80", "\xC2\x80"},
        {"\xDF\xBF", "\xDF\xBF"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xEE\x80\x80", "\xEE\x80\x80"},
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        // Overlong forms, a surrogate, beyond U+10FFFF, leads that start no sequence.
        {"\xC1\xBF", bad + bad},
        {"\xE0\x9F\xBF", bad + bad + bad},
        {"\xF0\x8F\xBF\xBF", bad + bad + bad + bad},
        {"\xED\xA0\x80", bad + bad + bad},
        {"\xED\xBF\xBF", bad + bad + bad},
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"\x80\x90\x80\x80", bad + bad + bad + bad},
        {"\xF8\x90\x80\x80", bad + bad + bad + bad},
        {"\xC3(", bad + "("},
        // A sequence that the path's end cuts short.
        {"\xE3\x81", bad + bad},
    };
    std::string path = "image";
    std::string shown = "image";
    for (const Case& c : cases) {
        path += std::string("-") + c.bytes;
        shown += "-" + c.shown;
    }
    const JsonRun run = runJson(d88test::buildImage(d88test::standardDisk(1, 1, 0, 0, 0)), path);
    const std::string file = run.document.at("file");
    EXPECT_EQ(file.substr(file.size() - shown.size()), shown);
}

}  // namespace

namespace {

// Every field of every sector of `disk` as the JSON report must give it, the data offset
// counted from `diskOffset`; tracks in index order, laid out in the file as the builder does.
std::vector<json> expectedSectors(const Disk& disk, std::int64_t diskOffset) {
    std::vector<json> sectors;
    std::int64_t at = diskOffset + d88::kDiskHeaderSize;
    for (const auto& [index, track] : disk.tracks) {
        for (const d88test::Sector& s : track.sectors) {
            at += d88::kSectorRecordSize;
            sectors.push_back({{"c", s.id.c},
                               {"h", s.id.h},
                               {"r", s.id.r},
                               {"n", s.id.n},
                               {"count", s.sectorCount.value_or(int(track.sectors.size()))},
                               {"density", s.density},
                               {"deleted", s.deletedMark},
                               {"status", s.status},
                               {"dataSize", s.data.size()},
                               {"dataOffset", at}});
            at += std::int64_t(s.data.size());
        }
    }
    return sectors;
}

std::vector<json> reportedSectors(const json& disk) {
    std::vector<json> sectors;
    for (const json& track : disk.at("tracks")) {
        for (json s : track.at("sectors")) {
            s.erase("problems");
            sectors.push_back(s);
        }
    }
    return sectors;
}

}  // namespace

// Sectors mostly repeat the fields of the one before: each field that changes from one sector
// to the next must show, and data offsets of every length, across multiples of 10,000.
TEST(D88infoJson, EverySectorOfALargeImageAsStored) {
    Disk first = d88test::standardDisk(8, 16, 1, 0, 0);  // 35,504 bytes
    std::vector<d88test::Sector>& varied = first.tracks[3].sectors;
    varied[1].id.c = 7;
    varied[2].id.h = 1;
    varied[3].id.n = 2;
    varied[4].sectorCount = 17;
    varied[5].density = 0x40;
    varied[6].deletedMark = 0x10;
    varied[7].status = 0xB0;
    varied[8].data.resize(255);
    varied[9].data.resize(1000);
    varied[10].status = 0x10;
    varied[12].status = 0x10;
    varied[15].data.resize(512);  // only the data size's high byte differs from the one before
    Disk second = d88test::standardDisk(3, 16, 1, 0, 1);
    const Bytes image = d88test::buildImage({first, second});
    ASSERT_GT(image.size(), 40000u);
    const JsonRun run = runJson(image);
    EXPECT_EQ(run.exitStatus, 2);
    const json& disks = run.document.at("disks");
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(reportedSectors(disks[0]), expectedSectors(first, 0));
    const std::int64_t secondOffset = disks[1].at("offset");
    EXPECT_EQ(reportedSectors(disks[1]), expectedSectors(second, secondOffset));
}

// Tracks stored in another order than the table's: the offsets shown go back and forth.
TEST(D88infoJson, DataOffsetsOfTracksStoredOutOfOrder) {
    Disk disk = d88test::standardDisk(40, 4, 1, 0, 0);
    // Tracks 0 and 39 trade places in the table: 688 + 39 * 1088 = 43,120.
    disk.trackEntryOverrides[0] = 688 + 39 * 1088;
    disk.trackEntryOverrides[39] = 688;
    const JsonRun run = runJson(d88test::buildImage(disk));
    const json& tracks = run.document.at("disks").at(0).at("tracks");
    ASSERT_EQ(tracks.size(), 40u);
    EXPECT_EQ(tracks[0].at("sectors")[0].at("dataOffset"), 688 + 39 * 1088 + 16);
    EXPECT_EQ(tracks[1].at("sectors")[0].at("dataOffset"), 688 + 1088 + 16);
    EXPECT_EQ(tracks[39].at("sectors")[3].at("dataOffset"), 688 + 3 * 272 + 16);
}

// Records beyond what a track or the disk keeps are counted, not listed: 256 of a track, and
// 8,192 of a disk, so that after 32 tracks of 255 records the 33rd keeps 32 and the 34th none.
TEST(D88infoJson, RecordsNotListedAreCounted) {
    auto sized = [](int track, int records) {
        d88test::Track result;
        for (int i = 0; i < records; ++i) {
            d88test::Sector s;
            s.id = d88::SectorId{static_cast<unsigned char>(track >> 1),
                                 static_cast<unsigned char>(track & 1),
                                 static_cast<unsigned char>(i), 0};
            s.data = Bytes(128, 0xE5);
            result.sectors.push_back(s);
        }
        return result;
    };
    Disk disk;
    disk.tracks[0] = sized(0, 300);
    for (int t = 1; t <= 31; ++t) disk.tracks[t] = sized(t, 255);
    disk.tracks[32] = sized(32, 200);
    disk.tracks[33] = sized(33, 10);
    // 256 + 31 * 255 = 8,161 records kept before track 32, which keeps 31.
    const JsonRun run = runJson(d88test::buildImage(disk));
    const json& tracks = run.document.at("disks").at(0).at("tracks");
    ASSERT_EQ(tracks.size(), 34u);
    EXPECT_EQ(tracks[0].at("sectors").size(), 256u);
    EXPECT_EQ(tracks[0].at("sectorsNotListed"), 44);
    EXPECT_FALSE(tracks[1].contains("sectorsNotListed"));
    EXPECT_EQ(tracks[31].at("sectors").size(), 255u);
    EXPECT_EQ(tracks[32].at("sectors").size(), 31u);
    EXPECT_EQ(tracks[32].at("sectorsNotListed"), 169);
    EXPECT_EQ(tracks[33].at("sectors"), json::array());
    EXPECT_EQ(tracks[33].at("sectorsNotListed"), 10);
}

namespace {

// The first problem of each code in `node` and below it, by code.
void firstOfEachCode(const json& node, std::map<std::string, json>& found) {
    if (node.is_object()) {
        if (node.contains("code") && node.contains("values")) {
            found.emplace(node["code"].get<std::string>(), node["values"]);
        }
        for (const auto& item : node.items()) firstOfEachCode(item.value(), found);
    } else if (node.is_array()) {
        for (const json& item : node) firstOfEachCode(item, found);
    }
}

TEST(D88infoJson, EveryProblemCarriesItsValuesByName) {
    // The damaged disk, table entries in the header and past the disk's end, one on top of
    // track 0, and the file cut short inside its last track.
    Disk disk = d88test::damagedDisk();
    disk.trackEntryOverrides[100] = 0x100;
    disk.trackEntryOverrides[101] = 0x7FFFFFF0;
    disk.trackEntryOverrides[102] = 0x2B0;
    Bytes image = d88test::buildImage(disk);
    image.resize(image.size() - 100);
    const JsonRun run = runJson(image);
    std::map<std::string, json> found;
    firstOfEachCode(run.document, found);
    const std::int64_t fileSize = std::int64_t(image.size());
    const std::pair<const char*, json> expected[] = {
        {"past-file-end", {{"bytesBeyond", 100}, {"fileSize", fileSize}}},
        {"entry-in-header", {{"track", 100}, {"entry", 256}}},
        {"entry-past-disk-end", {{"track", 101}, {"entry", 0x7FFFFFF0}, {"diskSize", fileSize + 100}}},
        {"tracks-overlap", {{"track", 0}, {"next", 102}, {"bytes", 4352}}},
        {"cut-short", {{"form", "inside-track"}, {"fileEnd", fileSize}}},
        {"id-mismatch", {{"mismatched", 16}, {"records", 16}, {"c", 0}, {"h", 0}, {"r", 6}, {"n", 1}}},
        {"missing-sector", {{"first", 3}, {"last", 3}}},
        {"size-mismatch", {{"r", 9}, {"dataSize", 200}, {"n", 1}}},
        {"id-crc-error", {{"r", 5}, {"status", 0xA0}}},
        {"data-crc-error", {{"r", 10}, {"status", 0xB0}}},
        {"no-address-mark", {{"r", 1}, {"status", 0xE0}}},
        {"no-data-mark", {{"r", 14}, {"status", 0xF0}}},
        {"unknown-status", {{"r", 12}, {"status", 0x30}}},
    };
    for (const auto& [code, values] : expected) {
        SCOPED_TRACE(code);
        ASSERT_EQ(found.count(code), 1u);
        // The page words each problem from these names and numbers.
        EXPECT_EQ(found[code].dump(), values.dump());
    }
}

}  // namespace

namespace {

using testsupport::Into;

}  // namespace

// The summary the page shows first lists no sectors: each track its records kept and every
// problem of it and its sectors, a sector's by the position of its record, from the first on.
TEST(D88infoJson, TheSummaryNamesEachSectorProblemByItsRecord) {
    Disk disk;
    disk.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}, 256);
    disk.tracks[0].sectors[0].status = 0xB0;
    disk.tracks[0].sectors[2].status = 0xA0;
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), d88test::buildImage(disk)));
    static inspect::Analysis analysis;
    d88::D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    Into into;
    char buffer[output::Output::kMaxRoom];
    output::Output out(buffer, sizeof buffer, &into);
    inspect::JsonReport report(out, "image.d88", inspect::JsonReport::Listing::kTrackSummary);
    inspect::showImage(image, analysis, report, [](int) {});
    json summary;
    ASSERT_NO_THROW(summary = json::parse(into.text)) << into.text;
    const json& track = summary["disks"][0]["tracks"][0];
    EXPECT_EQ(track["records"], 3);
    EXPECT_FALSE(track.contains("sectors"));
    std::vector<std::pair<std::string, int>> problems;
    for (const json& p : track["problems"]) {
        problems.emplace_back(p["code"], p.value("record", -1));
    }
    const std::vector<std::pair<std::string, int>> expected = {{"data-crc-error", 0},
                                                               {"id-crc-error", 2}};
    EXPECT_EQ(problems, expected);
}
