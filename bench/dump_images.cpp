// Writes three dumps of one full 2D disk for the budget, each damaged in other places
// (d88test::twoDDump); merged, they give the clean disk back.
//
//   dump_images FOLDER   writes FOLDER/dump1.d88, FOLDER/dump2.d88 and FOLDER/dump3.d88
#include <cstdio>
#include <string>

#include "testing/ImageBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dump_images FOLDER\n", stderr);
        return 1;
    }
    for (int dump = 1; dump <= 3; ++dump) {
        const std::string path = std::string(argv[1]) + "/dump" + std::to_string(dump) + ".d88";
        if (!d88test::writeFile(path, d88test::buildImage(d88test::twoDDump(dump)))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
