// d88info: shows what a D88 file holds, one record a line: every disk image the scan finds,
// and for each the sector IDs of every track in the order they are stored, with the problems
// found on the way; or all of it as one JSON document.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88/D88Image.h"
#include "inspect/JsonReport.h"
#include "inspect/Report.h"
#include "inspect/TextReport.h"

namespace {

constexpr char kUsage[] = "usage: d88info [--json] IMAGE\n";

d88::D88Image image;
d88info::Output output;
const char* imagePath = nullptr;

void printProblem(const char* path, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "d88info: %s: %s\n", path, reason);
}

// The scan read every header whole, so this happens only if the file shrank since.
void reportUnreadableDisk(int k) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "disk %d: header no longer readable", k);
    printProblem(imagePath, reason);
}

}  // namespace

int main(int argc, char** argv) {
    // d88info [--json] IMAGE; --help and --version stand alone.
    bool json = false;
    int at = 1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("d88info " D88INFO_VERSION);
        return 0;
    }
    if (at < argc && std::strcmp(argv[at], "--json") == 0) {
        json = true;
        ++at;
    }
    bool optionsEnded = false;
    if (at < argc && std::strcmp(argv[at], "--") == 0) {
        optionsEnded = true;
        ++at;
    }
    // An unknown option is a usage error; after "--" a path may start with '-'.
    if (argc - at != 1 || (!optionsEnded && argv[at][0] == '-' && argv[at][1] != '\0')) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const char* path = argv[at];
    imagePath = path;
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
    d88info::Shown shown;
    if (json) {
        d88info::JsonReport report(output, path);
        shown = d88info::showImage(image, report, reportUnreadableDisk);
    } else {
        d88info::TextReport report(output);
        shown = d88info::showImage(image, report, reportUnreadableDisk);
    }
    image.close();
    // 0: shown, no problem; 2: shown with a problem; 1: something could not be shown.
    if (shown.unreadable) return 1;
    return shown.problem ? 2 : 0;
}
