// Fuzzes the D88 reader: the input is the image file. It is opened, every disk the scan finds
// and one past it is selected, and every track is listed, walked record by record and read
// with the IDs it lists and with an ID, a sector range and lengths taken from the input; the
// whole file is analyzed and searched; then the image is closed and opened again on the same
// object.
//
// Besides the sanitizers, the target checks what the reader promises whatever the bytes:
// counts within what was asked, nothing read while no disk is selected, and the same scan twice.
// Every destination buffer is allocated at exactly the length passed, so a byte written past it
// is a heap overflow.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/RunReader.h"
#include "d88/SectorSearch.h"
#include "fuzz/FuzzScratch.h"

namespace {

using d88::D88Image;
using Buffer = std::vector<unsigned char>;

// Bounds on the lengths asked for, so that one input stays fast: a sector holds at most
// 65535 bytes, and no row of the cut reads more than 8192.
constexpr int kMaxSectorRead = 0x10000;
constexpr int kMaxRunRead = 0x2000;
// Sector IDs of a track that are read back, at most.
constexpr int kMaxListedIds = 16;
constexpr int kIdSize = 4;

void check(bool promise) {
    if (!promise) __builtin_trap();
}

// Mostly small values near the interesting range, sometimes any int at all.
int inputInt(FuzzedDataProvider& input, int low, int high) {
    return input.ConsumeBool() ? input.ConsumeIntegral<int>()
                               : input.ConsumeIntegralInRange<int>(low, high);
}

int atMost(int value, int bound) { return value > bound ? bound : value; }
int lengthFor(int len) { return len > 0 ? len : 0; }

struct Plan {
    int firstSector;
    int lastSector;
    int maxLen;
    int total;
    int c, h, r, n;
    int listLen;
};

Plan makePlan(FuzzedDataProvider& input) {
    Plan plan;
    plan.firstSector = inputInt(input, -1, 257);
    plan.lastSector = inputInt(input, -1, 257);
    plan.maxLen = atMost(inputInt(input, -2, 1100), kMaxSectorRead);
    plan.total = atMost(inputInt(input, -2, kMaxRunRead), kMaxRunRead);
    plan.c = inputInt(input, -1, 256);
    plan.h = inputInt(input, -1, 256);
    plan.r = inputInt(input, -1, 256);
    plan.n = inputInt(input, -1, 25);
    plan.listLen = atMost(inputInt(input, -1, 80), kMaxListedIds * kIdSize * 4);
    return plan;
}

// The lengths every track is listed with; the last one holds kMaxListedIds entries.
constexpr int kListLengthCount = 8;

// Allocated once per input and reused: one buffer for each length asked.
struct Buffers {
    explicit Buffers(const Plan& plan)
        : listLengths{-1, 0, 3, kIdSize, 7, 2 * kIdSize, plan.listLen, kMaxListedIds * kIdSize},
          sector(std::size_t(lengthFor(plan.maxLen))),
          run(std::size_t(lengthFor(plan.total))) {
        for (int i = 0; i < kListLengthCount; ++i) {
            lists[i].resize(std::size_t(lengthFor(listLengths[i])));
        }
    }
    int listLengths[kListLengthCount];
    Buffer lists[kListLengthCount];
    Buffer sector;
    Buffer run;
};

// What a run's account must say of a run that delivered `delivered` bytes.
void checkAccount(const d88::RunAccount& account, int total, int delivered) {
    check(account.asked == total && account.held == delivered);
    check((account.stop == d88::RunStop::kComplete) == (total <= 0 || delivered == total) ||
          account.stop == d88::RunStop::kReadError);
    check(account.sectorsRead >= 0 && account.sectorsListed() <= d88::kMaxRunSectors);
    for (int i = 0; i < account.sectorsListed(); ++i) {
        check(account.sectors[i].position >= 0);
        check(account.sectors[i].track >= 0 && account.sectors[i].track < d88::kTrackCount);
    }
}

d88::RunAccount runAccount;

// Reads sector (c, h, r, n) of `track` alone and as the start of a run; returns the bytes got.
long readAt(d88::RunReader& reader, int track, int c, int h, int r, int n, const Plan& plan,
            Buffers& buffers) {
    const int got = reader.readSector(track, c, h, r, n, buffers.sector.data(), plan.maxLen);
    check(got >= 0 && got <= lengthFor(plan.maxLen));
    const d88::RunRequest request = {track, c, h, r, n, plan.total,
                                     {plan.firstSector, plan.lastSector}};
    const int delivered = reader.readRun(request, buffers.run.data());
    check(delivered >= 0 && delivered <= lengthFor(plan.total));
    // The same run with its account delivers the same.
    if (n == plan.n) {
        check(reader.readRun(request, buffers.run.data(), runAccount) == delivered);
        checkAccount(runAccount, plan.total, delivered);
        // And among runs read together, which must deliver and account for the same.
        const int held = runAccount.held;
        const d88::RunStop stop = runAccount.stop;
        const int sectors = runAccount.sectorsRead;
        reader.readRuns(&request, 1, buffers.run.data(), &runAccount);
        check(runAccount.held == held && runAccount.stop == stop &&
              runAccount.sectorsRead == sectors);
    }
    return long(got) + delivered;
}

// Walks `track` record by record into exactly `room` records. Returns the records described.
long walkRecords(D88Image& image, int track, int room) {
    std::vector<d88::SectorDetails> records(std::size_t(room > 0 ? room : 0));
    d88::TrackWalk walk;
    const int written = image.walkTrackRecords(track, records.data(), room, walk);
    check(written >= 0 && written <= (room > 0 ? room : 0) && written <= walk.records);
    const bool present = image.trackEntryKind(track) == d88::TrackEntry::kPresent;
    check(present == (walk.end != d88::WalkEnd::kNoTrack));
    check(present || walk.records == 0);
    check(walk.records == 0 || walk.stop > walk.start);
    // Each record follows the one before and its data directly.
    std::int64_t next = walk.start;
    for (int i = 0; i < written; ++i) {
        const d88::SectorDetails& record = records[std::size_t(i)];
        check(record.dataOffset == next + d88::kSectorRecordSize);
        next = record.dataOffset + record.dataSize();
    }
    return written;
}

// Analyzes the whole file and checks that every report keeps within its storage.
void analyzeAll(D88Image& image) {
    static d88::FileReport file;
    static d88::DiskReport disk;
    d88::analyzeFile(image, file);
    check(file.diskCount >= 0 && file.diskCount <= image.diskCount());
    check(file.problemCount >= 0 && file.problemCount <= 2);
    for (int k = 0; k < file.diskCount; ++k) {
        check(d88::analyzeDisk(image, k, disk));
        check(disk.problemCount <= d88::kMaxDiskProblems);
        check(disk.trackCount <= d88::kTrackCount);
        check(disk.recordsKept <= d88::kMaxDiskSectors);
        check(disk.trackProblemCount < d88::kMaxTrackProblemsTotal);
        int problems = 0;
        for (int t = 0; t < disk.trackCount; ++t) {
            const d88::TrackReport& track = disk.tracks[t];
            check(track.recordsKept <= d88::kMaxTrackSectors);
            check(track.listingFull == (track.walk.records > track.recordsKept));
            check(track.firstProblem == problems);
            problems += track.problemCount;
            int lastRecord = -1;
            for (int i = 0; i < track.problemCount; ++i) {
                const d88::Problem& p = disk.problemsOf(track)[i];
                check(p.record >= lastRecord && p.record < track.recordsKept);
                lastRecord = p.record;
                check(int(p.code()) < d88::kProblemCodeCount);
            }
        }
        check(problems == disk.trackProblemCount);
    }
}

// Checks every hit of a search as it comes: where it lies, and, for one that lies in one
// sector, that the file holds the pattern there. The search reads nothing between handing
// over a hit and reading the next record's data at its own offset, so the file may be read
// here.
class CheckedHits : public d88::SearchHits {
public:
    CheckedHits(D88Image& image, const d88::SearchPattern& pattern)
        : image_(image), pattern_(pattern) {}
    void found(const d88::SearchHit& hit) override {
        ++hits;
        const d88::DiskFacts& facts = image_.diskFacts();
        const std::int64_t diskEnd = std::int64_t(facts.offset) + facts.size;
        check(hit.track >= 0 && hit.track < d88::kTrackCount);
        check(hit.record >= 0 && hit.record < d88::kMaxWalkRecords);
        check(hit.sectorOffset >= 0 && hit.sectorOffset < d88::kMaxDataSize);
        check(hit.sectors >= 1 && (hit.sectors == 1 || pattern_.size > 1));
        check(hit.fileOffset >= facts.offset + d88::kDiskHeaderSize && hit.fileOffset < diskEnd);
        if (hit.sectors > 1) return;
        check(hit.fileOffset + pattern_.size <= diskEnd);
        unsigned char bytes[d88::kMaxSearchPattern];
        check(image_.readFileBytes(hit.fileOffset, bytes, pattern_.size) == pattern_.size);
        for (int i = 0; i < pattern_.size; ++i) {
            const unsigned char b = pattern_.bytes[i];
            const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            check(bytes[i] == b || (pattern_.letters == d88::LetterCase::kAsciiEither && letter &&
                                    bytes[i] == (b ^ 0x20)));
        }
    }
    std::int64_t hits = 0;

private:
    D88Image& image_;
    const d88::SearchPattern& pattern_;
};

// Searches every disk the analysis shows for `wanted`, one to three bytes of the input, with
// its bytes exact and then its letters in either case: every exact hit is one of the others.
void searchAll(D88Image& image, const Buffer& wanted) {
    static d88::SectorSearch search;
    static d88::SearchPattern pattern;
    pattern.size = int(wanted.size());
    std::memcpy(pattern.bytes, wanted.data(), wanted.size());
    static d88::FileReport file;
    d88::analyzeFile(image, file);
    for (int k = 0; k < file.diskCount; ++k) {
        std::int64_t exactHits = 0;
        for (const d88::LetterCase letters : {d88::LetterCase::kExact, d88::LetterCase::kAsciiEither}) {
            pattern.letters = letters;
            CheckedHits hits(image, pattern);
            const d88::DiskSearch searched = search.searchDisk(image, k, pattern, hits);
            check(searched.selected && searched.readError == 0);
            check(searched.hits == hits.hits);
            if (letters == d88::LetterCase::kExact) exactHits = searched.hits;
            check(searched.hits >= exactHits);
        }
    }
}

// Lists `track` with several buffer lengths and reads it by the IDs listed and the input's ID.
// Returns the bytes listed and read, all of which must be 0 while no disk is selected.
long driveTrack(d88::RunReader& reader, int track, const Plan& plan, Buffers& buffers) {
    D88Image& image = reader.image();
    long seen = 0;
    int listed = 0;
    for (int i = 0; i < kListLengthCount; ++i) {
        const int len = buffers.listLengths[i];
        listed = image.listSectorIds(track, buffers.lists[i].data(), len);
        check(listed >= 0 && listed % kIdSize == 0 && listed <= lengthFor(len));
        seen += listed;
    }
    const Buffer& ids = buffers.lists[kListLengthCount - 1];
    for (int at = 0; at < listed; at += kIdSize) {
        seen += readAt(reader, track, ids[at], ids[at + 1], ids[at + 2], ids[at + 3], plan,
                       buffers);
    }
    seen += readAt(reader, track, plan.c, plan.h, plan.r, plan.n, plan, buffers);
    seen += walkRecords(image, track, kMaxListedIds);
    seen += walkRecords(image, track, plan.listLen / kIdSize);
    return seen;
}

long driveTracks(d88::RunReader& reader, const Plan& plan, Buffers& buffers) {
    long seen = 0;
    for (int track = -1; track <= d88::kTrackCount; ++track) {
        seen += driveTrack(reader, track, plan, buffers);
    }
    return seen;
}

void checkNothingSelected(const D88Image& image) {
    check(image.mediaType() == -1);
    check(image.diskName()[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Plan plan = makePlan(input);
    Buffers buffers(plan);
    Buffer wanted = input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange<std::size_t>(1, 3));
    if (wanted.empty()) wanted.push_back(0);
    const std::string path = fuzzsupport::writeScratchFile("image.d88", data, size);

    D88Image image;
    d88::RunReader reader(image);
    check(driveTrack(reader, 0, plan, buffers) == 0);
    check(image.open(path.c_str()));
    const int count = image.diskCount();
    check(count >= 0 && count <= d88::kMaxDisks);
    // Opened and scanned, nothing selected yet.
    check(driveTracks(reader, plan, buffers) == 0);

    for (int k = -1; k <= count; ++k) {
        const bool selected = image.selectDisk(k);
        check(selected == (k >= 0 && k < count));
        check(std::strlen(image.diskName()) <= std::size_t(d88::kDiskNameSize));
        if (!selected) {
            checkNothingSelected(image);
            check(driveTracks(reader, plan, buffers) == 0);
            continue;
        }
        check(image.mediaType() >= 0 && image.mediaType() <= 255);
        check(image.diskOffset(k) >= 0);
        const d88::DiskFacts& facts = image.diskFacts();
        check(facts.offset == image.diskOffset(k) && facts.size == image.diskSize());
        check(facts.trackTableSize == d88::kTrackCount ||
              facts.trackTableSize == d88::kShortTrackCount);
        check(facts.nameLength == int(std::strlen(image.diskName())));
        // A disk found at the same offset as an earlier one reads the same; one pass will do.
        bool seenBefore = false;
        for (int j = 0; j < k; ++j) seenBefore = seenBefore || image.diskOffset(j) == image.diskOffset(k);
        if (seenBefore) continue;
        driveTracks(reader, plan, buffers);
    }

    analyzeAll(image);
    searchAll(image, wanted);

    check(image.close());
    check(image.diskCount() == 0);
    checkNothingSelected(image);
    check(driveTrack(reader, 0, plan, buffers) == 0);

    // The same object opens the same file again, finds the same disks and has none selected.
    check(image.open(path.c_str()));
    check(image.diskCount() == count);
    check(driveTracks(reader, plan, buffers) == 0);
    if (count > 0) {
        check(image.selectDisk(0));
        driveTrack(reader, 0, plan, buffers);
    }
    return 0;
}
