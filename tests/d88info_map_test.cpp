// d88info --map: the drawing's records against the JSON report of the same image, the cut's
// outlines on disk 0, names from the image escaped, and the options' usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "cut/CutAccount.h"
#include "d88/D88Image.h"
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
    const std::regex attribute("([a-zA-Z-]+)=\"([^\"]*)\"");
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

using Cells = std::set<std::pair<int, int>>;  // (track, position in the track)

// The cells of disk 0 that each file's outlines enclose, file by file in document order.
std::vector<Cells> outlinedCells(const std::string& svg) {
    const std::string disk0 = svg.substr(0, svg.find("data-disk=\"1\""));
    const auto cells = elements(disk0, "<rect class=\"sector\"");
    std::vector<Cells> files;
    for (std::size_t from = disk0.find("<g class=\"file\""); from != std::string::npos;
         from = disk0.find("<g class=\"file\"", from + 1)) {
        const std::string group = disk0.substr(from, disk0.find("</g>", from) - from);
        Cells enclosed;
        for (const auto& outline : elements(group, "<rect")) {
            const int x = std::stoi(outline.at("x"));
            const int y = std::stoi(outline.at("y"));
            const int width = std::stoi(outline.at("width"));
            for (const auto& cell : cells) {
                const int cellX = std::stoi(cell.at("x"));
                if (std::stoi(cell.at("y")) == y + 1 && cellX > x && cellX < x + width - 1) {
                    enclosed.insert({std::stoi(cell.at("data-track")),
                                     std::stoi(cell.at("data-index"))});
                }
            }
        }
        files.push_back(enclosed);
    }
    return files;
}

TEST(D88infoMap, OutlinesExactlyTheSectorsOfEachRunsAccount) {
    std::vector<std::pair<const char*, Bytes>> images;
    images.push_back({"damaged, with a second disk", d88test::buildImage(damagedImage())});
    // Shuffled tracks; tracks 36 and 37 both hold the sectors of both heads of cylinder 18,
    // head 1's first, and track 42 has a short sector.
    Disk shuffled = d88test::standardDisk(60, 16, 1, 0xC0FFEE);
    shuffled.tracks[37] = shuffled.tracks[36];
    for (d88test::Sector& sector : shuffled.tracks[36].sectors) sector.id.h = 1;
    shuffled.tracks[37].sectors.insert(shuffled.tracks[37].sectors.begin(),
                                       shuffled.tracks[36].sectors.begin(),
                                       shuffled.tracks[36].sectors.end());
    shuffled.tracks[36].sectors = shuffled.tracks[37].sectors;
    shuffled.tracks[42].sectors[5].data.resize(200);
    images.push_back({"shuffled, shared and short", d88test::buildImage(shuffled)});
    for (const auto& [what, bytes] : images) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), bytes));
        const testsupport::RunResult map =
            runProgram(D88INFO_PROGRAM, {"--map", dir.file("image.d88")});
        const std::vector<Cells> files = outlinedCells(map.out);
        ASSERT_EQ(files.size(), std::size_t(varnop::kCutEntryCount));

        d88::D88Image image;
        ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        const auto accounts = std::make_unique<varnop::CutAccounts>();
        const auto buffer = std::make_unique<unsigned char[]>(varnop::kCutBufferSize);
        varnop::accountCut(image, buffer.get(), *accounts);
        bool someRead = false;
        for (int row = 0; row < varnop::kCutEntryCount; ++row) {
            SCOPED_TRACE(varnop::cutTable[row].name);
            const d88::RunAccount& account = accounts->rows[row];
            Cells read;
            for (int i = 0; i < account.sectorsListed(); ++i) {
                read.insert({account.sectors[i].track, account.sectors[i].position});
            }
            someRead = someRead || !read.empty();
            EXPECT_EQ(files[std::size_t(row)], read);
        }
        EXPECT_TRUE(someRead);
    }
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

TEST(D88infoMap, TheDocumentIsAsTallAsTheDisksItStacks) {
    // The root is sized before any disk is drawn, from each disk's table and present tracks;
    // the disks' own drawings follow from their analysis. Disk 0 has absent tracks.
    const Runs runs = runBoth(d88test::buildImage(damagedImage()));
    const auto svgs = elements(runs.map.out, "<svg");
    ASSERT_EQ(svgs.size(), 4u);  // the root, the legend, two disks
    const auto number = [](const std::map<std::string, std::string>& e, const char* name) {
        return std::stoi(e.at(name));
    };
    constexpr int kDiskGap = 12;
    const auto& root = svgs[0];
    const auto& legend = svgs[1];
    EXPECT_EQ(legend.at("class"), "legend");
    int top = number(legend, "height") + kDiskGap;
    for (std::size_t k = 2; k < svgs.size(); ++k) {
        EXPECT_EQ(svgs[k].at("class"), "disk-map");
        EXPECT_EQ(number(svgs[k], "y"), top) << "disk " << k - 2;
        top += number(svgs[k], "height") + kDiskGap;
    }
    const int height = top - kDiskGap;
    EXPECT_EQ(number(root, "height"), height);
    EXPECT_EQ(root.at("viewBox"), "0 0 " + root.at("width") + " " + std::to_string(height));
}

TEST(D88infoMap, TakesOneFormAtATime) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"),
                                   d88test::buildImage(d88test::standardDisk(2, 16, 1, 0))));
    const std::string usage =
        "usage: d88info [--json | --map | --find TEXT | --find-hex HEX] [--] IMAGE\n";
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
