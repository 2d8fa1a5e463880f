// What a D88 file holds: its disks, and for each its name, its tracks and how many problems
// the analysis finds, with the IDs of the first sectors of track 0 of the first disk.
//
//   d88-example IMAGE.d88
//
// The reader's objects hold all their storage inside, so some are large (a DiskReport is
// about 3 MB): they are made once with d88::allocate, which never puts them on the stack.
#include <cstdio>
#include <memory>

#include <d88/Allocate.h>
#include <d88/Analysis.h>
#include <d88/D88Image.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: d88-example IMAGE.d88\n");
        return 2;
    }
    const std::unique_ptr<d88::D88Image> image = d88::allocate<d88::D88Image>();
    const std::unique_ptr<d88::DiskReport> report = d88::allocate<d88::DiskReport>();
    if (!image || !report) {
        std::fprintf(stderr, "d88-example: out of memory\n");
        return 1;
    }
    if (!image->open(argv[1])) {
        std::fprintf(stderr, "d88-example: %s: cannot be read (error %d)\n", argv[1],
                     image->openError());
        return 1;
    }
    std::printf("%s: %d disks\n", argv[1], image->diskCount());
    for (int k = 0; k < image->diskCount(); ++k) {
        if (!d88::analyzeDisk(*image, k, *report)) {
            std::printf("disk %d: its header cannot be read\n", k);
            continue;
        }
        std::printf("disk %d \"%s\": %d tracks, %d problems\n", k, image->diskName(),
                    report->trackCount, report->problemCount + report->trackProblemCount);
    }
    if (image->selectDisk(0)) {
        unsigned char ids[4 * 64];
        const int listed = image->listSectorIds(0, ids, sizeof ids) / 4;
        std::printf("track 0: %d sectors, the first C %d H %d R %d N %d\n", listed, ids[0],
                    ids[1], ids[2], ids[3]);
    }
    return 0;
}
