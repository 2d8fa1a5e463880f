// Fuzzes the writer and the programs for dumps: the input is an image file. Every disk of it
// is copied through the writer, and the copy copied again. Whatever the bytes, the copy holds
// the same content by d88diff (exit status 0), the copy of the copy is the copy byte for
// byte, and d88merge of the image with its copy, when it takes the two for dumps of one disk,
// writes an image whose content is the image's.
//
// The programs print their lines on standard output, which goes to /dev/null, and their
// messages on standard error: run this target with -close_fd_mask=2 to keep the log readable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "d88/Analysis.h"
#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "diff/Diff.h"
#include "formats/AnyImage.h"
#include "fuzz/FuzzScratch.h"
#include "merge/Merge.h"
#include "output/Output.h"

namespace {

void check(bool promise) {
    if (!promise) __builtin_trap();
}

d88::D88Image image;
// What the programs print, to /dev/null.
output::StandardOutput standardOutput;

// Copies every disk of the image at `in` to `out`; false when the image cannot be copied
// (a track of more records than the writer's programs take).
bool copyImage(const std::string& in, const std::string& out) {
    check(image.open(in.c_str()));
    d88::D88Writer writer;
    check(writer.begin(out.c_str(), nullptr, 0) == 0);
    bool copied = true;
    for (int k = 0; k < image.diskCount() && copied; ++k) {
        copied = d88::copyDisk(image, k, writer) == d88::CopyResult::kCopied;
    }
    image.close();
    if (!copied) {
        writer.abandon();
        return false;
    }
    check(writer.finish() == 0);
    return true;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int diffExit(const std::string& a, const std::string& b) {
    char program[] = "d88diff";
    char* argv[] = {program, const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
    return diff::run(3, argv, standardOutput);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The programs read an image of another format converted, which the writer's copy of the
    // file's bytes is not: only what reads as a D88 file is copied and compared.
    d88::MemorySource source(data, std::int64_t(size));
    if (formats::recognise(source, "image.d88", nullptr) != formats::Format::kD88) return 0;
    const std::string path = fuzzsupport::writeScratchFile("image.d88", data, size);
    const std::string& dir = fuzzsupport::scratchDir();
    const std::string copy = dir + "/copy.d88";
    const std::string again = dir + "/again.d88";
    const std::string merged = dir + "/merged.d88";
    d88::D88Image probe;
    check(probe.open(path.c_str()));
    const bool hasDisk = probe.diskCount() > 0;
    // A track that shares its bytes with another is said by d88diff and left out by d88merge,
    // where the copy holds it as a track of its own.
    bool sharesBytes = false;
    for (int k = 0; k < probe.diskCount() && !sharesBytes; ++k) {
        bool overlapping[d88::kTrackCount] = {};
        if (probe.selectDisk(k)) d88::findOverlappingTracks(probe, overlapping);
        for (bool shared : overlapping) sharesBytes = sharesBytes || shared;
    }
    probe.close();
    if (!hasDisk || !copyImage(path, copy)) return 0;

    // The copy's disks are what the reader found in the image's.
    check(diffExit(path, copy) == (sharesBytes ? 1 : 0));
    check(copyImage(copy, again));
    check(contents(copy) == contents(again));
    if (sharesBytes) return 0;

    char program[] = "d88merge";
    char outOption[] = "-o";
    char* argv[] = {program, outOption, const_cast<char*>(merged.c_str()),
                    const_cast<char*>(path.c_str()), const_cast<char*>(copy.c_str()), nullptr};
    const int status = merge::run(5, argv, standardOutput);
    // Refused when the image does not look like a D88 image, or holds no sector by which the
    // two could be told dumps of one disk (none sound, of one byte value aside).
    if (status == 1) return 0;
    check(status == 0 || status == 2);
    check(diffExit(path, merged) == 0);
    return 0;
}
