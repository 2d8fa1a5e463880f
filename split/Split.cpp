#include "split/Split.h"

#include <cstdio>
#include <cstring>

#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/SectorMatch.h"
#include "d88/TemporaryFile.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace d88split {

namespace {

constexpr char kProgram[] = "d88split";
constexpr char kUsage[] = "usage: d88split IMAGE\n";

d88::D88Image image;
d88::FileReport fileReport;
d88::D88Writer writer;

// Writes disk `k` to `name`; false after an error, which is reported.
bool writeDisk(output::Output& said, const char* path, int k, const char* name) {
    // An image whose identity cannot be told could be the file of that name: nothing is
    // written over it then.
    d88::FileIdentity identity;
    if (const int error = image.fileIdentity(identity)) {
        output::reportReadError(kProgram, path, error);
        return false;
    }
    if (const int error = writer.begin(name, &identity, 1)) {
        output::reportNotWritten(kProgram, name, error, output::ImageNaming::kAnImage);
        return false;
    }
    const d88::CopyResult copied = d88::copyDisk(image, k, writer);
    if (copied != d88::CopyResult::kCopied) {
        writer.abandon();
        if (copied == d88::CopyResult::kReadError) {
            output::reportReadError(kProgram, path, image.readError());
            // The next disk tries again.
            image.clearReadError();
        } else if (copied == d88::CopyResult::kTooManyRecords) {
            output::reportProblemf(kProgram, path, "disk %d: a track holds more than %d records",
                                  k, d88::kMaxTrackRecords);
        } else {
            output::reportProblemf(kProgram, path, "disk %d: header no longer readable", k);
        }
        return false;
    }
    if (const int error = writer.finish()) {
        output::reportNotWritten(kProgram, name, error, output::ImageNaming::kAnImage);
        return false;
    }
    said.literal("wrote ");
    output::writeEscaped(said, name);
    said.put('\n');
    return true;
}

bool openWithDisks(const char* path) {
    if (!output::openImage(kProgram, image, path)) return false;
    d88::analyzeFile(image, fileReport);
    if (fileReport.diskCount > 0) return true;
    output::reportProblem(kProgram, path, "no disk image found");
    return false;
}

int split(output::Output& said, const char* path) {
    if (!openWithDisks(path)) return 1;
    bool allWritten = true;
    for (int k = 0; k < fileReport.diskCount; ++k) {
        char name[d88::kMaxTemporaryPath];
        if (!diskFileName(path, k, name, int(sizeof name))) {
            output::reportProblemf(kProgram, path, "disk %d: the file name would be too long", k);
            allWritten = false;
            continue;
        }
        if (!writeDisk(said, path, k, name)) allWritten = false;
    }
    return allWritten ? 0 : 1;
}

}  // namespace

int writeOneDisk(const char* path, int k, const char* out, output::Output& said) {
    bool written = openWithDisks(path);
    if (written && (k < 0 || k >= fileReport.diskCount)) {
        output::reportProblemf(kProgram, path, "no disk %d", k);
        written = false;
    }
    if (written) written = writeDisk(said, path, k, out);
    image.close();
    return written ? 0 : 1;
}

bool diskFileName(const char* imagePath, int k, char* out, int room) {
    const char* base = d88::baseName(imagePath);
    const char* dot = std::strrchr(base, '.');
    // A name that starts with its only dot, as a hidden file's does, has no extension.
    const int stemLength = dot != nullptr && dot != base ? int(dot - base) : int(std::strlen(base));
    const int written = std::snprintf(out, std::size_t(room), "%.*s.%d.d88", stemLength, base, k);
    return written >= 0 && written < room;
}

int run(int argc, char** argv, output::Output& said) {
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--") == 0) {
        ++at;
    } else if (at < argc && argv[at][0] == '-' && argv[at][1] != '\0') {
        at = argc;  // an unknown option
    }
    if (argc - at != 1) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const int status = split(said, argv[at]);
    image.close();
    return status;
}

}  // namespace d88split
