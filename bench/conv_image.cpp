// The images of the budget's conversions:
//
//   conv_image 2hd FILE        a 2HD disk of 77 cylinders of two heads, 8 sectors of 1,024
//                              bytes a track in sector order, media type 2HD and no name, so
//                              that every format converts it whole
//   conv_image imd-fill FILE   an IMD of 164 tracks of 255 sectors of 8 KiB, each one fill
//                              byte: 83 KB that would make 343 MB of D88
//   conv_image hfe-list FILE   an HFE of 1 MiB whose track list sends 255 cylinders of 64 KiB
//                              each to the same blocks
#include <cstdio>
#include <cstring>

#include "testing/ImageBuilder.h"

namespace {

d88test::Bytes fillImd() {
    d88test::Bytes imd = {'I', 'M', 'D', ' ', '1', '.', '1', '8', '\r', '\n', 0x1A};
    for (int t = 0; t < 164; ++t) {
        const unsigned char head[] = {5, static_cast<unsigned char>(t / 2),
                                      static_cast<unsigned char>(t % 2), 255, 6};
        imd.insert(imd.end(), head, head + sizeof head);
        for (int r = 0; r < 255; ++r) imd.push_back(static_cast<unsigned char>(r));
        for (int r = 0; r < 255; ++r) {
            imd.push_back(2);
            imd.push_back(0xE5);
        }
    }
    return imd;
}

d88test::Bytes listHfe() {
    d88test::Bytes hfe(1 << 20, 0xAA);
    std::memset(hfe.data(), 0xFF, 1024);
    std::memcpy(hfe.data(), "HXCPICFE", 8);
    hfe[8] = 0;
    hfe[9] = 255;  // cylinders
    hfe[10] = 2;
    hfe[11] = 0;
    hfe[12] = 250 & 0xFF;
    hfe[13] = 0;
    hfe[18] = 1;  // the track list in block 1
    hfe[19] = 0;
    for (int c = 0; c < 255; ++c) {
        unsigned char* entry = hfe.data() + 512 + 4 * c;
        entry[0] = 4;  // block 4
        entry[1] = 0;
        entry[2] = 0xFF;  // 65,535 bytes
        entry[3] = 0xFF;
    }
    return hfe;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: conv_image 2hd|imd-fill|hfe-list FILE\n", stderr);
        return 1;
    }
    d88test::Bytes bytes;
    if (std::strcmp(argv[1], "2hd") == 0) {
        d88test::Disk disk = d88test::standardDisk(154, 8, 3, 0);
        disk.mediaType = 0x20;
        disk.name = "";
        bytes = d88test::buildImage(disk);
    } else if (std::strcmp(argv[1], "imd-fill") == 0) {
        bytes = fillImd();
    } else if (std::strcmp(argv[1], "hfe-list") == 0) {
        bytes = listHfe();
    } else {
        std::fputs("usage: conv_image 2hd|imd-fill|hfe-list FILE\n", stderr);
        return 1;
    }
    if (!d88test::writeFile(argv[2], bytes)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
