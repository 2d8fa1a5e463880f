#include "split/Split.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/Analysis.h"
#include "d88/D88Image.h"
#include "d88/ReplaceFile.h"
#include "d88/TemporaryFile.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace split {

namespace {

constexpr char kProgram[] = "d88split";
constexpr char kUsage[] = "usage: d88split IMAGE\n";

d88::D88Image image;
d88::FileReport fileReport;
d88::ReplacementFile replacement;
// The bytes of a disk on their way from the image to its file.
unsigned char copyBuffer[64 * 1024];

// Where a disk's bytes lie in the file: from `start`, `size` of them (its size field, cut
// short by the file's end), and the stray bytes before it that belong to no disk.
struct DiskSpan {
    std::int64_t start;
    std::int64_t size;
    std::int64_t strayBefore;
};

// What a split leaves out of the file without an error: bytes in no disk, disks past the
// most a file is read for.
bool somethingLeftOut = false;

std::int64_t minimum(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

// The misaligned disk the analysis found, if it is disk `k`.
const d88::problem::MisalignedDisk* misalignedDisk(int k) {
    for (int i = 0; i < fileReport.problemCount; ++i) {
        const auto* shifted =
            std::get_if<d88::problem::MisalignedDisk>(&fileReport.problems[i].values);
        if (shifted != nullptr && shifted->disk == k) return shifted;
    }
    return nullptr;
}

// Reads the header at `offset`; false after a read error or the file's end, reported.
bool readHeader(const char* path, std::int64_t offset, d88::DiskHeader& header) {
    if (image.readFileBytes(offset, header.bytes, d88::kDiskHeaderSize) ==
        d88::kDiskHeaderSize) {
        return true;
    }
    if (image.readError() != 0) {
        output::reportReadError(kProgram, path, image.readError());
    } else {
        output::reportProblem(kProgram, output::Failure::kFileShrank, path,
                              "the file shrank while it was read");
    }
    return false;
}

// Where disk `k` lies; false when it is no disk to write, after saying why.
bool spanOf(const char* path, int k, DiskSpan& span) {
    span = DiskSpan{image.diskOffset(k), image.scannedDiskSize(k), 0};
    if (const d88::problem::MisalignedDisk* shifted = misalignedDisk(k)) {
        // The disk starts where its sound header lies, past bytes that are no disk's.
        d88::DiskHeader header;
        if (!readHeader(path, shifted->fileOffset, header)) return false;
        span = DiskSpan{shifted->fileOffset, header.diskSize(), shifted->shift};
    } else if (span.size < d88::kDiskHeaderSize) {
        output::reportProblemf(kProgram, output::Failure::kNotADisk, path,
                              "disk %d: its size (%lld bytes) is below the header's; not a disk",
                              k, static_cast<long long>(span.size));
        return false;
    }
    span.size = minimum(span.size, image.fileSize() - span.start);
    return true;
}

// Hands the bytes of `span`, as they stand in the image, to `write(bytes, count, offset)` a
// piece at a time until it returns false; false after a read of the image failed, which is
// reported.
template <typename Write>
bool copySpan(const char* path, const DiskSpan& span, Write write) {
    for (std::int64_t done = 0; done < span.size;) {
        const int count = int(minimum(span.size - done, std::int64_t(sizeof copyBuffer)));
        if (image.readFileBytes(span.start + done, copyBuffer, count) < count) {
            if (image.readError() != 0) {
                output::reportReadError(kProgram, path, image.readError());
                // The next disk tries again.
                image.clearReadError();
            } else {
                output::reportProblem(kProgram, output::Failure::kFileShrank, path,
                                      "the file shrank while it was read");
            }
            return false;
        }
        if (!write(copyBuffer, count, done)) break;
        done += count;
    }
    return true;
}

// Writes the bytes of `span` to `name` as they stand in the image; false after an error,
// which is reported.
bool writeDisk(output::Output& said, const char* path, const DiskSpan& span, const char* name) {
    // An image whose identity cannot be told could be the file of that name: nothing is
    // written over it then.
    d88::FileIdentity identity;
    if (const int error = image.fileIdentity(identity)) {
        output::reportReadError(kProgram, path, error);
        return false;
    }
    if (const int error = replacement.create(name, &identity, 1)) {
        output::reportNotWritten(kProgram, name, error, output::ImageNaming::kAnImage);
        return false;
    }
    const bool copied = copySpan(path, span, [](const unsigned char* bytes, int count,
                                                std::int64_t) {
        errno = 0;
        if (std::fwrite(bytes, 1, std::size_t(count), replacement.stream()) == std::size_t(count)) {
            return true;
        }
        replacement.noteError(errno != 0 ? errno : EIO);
        return false;
    });
    if (!copied) {
        replacement.abandon();
        return false;
    }
    if (const int error = replacement.commit()) {
        output::reportNotWritten(kProgram, name, error, output::ImageNaming::kAnImage,
                                 replacement.left());
        return false;
    }
    said.literal("wrote ");
    output::writeEscaped(said, name);
    said.put('\n');
    return true;
}

// Says what of the file lies in no disk written: stray bytes before a disk, bytes after the
// last, headers past the most disks a file is read for.
const char* bytesWord(std::int64_t count) { return count == 1 ? "byte" : "bytes"; }

// Says what of the file lies in no disk written: stray bytes before a disk, bytes after the
// last, headers past the most disks a file is read for.
void reportStray(const char* path, int k, const DiskSpan& span) {
    if (span.strayBefore <= 0) return;
    output::reportProblemf(kProgram, output::Failure::kStrayBytes, path,
                           "disk %d: %lld stray %s before it at file offset %lld; not written",
                           k, static_cast<long long>(span.strayBefore), bytesWord(span.strayBefore),
                           static_cast<long long>(span.start - span.strayBefore));
    somethingLeftOut = true;
}

void reportFileLeftOut(const char* path, std::int64_t lastEnd) {
    for (int i = 0; i < fileReport.problemCount; ++i) {
        if (std::holds_alternative<d88::problem::MoreDisks>(fileReport.problems[i].values)) {
            output::reportProblemf(kProgram, output::Failure::kTooManyDisks, path,
                                   "more than %d disks: only the first %d written", d88::kMaxDisks,
                                   d88::kMaxDisks);
            somethingLeftOut = true;
            return;
        }
    }
    const std::int64_t after = image.fileSize() - lastEnd;
    if (after <= 0) return;
    output::reportProblemf(kProgram, output::Failure::kTrailingBytes, path,
                           "%lld %s after the last disk at file offset %lld; not written",
                           static_cast<long long>(after), bytesWord(after),
                           static_cast<long long>(lastEnd));
    somethingLeftOut = true;
}

// Whether the image just opened, at `path`, is a D88 file of disks; false after saying why not.
bool holdsDisks(const char* path) {
    d88::analyzeFile(image, fileReport);
    if (fileReport.diskCount == 0) {
        output::reportProblem(kProgram, output::Failure::kNoDiskImage, path, "no disk image found");
        return false;
    }
    // The first disk decides whether the file is a D88 file at all.
    d88::DiskHeader header;
    if (!readHeader(path, 0, header)) return false;
    if (misalignedDisk(0) == nullptr &&
        (header.diskSize() < d88::kDiskHeaderSize ||
         d88::lookOfHeader(header, image.fileSize()) == d88::HeaderLook::kNotDiskHeader)) {
        output::reportProblem(kProgram, output::Failure::kNotD88, path,
                              "not a D88 image: its first header is no disk's");
        return false;
    }
    return true;
}

bool openWithDisks(const char* path) {
    return output::openImage(kProgram, image, path) && holdsDisks(path);
}

// Says which files of the names disks are written to, beyond those written, are still there:
// an earlier split of a file with more disks left them, and they hold none of this file's.
void reportStale(const char* path, int written) {
    for (int k = written; k < d88::kMaxDisks; ++k) {
        char name[d88::kMaxTemporaryPath];
        if (!diskFileName(path, k, name, int(sizeof name))) return;
        d88::FileIdentity identity;
        if (d88::entryIdentity(name, identity) != 0) continue;
        output::reportProblem(kProgram, output::Failure::kLeftFromEarlierSplit, name,
                              "left from an earlier split; not a disk of this file");
    }
}

int split(output::Output& said, const char* path) {
    if (!openWithDisks(path)) return 1;
    somethingLeftOut = false;
    bool allWritten = true;
    std::int64_t lastEnd = 0;
    for (int k = 0; k < fileReport.diskCount; ++k) {
        DiskSpan span;
        if (!spanOf(path, k, span)) {
            allWritten = false;
            continue;
        }
        lastEnd = span.start + span.size;
        reportStray(path, k, span);
        char name[d88::kMaxTemporaryPath];
        if (!diskFileName(path, k, name, int(sizeof name))) {
            output::reportProblemf(kProgram, output::Failure::kNameTooLong, path,
                                   "disk %d: the file name would be too long", k);
            allWritten = false;
            continue;
        }
        if (!writeDisk(said, path, span, name)) allWritten = false;
    }
    // After a disk that is no disk, where the next would start is not known.
    if (allWritten) reportFileLeftOut(path, lastEnd);
    reportStale(path, fileReport.diskCount);
    if (!allWritten) return 1;
    return somethingLeftOut ? 2 : 0;
}

}  // namespace

int writeOneDisk(d88::ByteSource& source, const char* name, int k, d88::ByteSink& sink) {
    bool written = image.open(source);
    if (!written) output::reportReadError(kProgram, name, image.openError());
    written = written && holdsDisks(name);
    if (written && (k < 0 || k >= fileReport.diskCount)) {
        output::reportProblemf(kProgram, output::Failure::kNoSuchDisk, name, "no disk %d", k);
        written = false;
    }
    DiskSpan span;
    written = written && spanOf(name, k, span) &&
              copySpan(name, span, [&sink](const unsigned char* bytes, int count,
                                           std::int64_t offset) {
                  sink.writeAt(offset, bytes, count);
                  return true;
              });
    image.close();
    if (!written) {
        sink.abandon();
        return 1;
    }
    if (const int error = sink.finish()) {
        output::reportNotWritten(kProgram, name, error, output::ImageNaming::kAnImage);
        return 1;
    }
    return 0;
}

bool diskFileName(const char* imagePath, int k, char* out, int room) {
    const char* base = d88::baseName(imagePath);
    // The last dot counts: game.v2.d88 with disk 1 becomes game.v2.1.d88, while .d88 is all stem
    // and gives .d88.0.d88 for disk 0.
    const char* dot = std::strrchr(base, '.');
    // A name that starts with its only dot, as a hidden file's does, has no extension.
    const int stemLength = dot != nullptr && dot != base ? int(dot - base) : int(std::strlen(base));
    const int written = std::snprintf(out, std::size_t(room), "%.*s.%d.d88", stemLength, base, k);
    // snprintf returns the length without the ending null, so a result equal to `room` was cut:
    // disk.0.d88 has 10 characters and needs room for 11.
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

}  // namespace split
