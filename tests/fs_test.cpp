// The file-system reader on disks the builder lays out: every file of each variant found with
// its exact size, its sectors and its bytes; the faults a disk's tables and sectors can show,
// each with its problem, the file's state and the bytes it spoils; recognition.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileSystem.h"
#include "fs/NameText.h"
#include "testing/FileSystemImages.h"
#include "tests/support/Images.h"

namespace {

using d88test::Bytes;
using d88test::FsFile;
using d88test::FsImage;
using d88test::FsKind;
using testsupport::OpenedImage;

// Bytes of `size` that hold no end marker (1A) and no 00.
Bytes textBytes(std::size_t size, int seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(0x20 + (i * 7 + std::size_t(seed)) % 90);
    return b;
}

struct Read {
    std::unique_ptr<OpenedImage> opened;
    std::unique_ptr<fs::SectorIndex> index = std::make_unique<fs::SectorIndex>();
    std::unique_ptr<fs::Volume> volume = std::make_unique<fs::Volume>();
    fs::ReadResult result;

    explicit Read(const Bytes& image, fs::System forced = fs::System::kNone)
        : opened(std::make_unique<OpenedImage>(image, 0)) {
        result = fs::readFileSystem(opened->image, forced, *index, *volume);
    }
    const fs::FileEntry& file(int i) const { return volume->files[i]; }
    Bytes bytesOf(int i) const {
        Bytes out;
        const fs::FileEntry& f = file(i);
        unsigned char buffer[16384];
        for (int s = 0; s < f.sectorCount; ++s) {
            const int n = fs::fileBytesOf(*index, volume->sectors[f.firstSector + s], buffer);
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    std::vector<int> lsnsOf(int i) const {
        std::vector<int> lsns;
        const fs::FileEntry& f = file(i);
        for (int s = 0; s < f.sectorCount; ++s) lsns.push_back(volume->sectors[f.firstSector + s].lsn);
        return lsns;
    }
    std::vector<std::string> problems() const {
        std::vector<std::string> names;
        for (int p = 0; p < volume->problemCount; ++p) {
            names.push_back(fs::problemName(volume->problems[p].code));
        }
        return names;
    }
};

struct VariantCase {
    FsKind kind;
    const char* variant;
    fs::System system;
    const char* shownVariant;
};

class EveryVariant : public ::testing::TestWithParam<VariantCase> {};

// Three files: one byte, one that ends one byte into a cluster, one of whole sectors; stored out
// of order on every track. Each is found with its exact size, its sectors in the builder's
// order and its bytes.
TEST_P(EveryVariant, ListsEveryFileWithItsSizeSectorsAndBytes) {
    const VariantCase& c = GetParam();
    FsImage disk(c.kind, c.variant);
    const std::size_t cluster = std::size_t(disk.clusterSectors() * disk.sectorSize());
    const std::vector<std::size_t> sizes = {1, cluster + 1, std::size_t(2 * disk.sectorSize() - 1)};
    std::vector<Bytes> data;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        FsFile f;
        f.name = "FILE" + std::to_string(k);
        f.extension = c.kind == FsKind::kFBasic ? "" : "BIN";
        f.data = textBytes(sizes[k], int(k));
        f.ascii = c.kind == FsKind::kN88Basic;  // N88-BASIC keeps exact lengths for text alone
        data.push_back(f.data);
        disk.add(f);
    }
    disk.shuffle(0x5eed);
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    EXPECT_EQ(read.volume->system, c.system);
    EXPECT_STREQ(read.volume->variant, c.shownVariant);
    ASSERT_EQ(read.volume->fileCount, 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const fs::FileEntry& f = read.file(k);
        EXPECT_EQ(std::string(f.text), "FILE" + std::to_string(k) +
                                           (c.kind == FsKind::kFBasic ? "" : ".BIN"));
        EXPECT_EQ(f.size, std::int64_t(sizes[std::size_t(k)]));
        EXPECT_EQ(f.state, fs::FileState::kWhole);
        EXPECT_EQ(read.lsnsOf(k), disk.lsnsOf(k));
        EXPECT_EQ(read.bytesOf(k), data[std::size_t(k)]);
    }
    EXPECT_TRUE(read.problems().empty());
}

// Each case named by its file system and variant, so that a failing test's name says which.
std::string variantName(const ::testing::TestParamInfo<VariantCase>& info) {
    static const char* const kKinds[] = {"n88", "hu", "fbasic", "fat12"};
    std::string name = std::string(kKinds[int(info.param.kind)]) + "_" + info.param.variant;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EveryVariant,
    ::testing::Values(VariantCase{FsKind::kN88Basic, "1D", fs::System::kN88Basic, "1D"},
                      VariantCase{FsKind::kN88Basic, "2D", fs::System::kN88Basic, "2D"},
                      VariantCase{FsKind::kN88Basic, "2DD", fs::System::kN88Basic, "2DD"},
                      VariantCase{FsKind::kN88Basic, "2HD", fs::System::kN88Basic, "2HD"},
                      VariantCase{FsKind::kHuBasic, "2D", fs::System::kHuBasic, "2D"},
                      VariantCase{FsKind::kHuBasic, "2DD", fs::System::kHuBasic, "2DD"},
                      VariantCase{FsKind::kHuBasic, "2HD", fs::System::kHuBasic, "2HD"},
                      VariantCase{FsKind::kFBasic, "2D", fs::System::kFBasic, "2D"},
                      VariantCase{FsKind::kFat12, "2HD", fs::System::kFat12, "parameter block"},
                      VariantCase{FsKind::kFat12, "1.44 MB", fs::System::kFat12, "parameter block"},
                      VariantCase{FsKind::kFat12, "2HD 1.2 MB", fs::System::kFat12, "2HD 1.2 MB"},
                      VariantCase{FsKind::kFat12, "2DD 640 KB", fs::System::kFat12, "2DD 640 KB"},
                      VariantCase{FsKind::kFat12, "2DD 720 KB", fs::System::kFat12, "2DD 720 KB"},
                      VariantCase{FsKind::kFat12, "MSX 1DD 360 KB", fs::System::kFat12,
                                  "MSX 1DD 360 KB"},
                      VariantCase{FsKind::kFat12, "MSX 1DD 320 KB", fs::System::kFat12,
                                  "MSX 1DD 320 KB"}),
    variantName);

// A Hu-BASIC disk of more than 128 clusters keeps a code's high byte 80 bytes on, and codes
// clusters from 128 on from 100: a file laid across cluster 127 and 200 is read whole.
TEST(HuBasic, WideTableCodesClustersFrom128) {
    FsImage disk(FsKind::kHuBasic, "2HD");
    FsFile f;
    f.name = "WIDE";
    f.data = textBytes(3 * 16 * 256, 1);
    disk.add(f, {127, 200, 129});
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    ASSERT_EQ(read.volume->fileCount, 1);
    EXPECT_EQ(read.lsnsOf(0), disk.lsnsOf(0));
    EXPECT_EQ(read.bytesOf(0), f.data);
}

// Lengths: the three rules, and the addresses and date the systems keep.
TEST(Lengths, EachRuleGivesTheExactLength) {
    {
        FsImage disk(FsKind::kN88Basic, "2D");
        FsFile text{"TEXT", "BAS", textBytes(300, 2)};
        text.ascii = true;
        FsFile code{"CODE", "", Bytes{0x00, 0xC0, 0x10, 0xC0, 0xC9}};
        disk.add(text);
        disk.add(code);
        const Read read(disk.image());
        ASSERT_EQ(read.volume->fileCount, 2);
        EXPECT_EQ(read.file(0).lengthBy, fs::LengthBy::kEndMarker);
        EXPECT_EQ(read.file(0).size, 300);
        EXPECT_EQ(read.file(0).type, fs::FileType::kAscii);
        EXPECT_EQ(read.file(1).lengthBy, fs::LengthBy::kWholeSectors);
        EXPECT_EQ(read.file(1).size, 256);
        EXPECT_EQ(read.file(1).load, 0xC000);
    }
    {
        FsImage disk(FsKind::kHuBasic, "2D");
        FsFile bin{"GAME", "OBJ", textBytes(6663, 3)};
        bin.load = 0x3000;
        bin.exec = 0x3010;
        FsFile ascii{"LIST", "ASC", textBytes(1426, 4)};
        ascii.ascii = true;
        ascii.sizeField = 0;
        disk.add(bin);
        disk.add(ascii);
        const Read read(disk.image());
        ASSERT_EQ(read.volume->fileCount, 2);
        EXPECT_EQ(read.file(0).lengthBy, fs::LengthBy::kSizeField);
        EXPECT_EQ(read.file(0).size, 6663);
        EXPECT_EQ(read.file(0).load, 0x3000);
        EXPECT_EQ(read.file(0).exec, 0x3010);
        EXPECT_TRUE(read.file(0).dated);
        EXPECT_EQ(read.file(0).year, 1986);
        EXPECT_EQ(read.file(0).month, 4);
        EXPECT_EQ(read.file(0).day, 23);
        EXPECT_EQ(read.file(1).lengthBy, fs::LengthBy::kEndMarker);
        EXPECT_EQ(read.file(1).size, 1426);
        EXPECT_EQ(read.bytesOf(1), ascii.data);
    }
    {
        // F-BASIC ends a file at the last 1A of its last sector; random access is whole sectors.
        FsImage disk(FsKind::kFBasic, "2D");
        Bytes withMarker = textBytes(41, 5);
        withMarker[10] = 0x1A;
        FsFile text{"DEMO", "", withMarker};
        FsFile random{"DATA", "", textBytes(100, 6)};
        random.randomAccess = true;
        random.attribute = 1;
        disk.add(text);
        disk.add(random);
        const Read read(disk.image());
        ASSERT_EQ(read.volume->fileCount, 2);
        EXPECT_EQ(read.file(0).size, 41);
        EXPECT_EQ(read.bytesOf(0), withMarker);
        EXPECT_EQ(read.file(1).lengthBy, fs::LengthBy::kWholeSectors);
        EXPECT_EQ(read.file(1).size, 256);
        EXPECT_EQ(read.file(1).type, fs::FileType::kData);
    }
}

// F-BASIC machine code keeps its load address in a header (00, length, load; big-endian) and
// its exec address in a trailer after the code (FF 00 00 exec): the trailer here straddles the
// first two sectors. A header or trailer of another shape gives no address.
TEST(FBasic, MachineCodeAddressesFromItsHeaderAndTrailer) {
    struct Case {
        const char* name;
        int first;         // the header's first byte
        int lengthSaid;    // the header's length, against 250 bytes of code
        int trailerFirst;  // the trailer's first byte
        int load, exec;    // expected; -1 none
    };
    const Case cases[] = {
        {"sound", 0x00, 250, 0xFF, 0x6000, 0x6E21},
        {"no trailer", 0x00, 250, 0xFE, 0x6000, -1},
        {"not a header", 0x01, 250, 0xFF, -1, -1},
        {"length past the end", 0x00, 251 + 5 + 1, 0xFF, -1, -1},
        {"length short of the trailer", 0x00, 249, 0xFF, 0x6000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes code = {static_cast<unsigned char>(c.first),
                      static_cast<unsigned char>(c.lengthSaid >> 8),
                      static_cast<unsigned char>(c.lengthSaid), 0x60, 0x00};
        const Bytes body = textBytes(250, 9);
        code.insert(code.end(), body.begin(), body.end());
        for (unsigned char b : {static_cast<unsigned char>(c.trailerFirst), (unsigned char)0x00,
                                (unsigned char)0x00, (unsigned char)0x6E, (unsigned char)0x21}) {
            code.push_back(b);
        }
        FsImage disk(FsKind::kFBasic, "2D");
        disk.add(FsFile{"PROG", "", code});
        FsFile text{"TEXT", "", code};
        text.ascii = true;
        disk.add(text);
        const Read read(disk.image());
        ASSERT_EQ(read.volume->fileCount, 2);
        EXPECT_EQ(read.file(0).size, 260);
        EXPECT_EQ(read.file(0).load, c.load);
        EXPECT_EQ(read.file(0).exec, c.exec);
        // Kept as text, the same bytes are no machine code.
        EXPECT_EQ(read.file(1).load, -1);
        EXPECT_EQ(read.file(1).exec, -1);
    }
}

// One fault a case: the problems found, the state of file 0 and the bytes of it spoiled.
struct FaultCase {
    const char* name;
    FsKind kind;
    const char* variant;
    void (*spoil)(FsImage& disk);
    std::vector<std::string> problems;
    fs::FileState state;
    std::int64_t spoiled;
    std::int64_t held;
};

void addTwoFiles(FsImage& disk) {
    const int cluster = disk.clusterSectors() * disk.sectorSize();
    FsFile a{"FIRST", "DAT", textBytes(std::size_t(3 * cluster), 7)};
    FsFile b{"SECOND", "DAT", textBytes(std::size_t(cluster), 8)};
    disk.add(a);
    disk.add(b);
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, FindsTheFaultAndWhatItSpoils) {
    const FaultCase& c = GetParam();
    FsImage disk(c.kind, c.variant);
    addTwoFiles(disk);
    c.spoil(disk);
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    EXPECT_EQ(read.problems(), c.problems);
    ASSERT_GE(read.volume->fileCount, 1);
    EXPECT_EQ(read.file(0).state, c.state);
    EXPECT_EQ(read.file(0).spoiledBytes, c.spoiled);
    EXPECT_EQ(read.file(0).heldBytes, c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, Faults,
    ::testing::Values(
        // The file's last sector: its bytes 2560 to 3072.
        FaultCase{"marked", FsKind::kFat12, "2DD 720 KB",
                  [](FsImage& d) { d.mark(d.lsnsOf(0)[5], 0xB0); },
                  {"sector-marked"}, fs::FileState::kDamaged, 512, 3072},
        FaultCase{"missing", FsKind::kHuBasic, "2D", [](FsImage& d) { d.drop(d.lsnsOf(0)[17]); },
                  {"sector-missing"}, fs::FileState::kDamaged, 256, 3 * 4096},
        // The second cluster points back at the first.
        FaultCase{"loop", FsKind::kHuBasic, "2D",
                  [](FsImage& d) { d.setCode(d.clustersOf(0)[1], d.clustersOf(0)[0]); },
                  {"chain-loops"}, fs::FileState::kPartial, 0, 2 * 4096},
        FaultCase{"off the disk", FsKind::kFat12, "2HD",
                  [](FsImage& d) { d.setCode(d.clustersOf(0)[0], 0xFEE); },
                  {"chain-leaves-disk"}, fs::FileState::kPartial, 0, 1024},
        FaultCase{"into free", FsKind::kN88Basic, "2D",
                  [](FsImage& d) { d.setCode(d.clustersOf(0)[1], 100); },
                  {"chain-runs-into-free"}, fs::FileState::kPartial, 0, 2 * 2048},
        // The second file's chain is the first's last cluster.
        FaultCase{"shared", FsKind::kN88Basic, "2D",
                  [](FsImage& d) { d.entry(1)[10] = static_cast<unsigned char>(d.clustersOf(0)[2]); },
                  {"shared-cluster"}, fs::FileState::kWhole, 0, 3 * 2048},
        // One table copy of three differs: the other two hold.
        FaultCase{"copies", FsKind::kN88Basic, "2D",
                  [](FsImage& d) { d.setCodeInCopy(0, d.clustersOf(0)[0], 0xFF); },
                  {"tables-disagree"}, fs::FileState::kWhole, 0, 3 * 2048},
        FaultCase{"ends early", FsKind::kFat12, "2HD",
                  [](FsImage& d) { d.entry(0)[0x1C] = 0x00; d.entry(0)[0x1D] = 0x10; },
                  {"chain-ends-early"}, fs::FileState::kPartial, 0, 3 * 1024}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

// A chain into reserved: F-BASIC's FE.
TEST(Faults, ChainIntoReservedSaysSo) {
    FsImage disk(FsKind::kFBasic, "2D");
    addTwoFiles(disk);
    disk.setCode(disk.clustersOf(0)[0], 100);
    disk.setCode(100, 0xFE);
    const Read read(disk.image());
    EXPECT_EQ(read.problems(), std::vector<std::string>{"chain-runs-into-reserved"});
}

// The second file of a shared cluster holds it too: its sectors are cross-linked, and a third
// file that runs into it stops there, so that no cluster is walked more than twice.
TEST(Faults, SharedClusterIsCrossLinkedAndTakenTwiceAtMost) {
    FsImage disk(FsKind::kN88Basic, "2D");
    addTwoFiles(disk);
    FsFile third{"THIRD", "", textBytes(10, 9)};
    disk.add(third);
    const int shared = disk.clustersOf(0)[2];
    disk.entry(1)[10] = static_cast<unsigned char>(shared);
    disk.entry(2)[10] = static_cast<unsigned char>(shared);
    const Read read(disk.image());
    EXPECT_EQ(read.problems(), (std::vector<std::string>{"shared-cluster", "shared-cluster"}));
    EXPECT_EQ(read.file(1).state, fs::FileState::kWhole);
    EXPECT_EQ(read.file(2).state, fs::FileState::kPartial);
    const int lsn = disk.clusterLsn(shared);
    EXPECT_EQ(read.volume->roles[lsn], fs::SectorRole::kCrossLinked);
    EXPECT_EQ(read.volume->owners[lsn], 0);
    // The second file's own cluster is now in use by none.
    EXPECT_EQ(read.volume->roles[disk.clusterLsn(disk.clustersOf(1)[0])], fs::SectorRole::kLeak);
}

// A marked sector spoils the file's byte range it holds and no more; the volume ties the
// sector to the file.
TEST(Faults, MarkedSectorSpoilsItsByteRange) {
    FsImage disk(FsKind::kN88Basic, "2D");
    FsFile text{"NOTES", "TXT", textBytes(700, 3)};
    text.ascii = true;
    disk.add(text);
    const int lsn = disk.lsnsOf(0)[2];
    disk.mark(lsn, 0xB0);
    const Read read(disk.image());
    ASSERT_EQ(read.volume->problemCount, 1);
    const fs::Problem& p = read.volume->problems[0];
    EXPECT_EQ(p.code, fs::ProblemCode::kSectorMarked);
    EXPECT_EQ(p.lsn, lsn);
    EXPECT_EQ(p.from, 512);
    EXPECT_EQ(p.to, 700);
    EXPECT_EQ(read.file(0).spoiledBytes, 188);
    EXPECT_EQ(read.volume->owners[lsn], 0);
    EXPECT_EQ(read.volume->roles[lsn], fs::SectorRole::kFile);
    EXPECT_EQ(read.volume->sectors[read.file(0).firstSector + 2].state, fs::SectorState::kMarked);
}

// Entries: one past the end marker is no file; one of attribute bits 0C is not valid; a
// deleted one is skipped.
TEST(Entries, EndMarkerDeletedAndInvalidEntries) {
    FsImage disk(FsKind::kN88Basic, "2D");
    FsFile a{"A", "", textBytes(10, 1)};
    FsFile gone{"GONE", "", textBytes(10, 2)};
    FsFile odd{"ODD", "", textBytes(10, 3)};
    disk.add(a);
    disk.add(gone);
    disk.add(odd);
    disk.entry(1)[0] = 0x00;
    disk.entry(2)[9] = 0x0C;
    int lsn = 0, offset = 0;
    unsigned char* end = disk.nextEntry(lsn, offset);
    std::fill(end, end + 16, 0xFF);
    unsigned char* past = disk.nextEntry(lsn, offset);
    std::memcpy(past, disk.entry(0), 16);
    past[0] = 'P';
    const Read read(disk.image());
    ASSERT_EQ(read.volume->fileCount, 1);
    EXPECT_STREQ(read.file(0).text, "A");
    EXPECT_EQ(read.problems(), std::vector<std::string>{"entry-not-valid"});
    EXPECT_EQ(read.volume->problems[0].lsn, disk.entryLsn(2));
    EXPECT_EQ(read.volume->problems[0].from, disk.entryOffset(2));
}

// Subdirectories two deep, each file with its path, size, sectors and bytes; a subdirectory that
// names its own cluster, one that names a directory above it and (Hu-BASIC) one that names the
// root's own clusters are each a directory-loops problem, listed and not read again.
struct SubdirectoryCase {
    FsKind kind;
    const char* variant;
    int firstClusterAt;  // in a directory entry, LE16
    int rootCluster;     // a cluster of the root directory's own, -1 where it has none
};

class Subdirectories : public ::testing::TestWithParam<SubdirectoryCase> {};

TEST_P(Subdirectories, ReadIntoOnceWithTheirLoopsSaid) {
    const SubdirectoryCase& c = GetParam();
    FsImage disk(c.kind, c.variant);
    disk.add(FsFile{"TOP", "BIN", textBytes(100, 2)});
    FsFile dir{"GAMES", "", {}};
    dir.directory = true;
    const int games = disk.add(dir);
    FsFile inner{"SAVE", "", {}};
    inner.directory = true;
    inner.parent = games;
    const int save = disk.add(inner);
    FsFile deep{"SLOT1", "DAT", textBytes(5000, 1)};
    deep.parent = save;
    const int slot = disk.add(deep);
    FsFile beside{"README", "", textBytes(17, 3)};
    beside.parent = games;
    disk.add(beside);
    std::vector<int> loopTo = {disk.clustersOf(games)[0], disk.clustersOf(save)[0]};
    if (c.rootCluster >= 0) loopTo.push_back(c.rootCluster);
    for (std::size_t k = 0; k < loopTo.size(); ++k) {
        FsFile back{"BACK" + std::to_string(k), "", {}};
        back.directory = true;
        back.parent = save;
        unsigned char* e = disk.entry(disk.add(back));
        e[c.firstClusterAt] = static_cast<unsigned char>(loopTo[k]);
        e[c.firstClusterAt + 1] = static_cast<unsigned char>(loopTo[k] >> 8);
    }
    disk.shuffle(7);
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    ASSERT_EQ(read.volume->fileCount, 5 + int(loopTo.size()));
    std::vector<std::string> paths;
    for (int i = 0; i < read.volume->fileCount; ++i) {
        char path[256];
        fs::filePath(*read.volume, i, '/', path, int(sizeof path));
        paths.push_back(path);
    }
    std::vector<std::string> expected = {"TOP.BIN", "GAMES", "GAMES/SAVE", "GAMES/README",
                                         "GAMES/SAVE/SLOT1.DAT"};
    for (std::size_t k = 0; k < loopTo.size(); ++k) expected.push_back("GAMES/SAVE/BACK" + std::to_string(k));
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(read.file(4).size, 5000);
    EXPECT_EQ(read.file(4).state, fs::FileState::kWhole);
    EXPECT_EQ(read.lsnsOf(4), disk.lsnsOf(slot));
    EXPECT_EQ(read.bytesOf(4), deep.data);
    EXPECT_EQ(read.bytesOf(3), beside.data);
    EXPECT_EQ(read.problems(), std::vector<std::string>(loopTo.size(), "directory-loops"));
    for (int i = 5; i < read.volume->fileCount; ++i) {
        EXPECT_EQ(read.file(i).state, fs::FileState::kPartial);
        EXPECT_EQ(read.file(i).sectorCount, 0);
    }
    EXPECT_EQ(read.volume->roles[disk.clusterLsn(disk.clustersOf(save)[0])],
              fs::SectorRole::kDirectory);
}

INSTANTIATE_TEST_SUITE_P(Fs, Subdirectories,
                         ::testing::Values(SubdirectoryCase{FsKind::kFat12, "2HD", 0x1A, -1},
                                           SubdirectoryCase{FsKind::kHuBasic, "2D", 0x1E, 1},
                                           SubdirectoryCase{FsKind::kHuBasic, "2HD", 0x1E, 2}),
                         [](const ::testing::TestParamInfo<SubdirectoryCase>& info) {
                             return std::string(info.param.kind == FsKind::kFat12 ? "fat12_" : "hu_") +
                                    info.param.variant;
                         });

// A disk of none of them, and a boot-only Hu-BASIC disk: nothing recognised, every candidate
// scored below the threshold; --fs forces a reading.
TEST(Recognition, NoneFoundSaysHowCloseEachCame) {
    struct Case {
        const char* name;
        Bytes image;
    };
    d88test::Disk bootOnly = d88test::blankDisk(0x00);
    bootOnly.tracks[0].sectors[0].data[0] = 0x01;
    const Case cases[] = {{"E5", d88test::buildImage(d88test::blankDisk(0xE5))},
                          {"zeros", d88test::buildImage(d88test::blankDisk(0x00))},
                          {"boot only", d88test::buildImage(bootOnly)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read(c.image);
        EXPECT_EQ(read.result, fs::ReadResult::kNotRecognised);
        for (const fs::Candidate& candidate : read.volume->candidates) {
            EXPECT_LT(candidate.score, fs::kRecognitionThreshold) << fs::systemName(candidate.system);
            EXPECT_STRNE(candidate.reason, "");
        }
    }
    // Forced, the zeros read as an N88-BASIC disk of no files.
    const Read forced(cases[1].image, fs::System::kN88Basic);
    EXPECT_EQ(forced.result, fs::ReadResult::kRead);
    EXPECT_EQ(forced.volume->system, fs::System::kN88Basic);
}

// Each layout recognises its own disk and no other's.
TEST(Recognition, EachDiskIsItsOwnSystemOnly) {
    const std::pair<FsKind, fs::System> kinds[] = {{FsKind::kN88Basic, fs::System::kN88Basic},
                                                   {FsKind::kHuBasic, fs::System::kHuBasic},
                                                   {FsKind::kFBasic, fs::System::kFBasic}};
    for (const auto& [kind, system] : kinds) {
        FsImage disk(kind, "2D");
        addTwoFiles(disk);
        const Read read(disk.image());
        for (const fs::Candidate& c : read.volume->candidates) {
            if (c.system == system) {
                EXPECT_GE(c.score, fs::kRecognitionThreshold);
            } else {
                EXPECT_LT(c.score, fs::kRecognitionThreshold)
                    << fs::systemName(system) << " read as " << fs::systemName(c.system);
            }
        }
    }
}

// The machines' half-width kana and Shift_JIS names as UTF-8; a byte of neither as U+FFFD.
TEST(Names, DecodedToUtf8) {
    struct Case {
        Bytes stored;
        fs::Charset charset;
        const char* text;
    };
    const Case cases[] = {
        {{0xB6, 0xDE, 0xD1}, fs::Charset::kHalfWidthKana, "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x91"},
        {{0x82, 0xA0, 'A'}, fs::Charset::kShiftJis, "\xE3\x81\x82" "A"},
        {{0x82, 0xA0}, fs::Charset::kHalfWidthKana, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0x82}, fs::Charset::kShiftJis, "\xEF\xBF\xBD"},
        {{0x81, 0x5F}, fs::Charset::kShiftJis, "\xEF\xBC\xBC"},
    };
    for (const Case& c : cases) {
        char out[64];
        fs::decodeName(c.stored.data(), int(c.stored.size()), c.charset, out);
        EXPECT_STREQ(out, c.text);
    }
}

// Every table code chained to a random one and every entry valid, all pointing into that
// chain: the reading ends, and no cluster is taken more than twice.
TEST(Hostile, RandomChainsCostWhatTheDiskHolds) {
    FsImage disk(FsKind::kN88Basic, "2D");
    std::uint32_t state = 7;
    for (int c = 0; c < disk.clusters(); ++c) {
        state = state * 1664525u + 1013904223u;
        if (c != 74 && c != 75) disk.setCode(c, int((state >> 8) % 160));
    }
    for (int n = 0; n < 192; ++n) {
        int lsn = 0, offset = 0;
        unsigned char* e = disk.nextEntry(lsn, offset);
        std::memcpy(e, "HOSTILE  ", 9);
        e[0] = static_cast<unsigned char>('A' + n % 26);
        e[9] = 0x01;
        e[10] = static_cast<unsigned char>(n % 160);
    }
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    EXPECT_EQ(read.volume->fileCount, 192);
    EXPECT_LE(read.volume->sectorCount, 2 * 160 * 8);
}

// Every Hu-BASIC entry a subdirectory, in the root and in every sector of the data, each
// naming a random cluster of random chains: each cluster is read as a directory's twice at
// most, and the files stop at the most a volume holds.
TEST(Hostile, SubdirectoriesEverywhereCostWhatTheDiskHolds) {
    FsImage disk(FsKind::kHuBasic, "2D");
    std::uint32_t state = 11;
    auto random = [&state](int below) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % unsigned(below));
    };
    for (int c = 2; c < disk.clusters(); ++c) disk.setCode(c, 2 + random(disk.clusters() - 2));
    auto fill = [&](unsigned char* e) {
        e[0] = 0x80;
        std::memcpy(e + 1, "DIRECTORY       ", 16);
        e[0x11] = 0x20;
        const int first = 2 + random(disk.clusters() - 2);
        e[0x1E] = static_cast<unsigned char>(first);
        e[0x1F] = 0;
    };
    for (int n = 0; n < 128; ++n) {
        int lsn = 0, offset = 0;
        fill(disk.nextEntry(lsn, offset));
    }
    for (int lsn = disk.clusterLsn(2); lsn < disk.clusterLsn(disk.clusters()); ++lsn) {
        for (int offset = 0; offset < 256; offset += 32) fill(disk.sector(lsn) + offset);
    }
    const Read read(disk.image());
    ASSERT_EQ(read.result, fs::ReadResult::kRead);
    EXPECT_EQ(read.volume->fileCount, fs::kMaxFiles);
    EXPECT_LE(read.volume->sectorCount, 2 * disk.clusters() * 16);
}

}  // namespace
