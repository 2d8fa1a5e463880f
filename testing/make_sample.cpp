// Writes the sample image: a two-sided disk of 80 cylinders, 16 sectors of 256 bytes on every
// track, each track storing its sectors in a scrambled order, every sector's bytes different.
#include <cstdio>

#include "testing/ImageBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample OUTPUT\n", stderr);
        return 1;
    }
    d88test::Disk disk = d88test::standardDisk(160, 16, 1, 0x5EED1234u);
    disk.name = "VARNOP SAMPLE";
    if (!d88test::writeFile(argv[1], d88test::buildImage(disk))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
