#include "output/Messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d88/D88Writer.h"
#include "d88/ReplaceFile.h"

namespace output {

namespace {

void printEscaped(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        char escaped[put::kMaxEscapedByte];
        const char* end = put::escapedByte(escaped, static_cast<unsigned char>(*p));
        std::fwrite(escaped, 1, std::size_t(end - escaped), stderr);
    }
}

void startProblem(const char* program, const char* name) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", program);
    printEscaped(name);
    std::fputs(": ", stderr);
}

}  // namespace

void reportProblem(const char* program, const char* name, const char* reason) {
    startProblem(program, name);
    std::fprintf(stderr, "%s\n", reason);
}

void reportProblemf(const char* program, const char* name, const char* format, ...) {
    startProblem(program, name);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void reportProblemQuoting(const char* program, const char* name, const char* reason,
                          const char* text) {
    startProblem(program, name);
    std::fprintf(stderr, "%s: ", reason);
    printEscaped(text);
    std::fputc('\n', stderr);
}

void reportReadError(const char* program, const char* path, int error) {
    reportProblemf(program, path, "read error: %s", std::strerror(error));
}

bool openImage(const char* program, d88::D88Image& image, const char* path) {
    if (image.open(path)) return true;
    if (image.readError() != 0) {
        reportReadError(program, path, image.readError());
    } else if (image.openError() == d88::kNotRegularFile) {
        reportProblem(program, path, "not a regular file");
    } else {
        reportProblem(program, path,
                      std::strerror(image.openError() != 0 ? image.openError() : EIO));
    }
    return false;
}

void reportNotWritten(const char* program, const char* path, int error, ImageNaming naming,
                      const d88::LeftTemporary& left) {
    if (error == d88::kIsTheImage) {
        reportProblem(program, path,
                      naming == ImageNaming::kTheImage ? "is the image being read; not replaced"
                                                       : "is an image being read; not replaced");
    } else if (error == EISDIR) {
        reportProblem(program, path, "is a folder; not replaced");
    } else if (error == d88::kNotRegularOutput) {
        reportProblem(program, path, "is not a regular file; not replaced");
    } else if (error == d88::kNoFreeTemporaryName) {
        char first[d88::kMaxTemporaryPath];
        char last[d88::kMaxTemporaryPath];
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

bool finishStandardOutput(const char* program, Output& out) {
    out.flush();
    int error = out.writeError();
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    return false;
}

}  // namespace output
