// d88info: shows what a D88 file holds, one record a line: every disk image the scan finds,
// and for each the sector IDs of every track in the order they are stored.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"

namespace {

constexpr int kIdSize = 4;  // C, H, R, N
// Room for 256 IDs, far more than any real track holds; a listing that fills it is marked.
constexpr int kMaxListedIds = 256;

d88::D88Image image;
unsigned char idBuffer[kMaxListedIds * kIdSize];

// Disk names come straight from the image: control bytes are shown escaped so that a name
// cannot drive the terminal. Other bytes pass through, since names are often Shift_JIS.
void printName(const char* name) {
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7F) {
            std::printf("\\x%02X", byte);
        } else {
            std::putchar(byte);
        }
    }
}

void printDisk(int k) {
    std::printf("disk %d offset %ld size %ld media 0x%02X name \"", k, long(image.diskOffset(k)),
                long(image.diskSize()), image.mediaType());
    printName(image.diskName());
    std::fputs("\"\n", stdout);
}

// Tracks that list nothing (absent, pointing outside the disk or past the end of the file)
// print nothing.
void printTracks() {
    for (int track = 0; track < d88::kTrackCount; ++track) {
        const int listed = image.listSectorIds(track, idBuffer, sizeof idBuffer);
        if (listed == 0) continue;
        std::printf("track %d cylinder %d head %d ids %d:", track, track >> 1, track & 1,
                    listed / kIdSize);
        for (int i = 0; i < listed; i += kIdSize) {
            std::printf(" %d,%d,%d,%d", idBuffer[i], idBuffer[i + 1], idBuffer[i + 2],
                        idBuffer[i + 3]);
        }
        if (listed == int(sizeof idBuffer)) {
            std::printf(" (listing full at %d ids, more may follow)", kMaxListedIds);
        }
        std::putchar('\n');
    }
}

void printProblem(const char* path, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "d88info: %s: %s\n", path, reason);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: d88info IMAGE\n", stderr);
        return 1;
    }
    const char* path = argv[1];
    // The reader reports only that the open failed; the C library's errno says why.
    errno = 0;
    if (!image.open(path)) {
        printProblem(path, std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    if (image.diskCount() == 0) {
        printProblem(path, "no disk image found");
        return 1;
    }
    int status = 0;
    for (int k = 0; k < image.diskCount(); ++k) {
        // The scan read every header whole, so this fails only if the file shrank since.
        if (!image.selectDisk(k)) {
            std::fflush(stdout);
            std::fprintf(stderr, "d88info: %s: disk %d: header no longer readable\n", path, k);
            status = 1;
            continue;
        }
        printDisk(k);
        printTracks();
    }
    image.close();
    return status;
}
