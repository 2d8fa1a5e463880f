// Opens an image through the installed reader and says what its first disk holds.
#include <cstdio>

#include <d88/D88Image.h>
#include <d88/RunReader.h>

int main(int argc, char** argv) {
    static d88::D88Image image;
    static d88::RunReader reader(image);
    if (argc != 2 || !image.open(argv[1]) || !image.selectDisk(0)) return 1;
    unsigned char ids[4 * 64];
    const int listed = image.listSectorIds(0, ids, sizeof ids);
    unsigned char sector[256];
    const int read = reader.readSector(0, ids[0], ids[1], ids[2], ids[3], sector, sizeof sector);
    std::printf("disks %d name %s track 0 ids %d first sector %d bytes\n", image.diskCount(),
                image.diskName(), listed / 4, read);
    return 0;
}
