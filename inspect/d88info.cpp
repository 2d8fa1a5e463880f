// d88info: shows what a D88 file holds, one record a line: every disk image the scan finds,
// and for each the sector IDs of every track in the order they are stored.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/ProgramMain.h"
#include "cli/StandardStreams.h"
#include "d88/D88Image.h"

namespace {

constexpr int kIdSize = 4;  // C, H, R, N
// Room for 256 IDs, far more than any real track holds; a listing that fills it is marked.
constexpr int kMaxListedIds = 256;

d88::D88Image image;
unsigned char idBuffer[kMaxListedIds * kIdSize];

// Disk names and paths come from outside: control bytes are shown escaped so that they can
// neither forge a line nor drive the terminal. Other bytes pass through, since names are often
// Shift_JIS and paths UTF-8.
void printEscaped(std::FILE* stream, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7F) {
            std::fprintf(stream, "\\x%02X", byte);
        } else {
            std::putc(byte, stream);
        }
    }
}

void printDisk(int k) {
    std::printf("disk %d offset %ld size %ld media 0x%02X name \"", k, long(image.diskOffset(k)),
                long(image.diskSize()), image.mediaType());
    printEscaped(stdout, image.diskName());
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

// "d88info: PATH: " and what follows, on standard error.
void printProblemStart(const char* path) {
    std::fflush(stdout);
    std::fputs("d88info: ", stderr);
    printEscaped(stderr, path);
    std::fputs(": ", stderr);
}

void printProblem(const char* path, const char* reason) {
    printProblemStart(path);
    std::fprintf(stderr, "%s\n", reason);
}

const char* openFailureReason(int error) {
    if (error == d88::kNotRegularFile) return "not a regular file";
    return std::strerror(error != 0 ? error : EIO);
}

// The report is the product: true when all of it reached standard output.
bool finishStandardOutput() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int flushError = errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (flushed && closed) return true;
    const int error = !flushed ? flushError : errno;
    std::fprintf(stderr, "d88info: write error: %s\n", std::strerror(error != 0 ? error : EIO));
    return false;
}

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (argc != 2) {
        std::fputs("usage: d88info IMAGE\n", stderr);
        return 1;
    }
    const char* path = argv[1];
    if (!image.open(path)) {
        printProblem(path, openFailureReason(image.openError()));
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
            printProblemStart(path);
            std::fprintf(stderr, "disk %d: header no longer readable\n", k);
            status = 1;
            continue;
        }
        printDisk(k);
        printTracks();
    }
    image.close();
    if (!finishStandardOutput()) return 1;
    return status;
}
