// d88info --map: the drawing's records against the JSON report of the same image, the cut's
// outlines on disk 0, names from the image escaped, and the options' usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::Disk;
using nlohmann::json;
using testsupport::runProgram;
using testsupport::ScratchDir;

struct Runs {
    testsupport::RunResult map;
    json report;
};

Runs runBoth(const Bytes& image) {
    ScratchDir dir;
    EXPECT_TRUE(d88test::writeFile(dir.file("image.d88"), image));
    Runs runs{runProgram(D88INFO_PROGRAM, {"--map", dir.file("image.d88")}), json()};
    const testsupport::RunResult json = runProgram(D88INFO_PROGRAM, {"--json", dir.file("image.d88")});
    EXPECT_EQ(runs.map.exitStatus, json.exitStatus);
    EXPECT_NO_THROW(runs.report = json::parse(json.out));
    return runs;
}

// The attributes of every element that starts with `start` (e.g. "<rect class=\"sector\""),
// in document order.
std::vector<std::map<std::string, std::string>> elements(const std::string& svg,
                                                         const std::string& start) {
    std::vector<std::map<std::string, std::string>> found;
    const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        std::map<std::string, std::string> values;
        for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it) {
            values[(*it)[1]] = (*it)[2];
        }
        found.push_back(values);
    }
    return found;
}

// A damaged disk, and a second sound one: marked sectors, a deleted and an FM one, a size
// mismatch, absent tracks, and a DRIVER run cut short by a missing sector on track 5.
std::vector<Disk> damagedImage() {
    Disk first = d88test::damagedDisk();
    first.name = "<svg onload=z()>";
    Disk second = d88test::standardDisk(4, 16, 1, 0);
    second.name = std::string("\x83\x5C\x81\x5B\x83\x58", 6);  // "ソース" in Shift_JIS
    return {first, second};
}

TEST(D88infoMap, DrawsExactlyTheRecordsOfTheJsonReport) {
    const Runs runs = runBoth(d88test::buildImage(damagedImage()));
    ASSERT_EQ(runs.map.err, "");
    const auto cells = elements(runs.map.out, "<rect class=\"sector\"");
    std::size_t next = 0;
    for (const json& disk : runs.report["disks"]) {
        for (const json& track : disk["tracks"]) {
            for (const json& sector : track["sectors"]) {
                ASSERT_LT(next, cells.size());
                const auto& cell = cells[next++];
                EXPECT_EQ(cell.at("data-track"), std::to_string(track["track"].get<int>()));
                EXPECT_EQ(cell.at("data-r"), std::to_string(sector["r"].get<int>()));
                EXPECT_EQ(cell.at("data-status"), std::to_string(sector["status"].get<int>()));
                EXPECT_EQ(cell.at("data-offset"),
                          std::to_string(sector["dataOffset"].get<long long>()));
                EXPECT_EQ(cell.at("data-size"), std::to_string(sector["dataSize"].get<int>()));
            }
        }
    }
    EXPECT_EQ(next, cells.size());
    // Every kind drawn where it stands, track 4 in stored order.
    const std::vector<std::string> kinds = {"data-crc-error", "id-crc-error", "no-address-mark",
                                            "no-data-mark",   "unknown-status", "deleted",
                                            "single-density", "sound"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(cells[4 * 16 + i].at("data-kind"), kinds[i]) << i;
    }
    for (const auto& cell : cells) {
        if (cell.at("data-track") == "10" && cell.at("data-index") == "0") {
            EXPECT_EQ(cell.at("data-kind"), "size-mismatch");
        }
    }
    // Absent tracks are rows of their own, with no cells; a track with problems is marked.
    EXPECT_NE(runs.map.out.find("<g class=\"track absent\" data-track=\"20\">"), std::string::npos);
    EXPECT_NE(runs.map.out.find("<g class=\"track absent\" data-track=\"163\">"),
              std::string::npos);
    EXPECT_NE(runs.map.out.find("<text class=\"track-label problem\""), std::string::npos);
}

TEST(D88infoMap, OutlinesTheRecordsEachCutReadsOnDiskZero) {
    const Runs runs = runBoth(d88test::buildImage(damagedImage()));
    const std::string& svg = runs.map.out;
    const auto files = elements(svg, "<g class=\"file\"");
    ASSERT_EQ(files.size(), 15u);  // disk 0 only
    EXPECT_EQ(files[0].at("data-file"), "DRIVER");
    auto outlines = [&](const std::string& name) {
        const std::size_t from = svg.find("data-file=\"" + name + "\"");
        const std::size_t to = svg.find("</g>", from);
        return elements(svg.substr(from, to - from), "<rect");
    };
    // DRIVER reads track 4 whole (its marked sectors too) and track 5 up to sector 3, which is
    // missing: sectors 1 and 2 wherever they are stored.
    const auto driver = outlines("DRIVER");
    int track4Cells = 0, track5Cells = 0;
    for (const auto& outline : driver) {
        const int cells = (std::stoi(outline.at("width")) - 2 + 2) / 24;
        (outline.at("y") == driver.front().at("y") ? track4Cells : track5Cells) += cells;
    }
    EXPECT_EQ(track4Cells, 16);
    EXPECT_EQ(track5Cells, 2);
    // MUS01 starts on absent track 36: nothing read, an empty group. MUS00 is whole.
    EXPECT_TRUE(outlines("MUS01").empty());
    EXPECT_EQ(outlines("MUS00").size(), 1u);
    EXPECT_EQ(outlines("MUS00")[0].at("width"), std::to_string(16 * 24 - 2 + 2));
}

TEST(D88infoMap, IsAsciiXmlWithTheImagesTextEscaped) {
    const Runs runs = runBoth(d88test::buildImage(damagedImage()));
    const std::string& svg = runs.map.out;
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    for (unsigned char byte : svg) {
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << int(byte);
    }
    EXPECT_EQ(svg.find("<svg onload"), std::string::npos);
    EXPECT_NE(svg.find("disk 0 \"&lt;svg onload=z()&gt;\""), std::string::npos);
    // Shift_JIS's second bytes may be ASCII, which stands as it is, but the backslash: it is
    // \x5C, as in the JSON document's name, so that every \xNN is one byte.
    EXPECT_NE(svg.find("disk 1 \"\\x83\\x5C\\x81[\\x83X\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(D88infoMap, TakesOneFormAtATime) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"),
                                   d88test::buildImage(d88test::standardDisk(2, 16, 1, 0))));
    const std::string usage = "usage: d88info [--json | --map] [--] IMAGE\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--json", "--map", dir.file("image.d88")},
             {"--map", "--json", dir.file("image.d88")},
             {"--map"},
             {"--map", "--map", dir.file("image.d88")}}) {
        const testsupport::RunResult result = runProgram(D88INFO_PROGRAM, args);
        EXPECT_EQ(result.exitStatus, 1) << args[0] << ' ' << args[1];
        EXPECT_EQ(result.err, usage);
        EXPECT_EQ(result.out, "");
    }
    const testsupport::RunResult help = runProgram(D88INFO_PROGRAM, {"--help"});
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
}

}  // namespace
