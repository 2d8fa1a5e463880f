// The floor for varnop's whole-process budget: the least a program can do that reads the image
// and leaves fifteen files of the cut table's names and lengths behind. It reads the file once,
// front to back, and writes each file with one create, one write and one close, taking the
// bytes from where the row's tracks would lie on a disk of 4096-byte tracks, without looking
// at a single record. Its output is not a cut; only its cost matters.
#include <cstdio>

#include "cut/CutTable.h"

namespace {

constexpr long kTrackBytes = 16 * 256;
// Larger than any image the budget uses, so one read takes the whole file.
unsigned char image[2 * 1024 * 1024];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: varnop_floor IMAGE\n", stderr);
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const long size = long(std::fread(image, 1, sizeof image, in));
    std::fclose(in);

    int status = 0;
    for (const cut::CutEntry& entry : cut::cutTable) {
        long from = entry.track * kTrackBytes;
        if (from + entry.length > size) from = 0;
        std::FILE* out = std::fopen(entry.name, "wb");
        if (out == nullptr || std::fwrite(image + from, 1, size_t(entry.length), out) !=
                                  size_t(entry.length)) {
            std::perror(entry.name);
            status = 1;
        }
        if (out != nullptr && std::fclose(out) != 0) status = 1;
    }
    return status;
}
