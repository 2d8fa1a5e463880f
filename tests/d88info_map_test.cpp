// d88info --map: the drawing's records against the JSON report of the same image, the
// document read as XML and its rows, cells and outlines laid out as the report says, the
// cut's outlines on disk 0, names from the image escaped, and the options' usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cut/CutAccount.h"
#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/Layout.h"
#include "inspect/MapReport.h"
#include "output/Output.h"
#include "testing/FileSystemImages.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Into.h"
#include "tests/support/Run.h"
#include "tests/support/Xml.h"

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
    // Each kind's fill, from the legend's swatches.
    std::map<std::string, std::string> fills;
    const std::string legendItem = "<g class=\"legend-item\" data-kind=\"";
    for (std::size_t at = runs.map.out.find(legendItem); at != std::string::npos;
         at = runs.map.out.find(legendItem, at + 1)) {
        const std::size_t kind = at + legendItem.size();
        const std::size_t swatch = runs.map.out.find("<rect class=\"swatch\"", kind);
        const auto look = elements(runs.map.out.substr(swatch), "<rect class=\"swatch\"");
        fills[runs.map.out.substr(kind, runs.map.out.find('"', kind) - kind)] = look.at(0).at("fill");
    }
    ASSERT_EQ(fills.size(), 9u);
    std::size_t next = 0;
    for (const json& disk : runs.report["disks"]) {
        std::map<std::string, std::string> rowTops;
        for (const json& track : disk["tracks"]) {
            for (const json& sector : track["sectors"]) {
                ASSERT_LT(next, cells.size());
                const auto& cell = cells[next++];
                EXPECT_EQ(cell.at("data-track"), std::to_string(track["track"].get<int>()));
                EXPECT_EQ(cell.at("height"), "13");
                EXPECT_EQ(cell.at("fill"), fills.at(cell.at("data-kind")));
                // One row a track: its cells share their y, which no other row has.
                const auto top = rowTops.emplace(cell.at("y"), cell.at("data-track")).first;
                EXPECT_EQ(top->second, cell.at("data-track"));
                EXPECT_EQ(cell.at("data-c"), std::to_string(sector["c"].get<int>()));
                EXPECT_EQ(cell.at("data-h"), std::to_string(sector["h"].get<int>()));
                EXPECT_EQ(cell.at("data-r"), std::to_string(sector["r"].get<int>()));
                EXPECT_EQ(cell.at("data-n"), std::to_string(sector["n"].get<int>()));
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

using testsupport::XmlElement;

int number(const XmlElement& element, const std::string& key) {
    const std::string& value = element.attribute(key);
    EXPECT_FALSE(value.empty()) << "<" << element.name << "> has no " << key;
    return value.empty() ? -1 : std::stoi(value);
}

// Character data stands only where SVG shows text: anywhere else a stray character (one
// written after a tag, say) is drawn as nothing, and tells of markup gone wrong.
void expectTextOnlyInText(const XmlElement& element) {
    if (element.name != "text" && element.name != "title") {
        EXPECT_EQ(element.text.find_first_not_of(" \n"), std::string::npos)
            << "text \"" << element.text << "\" in <" << element.name << " class=\""
            << element.attribute("class") << "\">";
    }
    for (const XmlElement& child : element.children) expectTextOnlyInText(child);
}

// A disk whose first present track is the cut's first, so that outlines start on the map's
// first row; a marked sector, wide rows of 20 and of 60 records, an entry in the header and two
// tracks at one offset (problems of the disk that name tracks), and a name with a byte that is
// not ASCII. Then a disk with the older 160-entry table.
std::vector<Disk> layoutImage() {
    Disk first = d88test::standardDisk(60, 16, 1, 0x5EEDu);
    for (int t = 0; t < 4; ++t) first.tracks.erase(t);
    first.name = "MAP\x80 <&>";
    first.tracks[6].sectors[3].status = d88::kStatusDataCrcError;
    std::vector<int> twenty, sixty;
    for (int r = 1; r <= 60; ++r) {
        if (r <= 20) twenty.push_back(r);
        sixty.push_back(r);
    }
    first.tracks[8] = d88test::trackOf(8, twenty, 0, 16);
    first.tracks[9] = d88test::trackOf(9, sixty, 0, 16);
    first.trackEntryOverrides[100] = 0x100;
    const Bytes built = d88test::buildImage(first);
    first.trackEntryOverrides[58] = std::int32_t(d88::readLe32(built.data() + 0x20 + 4 * 57));
    Disk second = d88test::standardDisk(4, 4, 1, 0, 1);
    second.shortTrackTable = true;
    return {first, second};
}

// The problems of track `t` as the JSON report gives them, "code: detail" each: the track's
// own, then its sectors' in record order, then those of the disk that name it (a table entry,
// or one of two tracks that overlap).
std::vector<std::string> trackProblems(const json& disk, const json* track, int t) {
    std::vector<std::string> lines;
    const auto add = [&lines](const json& p) {
        lines.push_back(p["code"].get<std::string>() + ": " + p["detail"].get<std::string>());
    };
    if (track != nullptr) {
        for (const json& p : (*track)["problems"]) add(p);
        for (const json& sector : (*track)["sectors"]) {
            for (const json& p : sector["problems"]) add(p);
        }
    }
    for (const json& p : disk["problems"]) {
        const std::string code = p["code"];
        const json& v = p["values"];
        const bool names =
            (code == "entry-in-header" || code == "entry-past-disk-end" ||
             code == "tracks-overlap") &&
            (v["track"] == t || (code == "tracks-overlap" && v["next"] == t));
        if (names) add(p);
    }
    return lines;
}

std::vector<std::string> titleLines(const XmlElement& title) {
    std::vector<std::string> lines;
    std::istringstream text(title.text);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(D88infoMap, IsWellFormedWithRowsCellsAndOutlinesWhereTheReportPutsThem) {
    const Runs runs = runBoth(d88test::buildImage(layoutImage()));
    XmlElement root;
    std::string error;
    ASSERT_TRUE(testsupport::parseXml(runs.map.out, root, error)) << error;
    expectTextOnlyInText(root);
    ASSERT_EQ(root.name, "svg");
    EXPECT_TRUE(root.hasClass("d88-map"));
    const int width = number(root, "width");
    const int height = number(root, "height");
    EXPECT_EQ(root.attribute("viewBox"),
              "0 0 " + std::to_string(width) + " " + std::to_string(height));

    // The legend, then each disk, one below the other, the last one ending the root.
    const auto legends = root.childrenOf("svg", "legend");
    const auto maps = root.childrenOf("svg", "disk-map");
    ASSERT_EQ(legends.size(), 1u);
    ASSERT_EQ(maps.size(), runs.report["disks"].size());
    int below = 0;
    for (const XmlElement& part : root.children) {
        EXPECT_GE(number(part, "y"), below);
        EXPECT_EQ(number(part, "width"), width);
        below = number(part, "y") + number(part, "height");
    }
    EXPECT_EQ(below, height);
    std::map<std::string, int> legendKinds;
    for (const XmlElement* item : legends[0]->childrenOf("g", "legend-item")) {
        ++legendKinds[item->attribute("data-kind")];
        EXPECT_EQ(item->childrenOf("rect", "swatch").size(), 1u);
        ASSERT_EQ(item->childrenOf("text").size(), 2u);
        EXPECT_LE(item->childrenOf("text")[0]->text.size(), 1u) << "the cell's letter, or none";
        EXPECT_GT(item->childrenOf("text")[1]->text.size(), 1u) << "a label";
    }
    EXPECT_EQ(legendKinds.size(), 9u);

    for (std::size_t k = 0; k < maps.size(); ++k) {
        SCOPED_TRACE("disk " + std::to_string(k));
        const XmlElement& map = *maps[k];
        const json& disk = runs.report["disks"][k];
        EXPECT_EQ(number(map, "data-disk"), int(k));
        std::map<int, const json*> present;
        for (const json& track : disk["tracks"]) present[track["track"].get<int>()] = &track;
        const auto rows = map.childrenOf("g", "track");
        ASSERT_EQ(rows.size(), k == 0 ? 164u : 160u);
        int rowTop = 0;
        int rowRight = 0;  // an absent track's row spans where cells can lie
        for (std::size_t t = 0; t < rows.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            const XmlElement& row = *rows[t];
            EXPECT_EQ(number(row, "data-track"), int(t));
            const auto found = present.find(int(t));
            const bool isPresent = found != present.end();
            EXPECT_EQ(row.hasClass("absent"), !isPresent);
            const auto cells = row.childrenOf("rect", "sector");
            EXPECT_EQ(row.childrenOf("rect", "absent-row").size(), isPresent ? 0u : 1u);
            const XmlElement& first = isPresent ? *cells.at(0) : *row.childrenOf("rect").at(0);
            const int top = number(first, "y");
            EXPECT_GE(top, rowTop) << "rows overlap";
            rowTop = top + number(first, "height");
            EXPECT_LE(rowTop, number(map, "height"));
            // Cells in stored order, side by side, none over the next, all in the drawing,
            // one gap apart; 16 or more share the row's whole width.
            EXPECT_EQ(cells.size(), isPresent ? (*found->second)["sectors"].size() : 0u);
            int right = 0;
            int gap = -1;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const XmlElement& cell = *cells[i];
                EXPECT_EQ(number(cell, "data-index"), int(i));
                EXPECT_EQ(number(cell, "y"), top);
                EXPECT_GE(number(cell, "x"), right) << "cell " << i;
                if (i > 0) {
                    if (gap < 0) gap = number(cell, "x") - right;
                    EXPECT_EQ(number(cell, "x") - right, gap) << "cell " << i;
                }
                EXPECT_GE(number(cell, "width"), 1);
                right = number(cell, "x") + number(cell, "width");
                EXPECT_EQ(legendKinds.count(cell.attribute("data-kind")), 1u);
            }
            EXPECT_LE(right, width);
            if (!isPresent) {
                rowRight = number(first, "x") + number(first, "width");
            } else if (cells.size() >= 16 && rowRight > 0) {
                EXPECT_EQ(right + gap, rowRight) << cells.size() << " cells";
            }
            for (const XmlElement* letter : row.childrenOf("text")) {
                if (!letter->hasClass("track-label")) {
                    EXPECT_EQ(letter->text.size(), 1u);
                }
            }
            // As the man page says: "!" marks a track with a problem, its own or one of the
            // disk's that names it, and its label's title lists them, one line each.
            const auto labels = row.childrenOf("text", "track-label");
            ASSERT_EQ(labels.size(), 1u);
            const std::vector<std::string> problems =
                trackProblems(disk, isPresent ? found->second : nullptr, int(t));
            const bool marked = !problems.empty();
            EXPECT_EQ(labels[0]->hasClass("problem"), marked);
            EXPECT_EQ(labels[0]->text, (marked ? "! " : "") + std::to_string(t));
            const auto titles = labels[0]->childrenOf("title");
            EXPECT_EQ(titles.size(), marked ? 1u : 0u);
            if (!titles.empty()) {
                EXPECT_EQ(titleLines(*titles[0]), problems);
            }
        }
        const auto titles = map.childrenOf("text", "disk-title");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->text, k == 0 ? "disk 0 \"MAP\\x80 <&>\"" : "disk 1 \"DISK1\"");

        // Disk 0 outlines the sectors each file is cut from: every one of them, here.
        const auto files = map.childrenOf("g", "file");
        ASSERT_EQ(files.size(), k == 0 ? 15u : 0u);
        for (const XmlElement* file : files) {
            SCOPED_TRACE(file->attribute("data-file"));
            int covered = 0;
            for (const XmlElement* outline : file->childrenOf("rect", "file-outline")) {
                const int x = number(*outline, "x");
                const int right = x + number(*outline, "width");
                for (const XmlElement* row : rows) {
                    for (const XmlElement* cell : row->childrenOf("rect", "sector")) {
                        const int cellX = number(*cell, "x");
                        covered += number(*cell, "y") == number(*outline, "y") + 1 &&
                                   cellX >= x && cellX + number(*cell, "width") <= right;
                    }
                }
            }
            const bool longFile = file->attribute("data-file") == "DRIVER" ||
                                  file->attribute("data-file") == "MUS01" ||
                                  file->attribute("data-file") == "MUS04" ||
                                  file->attribute("data-file") >= "PCM05" ||
                                  file->attribute("data-file") == "PCM03";
            EXPECT_EQ(covered, longFile ? 32 : 16);
        }
        const auto names = map.childrenOf("text", "file-name");
        ASSERT_EQ(names.size(), files.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i]->text, files[i]->attribute("data-file"));
        }
    }
}

// The man page's rules for a cell's kind, by the first that applies: a status letter, then a
// size mismatch (S), then deleted data (D: any deleted byte but 0, or the status's), then
// single density (F: the density byte 0x40 exactly); a record of sector count 0, whose data
// size stands for nothing, never shows S.
TEST(D88infoMap, ACellsKindFollowsTheRulesInTheirOrder) {
    Disk disk = d88test::standardDisk(2, 16, 1, 0);
    std::vector<d88test::Sector>& records = disk.tracks[0].sectors;
    const struct {
        const char* kind;
        void (*make)(d88test::Sector&);
    } cases[] = {
        {"data-crc-error",
         [](d88test::Sector& s) {
             s.status = d88::kStatusDataCrcError;
             s.data.resize(128);
         }},
        {"size-mismatch", [](d88test::Sector& s) { s.deletedMark = 0x10; s.data.resize(128); }},
        {"deleted", [](d88test::Sector& s) { s.deletedMark = 0x01; s.density = 0x40; }},
        {"deleted", [](d88test::Sector& s) { s.status = 0x10; }},
        {"single-density", [](d88test::Sector& s) { s.density = 0x40; }},
        {"sound", [](d88test::Sector& s) { s.density = 0x41; }},
        {"sound", [](d88test::Sector& s) { s.sectorCount = 0; s.data.resize(128); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) cases[i].make(records[i]);
    const Runs runs = runBoth(d88test::buildImage(disk));
    std::vector<std::string> kinds;
    for (const auto& cell : elements(runs.map.out, "<rect class=\"sector\"")) {
        if (cell.at("data-track") == "0") kinds.push_back(cell.at("data-kind"));
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.kind);
    EXPECT_EQ(kinds, expected);
}

// "!" marks a track with a problem and nothing else: a track whose records were not all
// listed (the disk's room for records ran out) is not marked, and its label's title says
// how many were left out.
TEST(D88infoMap, ATrackNotAllListedIsNotMarked) {
    const Runs runs = runBoth(d88test::buildImage(d88test::standardDisk(160, 60, 0, 0)));
    XmlElement root;
    std::string error;
    ASSERT_TRUE(testsupport::parseXml(runs.map.out, root, error)) << error;
    const auto rows = root.childrenOf("svg", "disk-map").at(0)->childrenOf("g", "track");
    int unlisted = 0;
    for (const json& track : runs.report["disks"][0]["tracks"]) {
        const int t = track["track"];
        SCOPED_TRACE("track " + std::to_string(t));
        const XmlElement& label = *rows.at(std::size_t(t))->childrenOf("text", "track-label").at(0);
        EXPECT_TRUE(track["problems"].empty());
        EXPECT_FALSE(label.hasClass("problem"));
        EXPECT_EQ(label.text, std::to_string(t));
        const auto titles = label.childrenOf("title");
        if (!track.contains("sectorsNotListed")) {
            EXPECT_TRUE(titles.empty());
            continue;
        }
        ++unlisted;
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->text,
                  std::to_string(track["sectorsNotListed"].get<int>()) + " records not listed");
    }
    EXPECT_GT(unlisted, 0);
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
    // Each outline stands one pixel out of the cells it rings: a cell of its row starts one
    // pixel right of and below its corner.
    const auto cells = elements(svg, "<rect class=\"sector\"");
    for (const auto& outline : driver) {
        const int x = std::stoi(outline.at("x")) + 1;
        const int y = std::stoi(outline.at("y")) + 1;
        const bool rings = std::any_of(cells.begin(), cells.end(), [x, y](const auto& cell) {
            return std::stoi(cell.at("x")) == x && std::stoi(cell.at("y")) == y;
        });
        EXPECT_TRUE(rings) << "an outline at " << outline.at("x") << "," << outline.at("y");
    }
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
    // MUS00's track holds 256 records of other IDs before its sectors: the cut reads them
    // from position 256 on, past the listing, where no cell is and none is outlined (the
    // first cell of the next track, MUS01's, least of all).
    Disk beyond = d88test::standardDisk(60, 16, 1, 0);
    std::vector<d88test::Sector> fillers(256);
    for (d88test::Sector& filler : fillers) {
        filler.id = d88::SectorId{17, 1, 0xF0, 1};
        filler.data = Bytes(16, 0xE5);
    }
    auto& mus00 = beyond.tracks[35].sectors;
    mus00.insert(mus00.begin(), fillers.begin(), fillers.end());
    images.push_back({"a run past the listing", d88test::buildImage(beyond)});
    for (const auto& [what, bytes] : images) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("image.d88"), bytes));
        const testsupport::RunResult map =
            runProgram(D88INFO_PROGRAM, {"--map", dir.file("image.d88")});
        const std::vector<Cells> files = outlinedCells(map.out);
        ASSERT_EQ(files.size(), std::size_t(cut::kCutEntryCount));

        d88::D88Image image;
        d88::RunReader reader(image);
        ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        const auto accounts = std::make_unique<cut::CutAccounts>();
        const auto buffer = std::make_unique<unsigned char[]>(cut::kCutBufferSize);
        cut::accountCut(reader, buffer.get(), *accounts);
        bool someRead = false;
        for (int row = 0; row < cut::kCutEntryCount; ++row) {
            SCOPED_TRACE(cut::cutTable[row].name);
            const d88::RunAccount& account = accounts->rows[row];
            Cells read;
            for (int i = 0; i < account.sectorsListed(); ++i) {
                if (account.sectors[i].position >= d88::kMaxTrackSectors) continue;
                read.insert({account.sectors[i].track, account.sectors[i].position});
            }
            someRead = someRead || !read.empty();
            EXPECT_EQ(files[std::size_t(row)], read);
        }
        EXPECT_TRUE(someRead);
    }
}

// A track's title lists its problems in d88info's words, each sector problem with its own
// values however its neighbours' repeat.
// A disk of a file system: each file outlined over exactly the cells of its sectors, stored
// out of order, its marked sector too (the file's group says it is damaged); the directory,
// the ID sector and the tables outlined as system areas; no cut outlined.
TEST(D88infoMap, OutlinesTheFilesOfTheDisksFileSystem) {
    d88test::FsImage disk(d88test::FsKind::kN88Basic, "2D");
    disk.add(d88test::FsFile{"HELLO", "BAS", Bytes(300, 'x')});
    disk.add(d88test::FsFile{"GAME", "", Bytes(5000, 'y')});
    disk.mark(disk.lsnsOf(1)[3], 0xB0);
    disk.shuffle(7);
    const Disk built = disk.disk();
    // Where each logical sector is stored: its track, and its place among the track's records.
    auto cellOf = [&built](int lsn) {
        const int track = lsn / 16;
        const auto& sectors = built.tracks.at(track).sectors;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            if (sectors[i].id.r == lsn % 16 + 1) return std::make_pair(track, int(i));
        }
        return std::make_pair(-1, -1);
    };
    const Runs runs = runBoth(d88test::buildImage(built));
    const std::string& svg = runs.map.out;
    const auto files = elements(svg, "<g class=\"file\"");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].at("data-file"), "HELLO.BAS");
    EXPECT_EQ(files[1].at("data-file"), "GAME");
    EXPECT_EQ(files[0].count("data-damaged"), 0u);
    EXPECT_EQ(files[1].at("data-damaged"), "true");
    const std::vector<Cells> outlined = outlinedCells(svg);
    ASSERT_EQ(outlined.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        Cells expected;
        for (int lsn : disk.lsnsOf(k)) expected.insert(cellOf(lsn));
        EXPECT_EQ(outlined[std::size_t(k)], expected) << k;
    }
    // Each area and file outline as "role" or "file", by its name, in document order.
    auto outlinesOf = [](const Disk& first, const Disk* second) {
        const Bytes image = second != nullptr ? d88test::buildImage({first, *second})
                                              : d88test::buildImage(first);
        const std::string map = runBoth(image).map.out;
        std::vector<std::string> outlines;
        for (const auto& area : elements(map, "<g class=\"system-area\"")) {
            outlines.push_back("area " + area.at("data-role"));
        }
        for (const auto& file : elements(map, "<g class=\"file\"")) {
            outlines.push_back("file " + file.at("data-file"));
        }
        return outlines;
    };
    EXPECT_EQ(outlinesOf(built, nullptr),
              (std::vector<std::string>{"area directory", "area id", "area table",
                                        "file HELLO.BAS", "file GAME"}));

    // A disk after another shows its own outlines and nothing of the one before: not the
    // areas or files of a larger disk (whose directory starts where this disk's sectors
    // end), nor of one with more files, nor is it taken for no file system's after a disk
    // of more tracks, one of them holding more records than a file system's track.
    d88test::FsImage oneFile(d88test::FsKind::kN88Basic, "2D");
    oneFile.add(d88test::FsFile{"ONE", "", Bytes(700, 'z')});
    const Disk crowded = d88test::standardDisk(81, 65, 0, 0);
    struct Case {
        const char* what;
        Disk first;
        Disk second;
    };
    const Case cases[] = {
        {"after a larger disk", d88test::FsImage(d88test::FsKind::kN88Basic, "2DD").disk(), built},
        {"after a disk of more files", built, oneFile.disk()},
        {"after a disk of more tracks", crowded, built},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = outlinesOf(c.first, nullptr);
        const std::vector<std::string> second = outlinesOf(c.second, nullptr);
        ASSERT_FALSE(second.empty());
        std::vector<std::string> both = outlinesOf(c.first, &c.second);
        // Compared whatever their order: the first disk's outlines and the second's.
        for (const std::string& o : second) expected.push_back(o);
        std::sort(expected.begin(), expected.end());
        std::sort(both.begin(), both.end());
        EXPECT_EQ(both, expected);
    }
}

TEST(D88infoMap, ATracksTitleWordsEachRepeatedProblemByItsOwnValues) {
    struct Record {
        int r;
        unsigned char status;
        int dataSize;
    };
    const Record records[] = {
        {1, 0xB0, 256}, {1, 0xB0, 256}, {1, 0xB1, 256}, {1, 0xB0, 256}, {2, 0x00, 300},
    };
    Disk disk;
    disk.name = "REPEATS";
    for (const Record& record : records) {
        d88test::Sector sector;
        sector.id = {0, 0, std::uint8_t(record.r), 1};
        sector.data = Bytes(std::size_t(record.dataSize), 0xE5);
        sector.status = record.status;
        disk.tracks[0].sectors.push_back(sector);
    }
    const Runs runs = runBoth(d88test::buildImage(disk));
    const std::string& svg = runs.map.out;
    const std::size_t open = svg.find("<title>", svg.find("data-track=\"0\""));
    ASSERT_NE(open, std::string::npos);
    const std::size_t start = open + sizeof "<title>" - 1;
    EXPECT_EQ(svg.substr(start, svg.find("</title>", start) - start),
              "duplicate-id: sector 1: ID 0,0,1,1 is carried by 4 records\n"
              "data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "data-crc-error: sector 1: status 0xB1, data CRC error\n"
              "data-crc-error: sector 1: status 0xB0, data CRC error\n"
              "size-mismatch: sector 2: data size 300, but size code 1 means 256 bytes");
}

// A disk's track titles are its own after another disk's: none says a problem of the disk
// before that named the same track.
TEST(D88infoMap, ATracksTitleSaysOnlyItsOwnDisksProblems) {
    auto titlesOf = [](const std::vector<Disk>& disks) {
        const std::string svg = runBoth(d88test::buildImage(disks)).map.out;
        std::vector<std::string> titles;
        for (std::size_t at = svg.find("<title>"); at != std::string::npos;
             at = svg.find("<title>", at + 1)) {
            const std::size_t start = at + sizeof "<title>" - 1;
            titles.push_back(svg.substr(start, svg.find("</title>", start) - start));
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    // Track 5 of the first starts at the second record of its track 4: the disk's problem
    // names both tracks. The second's track 4 has a problem of its own.
    const Disk clean = d88test::standardDisk(8, 16, 1, 0);
    const Bytes cleanImage = d88test::buildImage(clean);
    const std::size_t entry4 = std::size_t(d88::kTrackTableOffset + 4 * 4);
    Disk crossed = clean;
    crossed.trackEntryOverrides[5] =
        std::int32_t(cleanImage[entry4] | cleanImage[entry4 + 1] << 8 |
                     cleanImage[entry4 + 2] << 16) + d88::kSectorRecordSize + 256;
    Disk marked = clean;
    marked.tracks[4].sectors[0].status = 0xB0;
    std::vector<std::string> expected = titlesOf({crossed});
    ASSERT_FALSE(expected.empty());
    for (const std::string& title : titlesOf({marked})) expected.push_back(title);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titlesOf({crossed, marked}), expected);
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

namespace {

// A track of `count` records of deleted data, sector numbers 1 on, size code 0.
d88test::Track deletedTrack(int track, int count) {
    d88test::Track t;
    for (int r = 1; r <= count; ++r) {
        d88test::Sector s;
        s.id = {std::uint8_t(track >> 1), std::uint8_t(track & 1), std::uint8_t(r), 0};
        s.data = Bytes(128, 0xE5);
        s.deletedMark = 0x10;
        t.sectors.push_back(s);
    }
    return t;
}

}  // namespace

// A cell of 7 pixels is the narrowest that carries its letter: 54 records to a row make cells
// of 7 and 8, 64 make cells of 6.
TEST(D88infoMap, ALetterFitsACellOfSevenPixelsAndNoNarrower) {
    Disk disk;
    disk.tracks[0] = deletedTrack(0, 54);
    disk.tracks[1] = deletedTrack(1, 64);
    const Runs runs = runBoth(d88test::buildImage(disk));
    ASSERT_NE(runs.map.out.find("<svg"), std::string::npos) << runs.map.err;
    const std::string& svg = runs.map.out;
    const std::size_t disk0 = svg.find("<svg class=\"disk-map\"");
    ASSERT_NE(disk0, std::string::npos);
    const std::vector<std::string> rows = [&svg, disk0] {
        std::vector<std::string> found;
        for (std::size_t at = svg.find("<g class=\"track", disk0); at != std::string::npos;) {
            const std::size_t next = svg.find("<g class=\"track", at + 1);
            const std::size_t length = next == std::string::npos ? std::string::npos : next - at;
            found.push_back(svg.substr(at, length));
            at = next;
        }
        return found;
    }();
    ASSERT_GE(rows.size(), 2u);
    struct Case {
        std::size_t row;
        std::set<std::string> widths;  // of the row's cells
        std::size_t letters;
    };
    const Case cases[] = {{0, {"7", "8"}, 54}, {1, {"6"}, 0}};
    for (const Case& c : cases) {
        std::set<std::string> widths;
        for (const auto& cell : elements(rows[c.row], "<rect class=\"sector\"")) {
            widths.insert(cell.at("width"));
        }
        EXPECT_EQ(widths, c.widths) << "row " << c.row;
        std::size_t letters = 0;
        for (std::size_t at = rows[c.row].find(">D</text>"); at != std::string::npos;
             at = rows[c.row].find(">D</text>", at + 1)) {
            ++letters;
        }
        EXPECT_EQ(letters, c.letters) << "row " << c.row;
    }
}

namespace {

using testsupport::Into;

// What `write` writes of disk 0 of `image`, analyzed.
template <typename Write>
std::string pageForm(const Bytes& image, Write write) {
    static d88::DiskReport report;
    ScratchDir dir;
    EXPECT_TRUE(d88test::writeFile(dir.file("image.d88"), image));
    d88::D88Image opened;
    EXPECT_TRUE(opened.open(dir.file("image.d88").c_str()));
    EXPECT_TRUE(d88::analyzeDisk(opened, 0, report));
    Into into;
    char buffer[output::Output::kMaxRoom];
    output::Output out(buffer, sizeof buffer, &into);
    write(out, report);
    out.flush();
    return into.text;
}

// The opening tag of the document's root.
std::string rootTag(const std::string& svg) { return svg.substr(0, svg.find('>') + 1); }

}  // namespace

// The page's forms of the map are documents of their own: their roots carry the SVG namespace
// and stand at no offset within another; the record table lists every track of the table,
// each record's fields in the cells' order.
TEST(D88infoMap, ThePagesFormsStandAloneAndTheirTableListsEveryRecord) {
    Disk disk;
    disk.tracks[0] = d88test::trackOf({{0, 0, 1, 1}, {0, 0, 2, 1}}, 256);
    disk.tracks[3] = d88test::trackOf({{1, 1, 9, 0}}, 128);
    const Bytes image = d88test::buildImage(disk);
    const std::string map = pageForm(image, [](output::Output& out, const d88::DiskReport& r) {
        const inspect::NamedRuns* none = nullptr;
        inspect::MapReport::writeDisk(out, r, none, inspect::MapReport::RecordFields::kPlaceAndR);
    });
    const std::string legend = pageForm(image, [](output::Output& out, const d88::DiskReport&) {
        inspect::MapReport::writeLegend(out);
    });
    for (const std::string* svg : {&map, &legend}) {
        const std::string root = rootTag(*svg);
        EXPECT_EQ(root.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"", 0), 0u) << root;
        EXPECT_EQ(root.find(" y=\""), std::string::npos) << root;
    }
    const std::string table = pageForm(image, [](output::Output& out, const d88::DiskReport& r) {
        inspect::MapReport::writeRecordTable(out, r);
    });
    json rows;
    ASSERT_NO_THROW(rows = json::parse(table)) << table;
    ASSERT_TRUE(rows.is_array());
    ASSERT_GE(rows.size(), 4u);
    const std::int64_t firstData = d88::kDiskHeaderSize + d88::kSectorRecordSize;
    EXPECT_EQ(rows[0], json({0, 0, 1, 1, 0, 256, firstData, 0, 0, 2, 1, 0, 256,
                             firstData + 256 + d88::kSectorRecordSize}));
    EXPECT_EQ(rows[1], json::array());
    EXPECT_EQ(rows[2], json::array());
    ASSERT_EQ(rows[3].size(), 7u);
    EXPECT_EQ(rows[3][2], 9);
    EXPECT_EQ(rows[3][5], 128);
}
