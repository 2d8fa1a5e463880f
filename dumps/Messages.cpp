/*
 * Writes each error line to standard error in pieces: a shared start prints the program and the
 * path, then the reason and the newline follow. The functions that open an image or explain a
 * failed read or write only choose the reason from the error value, and the two reporters print
 * it. Nothing is kept between calls, so a caller passes program and path each time.
 */
#include "dumps/Messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d88/D88Writer.h"
#include "d88/ReplaceFile.h"

namespace dumps {

namespace {

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void startProblem(const char* program, const char* path) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", program);
    for (const char* p = path; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up pass through as they are, so a UTF-8 name stays readable, while a
        // newline in a name comes out as \x0A.
        if (isControlByte(byte)) {
            std::fprintf(stderr, "\\x%02X", byte);
        } else {
            std::putc(byte, stderr);
        }
    }
    std::fputs(": ", stderr);
}

}  // namespace

void reportProblem(const char* program, const char* path, const char* reason) {
    startProblem(program, path);
    std::fprintf(stderr, "%s\n", reason);
}

void reportProblemf(const char* program, const char* path, const char* format, ...) {
    startProblem(program, path);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void reportReadError(const char* program, const char* path, int error) {
    reportProblemf(program, path, "read error: %s", std::strerror(error));
}

bool openImage(const char* program, d88::D88Image& image, const char* path) {
    if (image.open(path)) return true;
    // The read error is asked for first: when it is set, the cause was a failed read, whatever
    // openError() holds.
    if (image.readError() != 0) {
        reportReadError(program, path, image.readError());
    } else if (image.openError() == d88::kNotRegularFile) {
        reportProblem(program, path, "not a regular file");
    } else {
        // With no error value at all, strerror(0) would describe a success, so EIO stands in.
        reportProblem(program, path,
                      std::strerror(image.openError() != 0 ? image.openError() : EIO));
    }
    return false;
}

void reportNotWritten(const char* program, const char* path, int error,
                      const d88::LeftTemporary& left) {
    // The cases with words of their own come first; strerror gets only a value that none of them
    // claims.
    if (error == d88::kIsTheImage) {
        reportProblem(program, path, "is an image being read; not replaced");
    } else if (error == EISDIR) {
        reportProblem(program, path, "is a folder; not replaced");
    } else if (error == d88::kNotRegularOutput) {
        reportProblem(program, path, "is not a regular file; not replaced");
    } else if (error == d88::kNoFreeTemporaryName) {
        char first[d88::kMaxTemporaryPath];
        char last[d88::kMaxTemporaryPath];
        // Tries are numbered from 0, so the last one is kTemporaryNameTries - 1; the message gives
        // both ends of the range.
        d88::temporaryName(first, path, 0);
        d88::temporaryName(last, path, d88::kTemporaryNameTries - 1);
        reportProblemf(program, path, "no free temporary name (%s to %s are taken)",
                       d88::baseName(first), d88::baseName(last));
    } else if (error == d88::kNotWritable) {
        reportProblem(program, path, "too large for a D88 image (a disk of 2 GiB or more)");
    } else if (left.error != 0) {
        // Both failures: the second leaves a file behind that the user may want to remove.
        reportProblemf(program, path, "%s; the temporary %s could not be removed: %s",
                       std::strerror(error), d88::baseName(left.path), std::strerror(left.error));
    } else {
        reportProblem(program, path, std::strerror(error));
    }
}

bool finishStandardOutput(const char* program, d88info::Output& output) {
    output.flush();
    int error = output.writeError();
    // Cleared so that a value from an earlier call is not reported as the cause; if fflush fails
    // and leaves errno at 0, EIO is used. An error already noted by `output` is kept and fflush is
    // skipped.
    errno = 0;
    if (error == 0 && std::fflush(stdout) != 0) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    return false;
}

}  // namespace dumps
