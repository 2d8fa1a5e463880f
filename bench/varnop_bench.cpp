// Benchmarks of the reader and of varnop's cut, run in process on images made by the builder.
//
// BM_Cut does what varnop does short of writing files; BM_SequentialRead reads the same file
// once with one fread, the least any reader of it can do. After the runs the program prints
// how many times the floor the cut costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "d88/D88Image.h"
#include "d88/RunReader.h"
#include "cut/CutTable.h"
#include "testing/ImageBuilder.h"

namespace {

// Laid out like testing/make_sample's image.
constexpr int kSampleTracks = 160;
constexpr int kSampleSectors = 16;
constexpr int kSampleSizeCode = 1;
constexpr std::uint32_t kSampleSeed = 0x5EED1234u;

// A builder image in a temporary file for the life of the program.
class ImageFile {
public:
    explicit ImageFile(const d88test::Bytes& bytes) : size_(bytes.size()) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/varnop_bench.XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        close(fd);
        if (!d88test::writeFile(path_, bytes)) {
            std::perror(path_.c_str());
            std::exit(1);
        }
    }
    ~ImageFile() { std::remove(path_.c_str()); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    const char* path() const { return path_.c_str(); }
    std::size_t size() const { return size_; }

private:
    std::string path_;
    std::size_t size_;
};

const ImageFile& sampleImage() {
    static const ImageFile file(d88test::buildImage(
        d88test::standardDisk(kSampleTracks, kSampleSectors, kSampleSizeCode, kSampleSeed)));
    return file;
}

const ImageFile& multiDiskImage() {
    static const ImageFile file([] {
        std::vector<d88test::Disk> disks;
        for (int k = 0; k < d88::kMaxDisks; ++k) {
            disks.push_back(d88test::standardDisk(kSampleTracks, kSampleSectors, kSampleSizeCode,
                                                  kSampleSeed + k, k));
        }
        return d88test::buildImage(disks);
    }());
    return file;
}

// Static like varnop's, so no iteration pays for a fresh window or cut buffer.
d88::D88Image image;
d88::RunReader reader(image);
unsigned char cutBuffer[cut::kCutBufferSize];

void BM_Cut(benchmark::State& state) {
    const char* path = sampleImage().path();
    for (auto _ : state) {
        image.open(path);
        image.selectDisk(0);
        for (const cut::CutEntry& entry : cut::cutTable) {
            const int got = reader.readRun({entry.track, entry.track >> 1, entry.track & 1,
                                            entry.sectorIndex + 1, kSampleSizeCode,
                                            entry.skip + entry.length, {1, kSampleSectors}},
                                           cutBuffer);
            if (got != entry.skip + entry.length) state.SkipWithError("a row came up short");
        }
        image.close();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Cut)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SequentialRead(benchmark::State& state) {
    const ImageFile& file = sampleImage();
    std::vector<unsigned char> buffer(file.size() + 1);
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.path(), "rb");
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fclose(in);
        if (got != file.size()) state.SkipWithError("the file came up short");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScanSixtyFourDisks(benchmark::State& state) {
    const char* path = multiDiskImage().path();
    for (auto _ : state) {
        image.open(path);
        if (image.diskCount() != d88::kMaxDisks) state.SkipWithError("the scan missed disks");
        image.close();
    }
}
BENCHMARK(BM_ScanSixtyFourDisks)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListSectorIdsEveryTrack(benchmark::State& state) {
    image.open(sampleImage().path());
    image.selectDisk(0);
    unsigned char ids[4 * 64];
    for (auto _ : state) {
        int listed = 0;
        for (int track = 0; track < d88::kTrackCount; ++track) {
            listed += image.listSectorIds(track, ids, int(sizeof ids));
        }
        if (listed != 4 * kSampleTracks * kSampleSectors) state.SkipWithError("IDs went missing");
        benchmark::DoNotOptimize(listed);
    }
    image.close();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * d88::kTrackCount);
}
BENCHMARK(BM_ListSectorIdsEveryTrack)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console output, plus the real time per iteration of every benchmark (the median over
// repetitions), for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library colours only the reporter it makes itself; this one follows the terminal.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            if (run.run_type == Run::RT_Iteration) {
                times_[run.run_name.function_name].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                // With only aggregates reported, the single runs never arrive here.
                aggregateMedians_[run.run_name.function_name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of `name`, or a negative number when it did not run.
    double median(const std::string& name) {
        if (aggregateMedians_.count(name) != 0) return aggregateMedians_[name];
        std::vector<double>& times = times_[name];
        if (times.empty()) return -1;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> aggregateMedians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double cut = reporter.median("BM_Cut");
    const double floor = reporter.median("BM_SequentialRead");
    if (cut > 0 && floor > 0) {
        std::printf("\ncut / sequential read: %.2f (%.1f us / %.1f us; target: at most 2.00)\n",
                    cut / floor, cut * 1e6, floor * 1e6);
    }
    return 0;
}
