#include "driver/Varnop.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/PrintfLike.h"
#include "d88/D88Image.h"
#include "cut/CutAccount.h"
#include "cut/CutTable.h"
#include "d88/ReplaceFile.h"
#include "d88/RunReader.h"
#include "output/Messages.h"

namespace driver {

namespace {

constexpr char kUsageMessage[] = "Usage: varnop [d88file]\n";
// "ファイルをオープンできません." and a newline, in Shift_JIS.
constexpr char kOpenFailureMessage[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
static_assert(sizeof kOpenFailureMessage - 1 == 30, "the open-failure message is 30 bytes");

// The program's one image, which run() opens, its run reader, and the buffer that every row
// is cut into.
d88::D88Image programImage;
d88::RunReader programReader(programImage);
unsigned char cutBuffer[cut::kCutBufferSize];

// What the run of each row did.
cut::CutAccounts cutAccounts;

// Progress goes to standard output and problems to standard error; flushing first keeps the
// two in order when they end up in one place.
VARNOP_PRINTF_LIKE(1, 2) void printProblem(const char* format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

// Says one line of the row of the file `name`: progress on standard output, flushed at once
// (a log of a run that is cut off still shows how far it came), problems on standard error.
void sayLine(const char* name, const cut::RowLine& line) {
    switch (line.kind) {
        case cut::LineKind::kCutting:
            std::printf("cutting ... %s\n", name);
            std::fflush(stdout);
            return;
        case cut::LineKind::kCannotRead:
            printProblem("varnop: %s: cannot read the image: %s\n", name,
                         std::strerror(line.readError));
            return;
        case cut::LineKind::kMarked:
            printProblem("varnop: %s: track %d sector %d is marked in the image as %s\n", name,
                         line.sector->track, line.sector->id.r, line.mark->words);
            return;
        case cut::LineKind::kShort:
            printProblem("varnop: %s: only %d of %d bytes found in the image\n", name, line.held,
                         line.asked);
            return;
    }
}

// Writes the file of `entry` from what its run delivered into cutBuffer, as `cutAccount`
// tells, or hands it to `files` where they are given. False when the file was not written.
bool writeRow(const d88::D88Image& image, const cut::CutEntry& entry,
              const d88::RunAccount& cutAccount, CutFiles* files) {
    const char* name = entry.name;
    const int skip = entry.skip;
    const int length = entry.length;
    const int wanted = skip + length;
    const int got = cutAccount.held;
    int readError = cut::rowReadError(cutAccount);
    // Without knowing which file the image is, no output name can be told from it, and the
    // image could be replaced by its own cut.
    d88::FileIdentity imageFile;
    if (readError == 0 && files == nullptr) readError = image.fileIdentity(imageFile);

    cut::forEachRowLine(entry, cutAccount, readError, [name](const cut::RowLine& line) {
        sayLine(name, line);
    });
    // What did arrive says nothing of the image: neither warnings nor a file from it.
    if (readError != 0) return false;
    // What the run did not deliver is zeros, never bytes of an earlier file.
    if (got < wanted) std::memset(cutBuffer + got, 0, size_t(wanted - got));
    if (files != nullptr) {
        files->file(name, cutBuffer + skip, length);
        return true;
    }
    static d88::LeftTemporary left;
    const int error = d88::replaceFile(name, cutBuffer + skip, size_t(length), &imageFile, left);
    if (error != 0) {
        output::reportNotWritten("varnop", name, error, output::ImageNaming::kTheImage, left);
        return false;
    }
    return true;
}

}  // namespace

bool cutFile(d88::RunReader& reader, const char* name, int track, int sectorIndex, int skip,
             int length) {
    const cut::CutEntry entry = {name, track, sectorIndex, skip, length};
    d88::RunAccount& account = cutAccounts.rows[0];
    cut::readRow(reader, entry, cutBuffer, account);
    return writeRow(reader.image(), entry, account, nullptr);
}

int run(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kUsageMessage, stderr);
        return 1;
    }
    return cutDisk(argv[1], 0);
}

namespace {

// Cuts every row of the cut table from disk `disk` of programImage, just opened, and closes
// it; the exit status.
int cutOpened(int disk, CutFiles* files) {
    // When there is no such disk, the rows still run and find nothing; when its header could
    // not be read, the read error stays with the image and every row reports it.
    programImage.selectDisk(disk);
    // The rows' reads share one pass over the file, whatever the track table points at.
    bool allWritten = true;
    cut::readCut(programReader, cutBuffer, cutAccounts.rows, [&allWritten, files](int i) {
        if (!writeRow(programImage, cut::cutTable[i], cutAccounts.rows[i], files)) {
            allWritten = false;
        }
    });
    programImage.close();
    return allWritten ? 0 : 1;
}

}  // namespace

int cutDisk(const char* path, int disk) {
    if (!programImage.open(path)) {
        std::fputs(kOpenFailureMessage, stderr);
        return 1;
    }
    return cutOpened(disk, nullptr);
}

int cutDisk(d88::ByteSource& source, int disk, CutFiles& files) {
    if (!programImage.open(source)) {
        std::fputs(kOpenFailureMessage, stderr);
        return 1;
    }
    return cutOpened(disk, &files);
}

}  // namespace driver
