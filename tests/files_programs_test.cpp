// d88ls and d88get end to end, on disks of each file system the builder lays out: the listing,
// its exit statuses, the files written byte for byte under the names a host takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/FileSystemImages.h"
#include "tests/support/Dumps.h"
#include "tests/support/Run.h"

namespace {

using d88test::Bytes;
using d88test::FsFile;
using d88test::FsImage;
using d88test::FsKind;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::ScratchDir;

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes textBytes(std::size_t size, int seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<unsigned char>(0x20 + (i * 13 + std::size_t(seed)) % 90);
    }
    return b;
}

// A 2D N88-BASIC disk of three files, the second with a marked sector.
FsImage n88Disk() {
    FsImage disk(FsKind::kN88Basic, "2D");
    FsFile text{"HELLO", "BAS", textBytes(300, 1)};
    text.ascii = true;
    disk.add(text);
    disk.add(FsFile{"GAME", "", textBytes(5000, 2)});
    FsFile notes{"NOTES", "", textBytes(20, 3)};
    notes.ascii = true;
    disk.add(notes);
    return disk;
}

TEST(D88ls, ListsEachFileAndSaysWhatIsDamaged) {
    FsImage disk = n88Disk();
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("whole.d88"), disk.image()));
    disk.mark(disk.lsnsOf(1)[3], 0xB0);
    ASSERT_TRUE(d88test::writeFile(dir.file("marked.d88"), disk.image()));

    const RunResult whole = runIn(D88LS_PROGRAM, dir, {"whole.d88"});
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_EQ(whole.out,
              "n88-basic 2D: 3 files, 313344 bytes free\n"
              "ascii           300  whole    HELLO.BAS\n"
              "binary         5120  whole    GAME\n"
              "ascii            20  whole    NOTES\n");

    const RunResult marked = runIn(D88LS_PROGRAM, dir, {"marked.d88"});
    EXPECT_EQ(marked.exitStatus, 2) << marked.err;
    EXPECT_NE(marked.out.find("binary         5120  damaged  GAME  (256 bytes spoiled)\n"),
              std::string::npos)
        << marked.out;
    EXPECT_NE(marked.out.find("problem sector-marked: GAME: bytes 768-1023 in logical sector " +
                              std::to_string(disk.lsnsOf(1)[3])),
              std::string::npos)
        << marked.out;

    // Named files alone, any case; a name of none is an error, the others still listed.
    const RunResult named = runIn(D88LS_PROGRAM, dir, {"whole.d88", "notes", "MISSING"});
    EXPECT_EQ(named.exitStatus, 1);
    EXPECT_EQ(named.out, "n88-basic 2D: 1 file, 313344 bytes free\n"
                         "ascii            20  whole    NOTES\n");
    EXPECT_EQ(named.err, "d88ls: MISSING: no such file on the disk\n");

    // The JSON document ties the marked sector to the file and the bytes it holds.
    const RunResult json = runIn(D88LS_PROGRAM, dir, {"--json", "marked.d88"});
    EXPECT_EQ(json.exitStatus, 2);
    EXPECT_NE(json.out.find("\"from\":768,\"length\":256,\"state\":\"marked\",\"status\":176"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"code\":\"sector-marked\",\"file\":\"GAME\""), std::string::npos);
}

TEST(D88ls, NoFileSystemSaysHowCloseEachCameAndExits3) {
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("blank.d88"),
                                   d88test::buildImage(d88test::blankDisk(0xE5))));
    const RunResult result = runIn(D88LS_PROGRAM, dir, {"blank.d88"});
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
              "blank.d88: disk 0: no file system recognised; each came this close (60 needed):\n");
    EXPECT_NE(result.out.find("  n88-basic 2D: 10 of 100, its reserved clusters are not marked "
                              "reserved\n"),
              std::string::npos)
        << result.out;
    const RunResult get = runIn(D88GET_PROGRAM, dir, {"blank.d88"});
    EXPECT_EQ(get.exitStatus, 3);
    EXPECT_EQ(get.out, "");
    // Forced, the disk is read as that file system, its E5 entries files of no sense.
    const RunResult forced = runIn(D88LS_PROGRAM, dir, {"--fs", "hu-basic", "blank.d88"});
    EXPECT_EQ(forced.exitStatus, 2) << forced.err;
    EXPECT_EQ(forced.out.substr(0, 12), "hu-basic 2D:");
}

TEST(D88ls, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--disk"}, {"--disk", "x", "a.d88"}, {"--fs", "cpm", "a.d88"}, {"--bogus", "a.d88"}};
    for (const auto& args : cases) {
        for (const char* program : {D88LS_PROGRAM, D88GET_PROGRAM}) {
            const RunResult result = testsupport::runProgram(program, args);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_NE(result.err.find("usage: "), std::string::npos) << result.err;
        }
    }
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("n.d88"), n88Disk().image()));
    const RunResult noDisk = runIn(D88LS_PROGRAM, dir, {"--disk", "1", "n.d88"});
    EXPECT_EQ(noDisk.exitStatus, 1);
    EXPECT_EQ(noDisk.err, "d88ls: n.d88: no disk 1: the file holds 1\n");
    const RunResult unfit = runIn(D88LS_PROGRAM, dir, {"--fs", "fat12", "n.d88"});
    EXPECT_EQ(unfit.exitStatus, 1);
}

// Every file of a disk of each kind written byte for byte; subdirectories as folders.
TEST(D88get, WritesEveryFileAsTheFileSystemHoldsIt) {
    struct Case {
        FsKind kind;
        const char* variant;
    };
    const Case cases[] = {{FsKind::kN88Basic, "2HD"}, {FsKind::kHuBasic, "2D"},
                          {FsKind::kFBasic, "2D"},    {FsKind::kFat12, "2HD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        FsImage disk(c.kind, c.variant);
        std::vector<std::pair<std::string, Bytes>> expected;
        for (int k = 0; k < 3; ++k) {
            FsFile f{"F" + std::to_string(k), c.kind == FsKind::kFBasic ? "" : "DAT",
                     textBytes(std::size_t(1 + 3000 * k), k)};
            f.ascii = c.kind == FsKind::kN88Basic;
            disk.add(f);
            expected.emplace_back(f.name + (c.kind == FsKind::kFBasic ? "" : ".DAT"), f.data);
        }
        if (c.kind == FsKind::kFat12 || c.kind == FsKind::kHuBasic) {
            FsFile sub{"SUB", "", {}};
            sub.directory = true;
            const int at = disk.add(sub);
            FsFile inside{"IN", "TXT", textBytes(1500, 9)};
            inside.parent = at;
            disk.add(inside);
            expected.emplace_back("SUB/IN.TXT", inside.data);
            FsFile nested{"DEEP", "", {}};
            nested.directory = true;
            nested.parent = at;
            FsFile deepest{"LAST", "BIN", textBytes(4097, 8)};
            deepest.parent = disk.add(nested);
            disk.add(deepest);
            expected.emplace_back("SUB/DEEP/LAST.BIN", deepest.data);
        }
        disk.shuffle(99);
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("disk.d88"), disk.image()));
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("out")));
        const RunResult result = runIn(D88GET_PROGRAM, dir, {"-C", "out", "disk.d88"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        for (const auto& [name, bytes] : expected) {
            EXPECT_TRUE(readFile(dir.file("out/" + name)) == asText(bytes)) << name;
        }
    }
}

// A Hu-BASIC disk's subdirectories: listed by their paths in text and JSON, a directory named
// on the command line brings what it holds, d88get writes them as folders; a directory that
// holds one above it is said, and exits 2.
TEST(D88ls, HuBasicSubdirectoriesByTheirPaths) {
    FsImage disk(FsKind::kHuBasic, "2D");
    disk.add(FsFile{"TOP", "BIN", textBytes(40, 1)});
    FsFile games{"GAMES", "", {}};
    games.directory = true;
    const int gamesAt = disk.add(games);
    FsFile save{"SAVE", "", {}};
    save.directory = true;
    save.parent = gamesAt;
    const int saveAt = disk.add(save);
    FsFile slot{"SLOT1", "DAT", textBytes(700, 2)};
    slot.parent = saveAt;
    disk.add(slot);
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("hu.d88"), disk.image()));
    FsFile back{"BACK", "", {}};
    back.directory = true;
    back.parent = saveAt;
    unsigned char* e = disk.entry(disk.add(back));
    e[0x1E] = static_cast<unsigned char>(disk.clustersOf(gamesAt)[0]);
    ASSERT_TRUE(d88test::writeFile(dir.file("loop.d88"), disk.image()));

    const RunResult listed = runIn(D88LS_PROGRAM, dir, {"hu.d88"});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(listed.out.find('\n') + 1),
              "binary           40  whole    TOP.BIN\n"
              "directory      4096  whole    GAMES\n"
              "directory      4096  whole    GAMES/SAVE\n"
              "binary          700  whole    GAMES/SAVE/SLOT1.DAT\n");
    const RunResult named = runIn(D88LS_PROGRAM, dir, {"hu.d88", "games/save"});
    EXPECT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(named.out.substr(named.out.find('\n') + 1),
              "directory      4096  whole    GAMES/SAVE\n"
              "binary          700  whole    GAMES/SAVE/SLOT1.DAT\n");
    const RunResult json = runIn(D88LS_PROGRAM, dir, {"--json", "hu.d88"});
    EXPECT_NE(json.out.find("\"path\":\"GAMES/SAVE/SLOT1.DAT\",\"name\":\"SLOT1.DAT\","
                            "\"hostPath\":\"GAMES/SAVE/SLOT1.DAT\""),
              std::string::npos)
        << json.out;

    ASSERT_TRUE(std::filesystem::create_directory(dir.file("out")));
    const RunResult got = runIn(D88GET_PROGRAM, dir, {"-C", "out", "hu.d88", "GAMES/SAVE"});
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(got.out, "GAMES/SAVE\t53415645\nGAMES/SAVE/SLOT1.DAT\t534C4F5431.444154\n");
    EXPECT_TRUE(readFile(dir.file("out/GAMES/SAVE/SLOT1.DAT")) == asText(slot.data));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/TOP.BIN")));

    const RunResult loop = runIn(D88LS_PROGRAM, dir, {"loop.d88"});
    EXPECT_EQ(loop.exitStatus, 2) << loop.err;
    EXPECT_NE(loop.out.find("directory         0  partial  GAMES/SAVE/BACK  (0 bytes found)\n"
                            "problem directory-loops: GAMES/SAVE/BACK: a directory whose cluster " +
                            std::to_string(disk.clustersOf(gamesAt)[0]) +
                            " belongs to a directory read already\n"),
              std::string::npos)
        << loop.out;
}

// Names a host refuses as %XX, two that fold together as NAME (2), the manifest naming both
// the host name and the stored bytes; a half-width kana name in UTF-8.
TEST(D88get, HostNamesEscapedAndFolded) {
    FsImage disk(FsKind::kHuBasic, "2D");
    disk.add(FsFile{"A:B*C", "", textBytes(10, 1)});
    disk.add(FsFile{"100%", "", textBytes(10, 2)});
    disk.add(FsFile{"Game", "BIN", textBytes(10, 3)});
    disk.add(FsFile{"GAME", "bin", textBytes(10, 4)});
    disk.add(FsFile{"\xB6\xDE\xD1", "", textBytes(10, 5)});
    disk.add(FsFile{"END.", "", textBytes(10, 6)});
    disk.add(FsFile{"con", "BAS", textBytes(10, 7)});
    disk.add(FsFile{"COM10", "", textBytes(10, 8)});
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("names.d88"), disk.image()));
    const RunResult result = runIn(D88GET_PROGRAM, dir, {"names.d88"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "A%3AB%2AC\t413A422A43\n"
              "100%25\t31303025\n"
              "Game.BIN\t47616D65.42494E\n"
              "GAME.bin (2)\t47414D45.62696E\n"
              "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x91\tB6DED1\n"
              "END%2E\t454E442E\n"
              "co%6E.BAS\t636F6E.424153\n"
              "COM10\t434F4D3130\n");
    EXPECT_TRUE(readFile(dir.file("GAME.bin (2)")) == asText(textBytes(10, 4)));
}

// Japanese names written as the host's own, in folders of Japanese names too: Shift_JIS kanji
// on FAT12 (a trail byte of 5C is no backslash, a lead byte of E5 is stored as 05) and the
// machine's half-width kana on Hu-BASIC. Run under wine as well, where every name goes through
// the wide calls of Windows.
TEST(D88get, JapaneseHostNames) {
    struct Named {
        std::string stored;     // the name's bytes on the disk
        std::string extension;
        std::string host;       // in UTF-8
    };
    struct Case {
        FsKind kind;
        const char* variant;
        Named folder;
        std::vector<Named> files;  // the last in the folder, the others in the root
    };
    const Case cases[] = {
        {FsKind::kFat12,
         "2HD",
         {"\x93\xFA\x96\x7B", "", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本
         {{"\x95\x5C\x8E\xA6", "TXT", "\xE8\xA1\xA8\xE7\xA4\xBA.TXT"},  // 表示
          {"\xE5\xA3", "", "\xE8\x9E\xA2"},                               // 螢
          {"\x83\x51\x81\x5B\x83\x80", "BIN",
           "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.BIN"}}},  // ゲーム
        {FsKind::kHuBasic,
         "2D",
         {"\xC3\xDE\xA8\xBD\xB8", "",
          "\xEF\xBE\x83\xEF\xBE\x9E\xEF\xBD\xA8\xEF\xBD\xBD\xEF\xBD\xB8"},  // ﾃﾞｨｽｸ
         {{"\xB6\xDE\xD1", "", "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x91"},  // ｶﾞﾑ
          {"\xB9\xDE\xB0\xD1", "\xCF\xDD",
           "\xEF\xBD\xB9\xEF\xBE\x9E\xEF\xBD\xB0\xEF\xBE\x91.\xEF\xBE\x8F\xEF\xBE\x9D"}}},  // ｹﾞｰﾑ.ﾏﾝ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        FsImage disk(c.kind, c.variant);
        FsFile folder{c.folder.stored, c.folder.extension, {}};
        folder.directory = true;
        const int folderAt = disk.add(folder);
        std::vector<std::pair<std::string, Bytes>> expected;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            FsFile f{c.files[k].stored, c.files[k].extension, textBytes(300 + 10 * k, int(k))};
            const bool inFolder = k + 1 == c.files.size();
            if (inFolder) f.parent = folderAt;
            disk.add(f);
            expected.emplace_back((inFolder ? c.folder.host + "/" : "") + c.files[k].host, f.data);
        }
        ScratchDir dir;
        ASSERT_TRUE(d88test::writeFile(dir.file("jp.d88"), disk.image()));
        const RunResult result = runIn(D88GET_PROGRAM, dir, {"jp.d88"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, result.out.find('\t')), c.folder.host);
        for (const auto& [host, bytes] : expected) {
            EXPECT_NE(result.out.find("\n" + host + "\t"), std::string::npos) << result.out;
            EXPECT_TRUE(readFile(dir.file(host)) == asText(bytes)) << host;
        }
        std::vector<std::string> entries = dir.entries();
        std::vector<std::string> hosts = {c.folder.host, "jp.d88"};
        for (std::size_t k = 0; k + 1 < c.files.size(); ++k) hosts.push_back(c.files[k].host);
        std::sort(hosts.begin(), hosts.end());
        EXPECT_EQ(entries, hosts);
    }
}

// A damaged file is written at its length with the bytes as stored and a warning of which;
// a broken chain writes what was found; --sectors writes the chain's sectors whole.
TEST(D88get, DamagedPartialAndWholeSectors) {
    FsImage disk(FsKind::kFat12, "2HD");
    const Bytes first = textBytes(3000, 1);
    const Bytes second = textBytes(2500, 2);
    disk.add(FsFile{"MARKED", "", first});
    disk.add(FsFile{"BROKEN", "", second});
    disk.mark(disk.lsnsOf(0)[1], 0xB0);
    disk.setCode(disk.clustersOf(1)[1], 0);  // its second cluster free: 1024 bytes held
    ScratchDir dir;
    ASSERT_TRUE(d88test::writeFile(dir.file("d.d88"), disk.image()));
    const RunResult result = runIn(D88GET_PROGRAM, dir, {"d.d88"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err,
              "d88get: MARKED: warning: bytes 1024-2047 as the dumping tool read them from a "
              "sector it marked 0xB0 (logical sector " +
                  std::to_string(disk.lsnsOf(0)[1]) +
                  ")\n"
                  "d88get: BROKEN: warning: its chain breaks: 1024 of its 2500 bytes written "
                  "(d88ls says why)\n");
    EXPECT_TRUE(readFile(dir.file("MARKED")) == asText(first));
    EXPECT_TRUE(readFile(dir.file("BROKEN")) == asText(Bytes(second.begin(), second.begin() + 1024)));

    const RunResult sectors = runIn(D88GET_PROGRAM, dir, {"--sectors", "d.d88", "marked"});
    EXPECT_EQ(sectors.exitStatus, 2);
    Bytes whole = first;
    whole.resize(3 * 1024, 0);
    EXPECT_TRUE(readFile(dir.file("MARKED")) == asText(whole));
}

// The image is never written over, even when a file of the disk bears its name.
TEST(D88get, NeverOverTheImage) {
    FsImage disk(FsKind::kN88Basic, "2D");
    disk.add(FsFile{"IMAGE", "D88", textBytes(10, 1)});
    ScratchDir dir;
    const Bytes image = disk.image();
    ASSERT_TRUE(d88test::writeFile(dir.file("IMAGE.D88"), image));
    const RunResult result = runIn(D88GET_PROGRAM, dir, {"IMAGE.D88"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("d88get: IMAGE.D88: "), std::string::npos) << result.err;
    EXPECT_TRUE(readFile(dir.file("IMAGE.D88")) == asText(image));
}

}  // namespace
