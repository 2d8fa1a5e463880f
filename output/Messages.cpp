/*
 * Words a failure and sends it either to standard error or to a registered reporter. The
 * reportProblem functions format the reason into one shared buffer, and say() then picks the
 * destination, so a message must be finished before the next one starts. The functions for opening
 * and writing turn error values into a Failure and a reason, testing the program's own markers
 * before handing anything to strerror. finishStandardOutput stands apart: it closes standard
 * output and writes its complaint directly to standard error.
 */
#include "output/Messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d88/D88Writer.h"
#include "d88/ReplaceFile.h"

namespace output {

namespace {

// Borrowed, not owned: the object must stay alive until another sendMessagesTo call replaces it.
// Null means standard error.
Reporter* reporter = nullptr;

// The words of the message being said. A message names at most a few paths.
char words[4 * d88::kMaxTemporaryPath + 256];

// `text` escaped (put::escapedByte) into `buffer` (`size` bytes) from `at` on, as much as fits
// with its ending zero.
template <std::size_t Size>
void escapeInto(char (&buffer)[Size], std::size_t at, const char* text) {
    // Stops while the longest escape and the ending zero still fit, so an escape is never cut in
    // half. `at` must be below Size on entry, since the zero is written there even when the loop
    // does not run.
    for (const char* p = text; *p != '\0' && at + put::kMaxEscapedByte < Size; ++p) {
        at = std::size_t(put::escapedByte(buffer + at, static_cast<unsigned char>(*p)) - buffer);
    }
    buffer[at] = '\0';
}

// Expects the reason in `words` already. A reporter gets the name as it came, unescaped, and gets
// `values`; the line on standard error has the name escaped and leaves the values out.
void say(const char* program, Failure failure, const char* name,
         const FailureValues& values = FailureValues{}) {
    if (reporter != nullptr) {
        reporter->report(failure, name, words, values);
        return;
    }
    std::fflush(stdout);
    // Static, as `words` is, so two threads must not report at the same time.
    static char escapedName[sizeof words];
    escapeInto(escapedName, 0, name);
    std::fprintf(stderr, "%s: %s: %s\n", program, escapedName, words);
}

}  // namespace

// With no default case, a compiler that checks switches over enums can point out a new Failure
// that has no name here. A value outside the enum gives an empty string, not null.
const char* failureCode(Failure failure) {
    switch (failure) {
        case Failure::kCannotOpen: return "cannot-open";
        case Failure::kNotRegularFile: return "not-regular-file";
        case Failure::kReadError: return "read-error";
        case Failure::kNoDiskImage: return "no-disk-image";
        case Failure::kHeaderUnreadable: return "header-unreadable";
        case Failure::kFileShrank: return "file-shrank";
        case Failure::kNotD88: return "not-d88";
        case Failure::kNotADisk: return "not-a-disk";
        case Failure::kStrayBytes: return "stray-bytes";
        case Failure::kTooManyDisks: return "too-many-disks";
        case Failure::kTrailingBytes: return "trailing-bytes";
        case Failure::kLeftFromEarlierSplit: return "left-from-earlier-split";
        case Failure::kNameTooLong: return "name-too-long";
        case Failure::kNoSuchDisk: return "no-such-disk";
        case Failure::kTooManyRecords: return "too-many-records";
        case Failure::kMergedTrackTooLarge: return "merged-track-too-large";
        case Failure::kNotSameDisk: return "not-same-disk";
        case Failure::kGivenTwice: return "given-twice";
        case Failure::kNotATake: return "not-a-take";
        case Failure::kTakeNotMet: return "take-not-met";
        case Failure::kNothingToSearchFor: return "nothing-to-search-for";
        case Failure::kPatternTooLong: return "pattern-too-long";
        case Failure::kNotHex: return "not-hex";
        case Failure::kImageBeingRead: return "image-being-read";
        case Failure::kFolderNotReplaced: return "folder-not-replaced";
        case Failure::kNotRegularNotReplaced: return "not-regular-not-replaced";
        case Failure::kNoFreeTemporaryName: return "no-free-temporary-name";
        case Failure::kTooLargeForD88: return "too-large-for-d88";
        case Failure::kTemporaryLeft: return "temporary-left";
        case Failure::kNotWritten: return "not-written";
        case Failure::kUnknownOption: return "unknown-option";
        case Failure::kBadOptionValue: return "bad-option-value";
        case Failure::kNoFileSystem: return "no-file-system";
        case Failure::kFileSystemDoesNotFit: return "file-system-does-not-fit";
        case Failure::kNoSuchFile: return "no-such-file";
        case Failure::kFolderNotMade: return "folder-not-made";
        case Failure::kFileDamaged: return "file-damaged";
        case Failure::kUnknownFormat: return "unknown-format";
        case Failure::kNotReadableImage: return "not-readable-image";
        case Failure::kWouldLoseData: return "would-lose-data";
        case Failure::kDoesNotFitFormat: return "does-not-fit-format";
        case Failure::kConvertedImage: return "converted-image";
    }
    return "";
}

void sendMessagesTo(Reporter* to) { reporter = to; }

void reportProblem(const char* program, Failure failure, const char* name, const char* reason) {
    // Copied through "%s", so a percent sign in the reason stays plain text; a reason too long for
    // the buffer is cut.
    std::snprintf(words, sizeof words, "%s", reason);
    say(program, failure, name);
}

void reportProblemf(const char* program, Failure failure, const char* name, const char* format,
                    ...) {
    va_list arguments;
    va_start(arguments, format);
    // The arguments must not point into `words`, which is being overwritten as they are read.
    std::vsnprintf(words, sizeof words, format, arguments);
    va_end(arguments);
    say(program, failure, name);
}

// The values reach only a reporter, while the words come from the format alone, so the caller has
// to give both the same numbers in the same order.
void reportProblemWith(const char* program, Failure failure, const char* name,
                       const FailureValues& values, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(words, sizeof words, format, arguments);
    va_end(arguments);
    say(program, failure, name, values);
}

void reportProblemQuoting(const char* program, Failure failure, const char* name,
                          const char* reason, const char* text) {
    const int length = std::snprintf(words, sizeof words, "%s: ", reason);
    // snprintf returns the length the whole text would need, so it serves as a start only when it
    // lies inside the buffer. The reason "bad value" gives 11 with its colon and space, and the
    // text begins at index 11, over the ending zero. A length that does not fit starts the text at
    // 0 instead.
    escapeInto(words, length > 0 && std::size_t(length) < sizeof words ? std::size_t(length) : 0,
               text);
    say(program, failure, name);
}

void reportHeaderUnreadable(const char* program, const char* path, int disk) {
    FailureValues values;
    // Leaves the disk's number in numbers[0] and count at 1, matching the single number in the
    // format.
    values.numbers[values.count++] = disk;
    reportProblemWith(program, Failure::kHeaderUnreadable, path, values,
                      "disk %d: header no longer readable", disk);
}

void reportReadError(const char* program, const char* path, int error) {
    reportProblemf(program, Failure::kReadError, path, "read error: %s", std::strerror(error));
}

bool openImage(const char* program, d88::D88Image& image, const char* path) {
    if (image.open(path)) return true;
    // A read error is looked for first. kNotRegularFile is a marker with wording of its own, so it
    // is tested before strerror is used; an open that failed without an error value is worded as
    // EIO, since strerror(0) would describe no error.
    if (image.readError() != 0) {
        reportReadError(program, path, image.readError());
    } else if (image.openError() == d88::kNotRegularFile) {
        reportProblem(program, Failure::kNotRegularFile, path, "not a regular file");
    } else {
        reportProblem(program, Failure::kCannotOpen, path,
                      std::strerror(image.openError() != 0 ? image.openError() : EIO));
    }
    return false;
}

bool openAnyImage(const char* program, formats::AnyImage& any, d88::D88Image& image,
                  const char* path, const formats::Geometry* geometry, bool quiet) {
    if (any.open(path, image, geometry)) {
        // Only a note: the image is open and the result is true whether or not it is said.
        if (any.format() != formats::Format::kD88 && !quiet) {
            reportProblemf(program, Failure::kConvertedImage, path,
                           "read as %s converted to D88: offsets are the converted image's",
                           formats::formatName(any.format()));
        }
        return true;
    }
    // The order decides which cause is named: opening, then reading, as told by `any`, by the load
    // result and by the D88 image in turn. Only when none of them holds an error is the failure
    // put down to the content and described by format.
    const formats::LoadResult& result = any.loadResult();
    if (any.openError() == d88::kNotRegularFile) {
        reportProblem(program, Failure::kNotRegularFile, path, "not a regular file");
    } else if (any.openError() != 0) {
        reportProblem(program, Failure::kCannotOpen, path, std::strerror(any.openError()));
    } else if (any.readError() != 0) {
        reportReadError(program, path, any.readError());
    } else if (result.error == formats::LoadError::kReadError) {
        reportReadError(program, path, result.readError);
    } else if (image.readError() != 0) {
        reportReadError(program, path, image.readError());
    } else {
        // A local buffer is enough, because reportProblem copies the reason into `words` before
        // this one goes out of scope.
        char reason[256];
        formats::describeLoadFailure(any.format(), result, reason, int(sizeof reason));
        reportProblem(program, Failure::kNotReadableImage, path, reason);
    }
    return false;
}

// The cases run from the most specific to the general, and the first match is the only one
// reported. `left` is consulted only once no earlier case has matched.
void reportNotWritten(const char* program, const char* path, int error, ImageNaming naming,
                      const d88::LeftTemporary& left) {
    if (error == d88::kIsTheImage) {
        reportProblem(program, Failure::kImageBeingRead, path,
                      naming == ImageNaming::kTheImage ? "is the image being read; not replaced"
                                                       : "is an image being read; not replaced");
    } else if (error == EISDIR) {
        reportProblem(program, Failure::kFolderNotReplaced, path, "is a folder; not replaced");
    } else if (error == d88::kNotRegularOutput) {
        reportProblem(program, Failure::kNotRegularNotReplaced, path,
                      "is not a regular file; not replaced");
    } else if (error == d88::kNoFreeTemporaryName) {
        char first[d88::kMaxTemporaryPath];
        char last[d88::kMaxTemporaryPath];
        // Tries are numbered from 0, so the last name tried has the number kTemporaryNameTries -
        // 1; the message gives both ends of the range.
        d88::temporaryName(first, path, 0);
        d88::temporaryName(last, path, d88::kTemporaryNameTries - 1);
        reportProblemf(program, Failure::kNoFreeTemporaryName, path,
                       "no free temporary name (%s to %s are taken)",
                       d88::baseName(first), d88::baseName(last));
    } else if (error == d88::kNotWritable) {
        reportProblem(program, Failure::kTooLargeForD88, path,
                      "too large for a D88 image (a disk of 2 GiB or more)");
    } else if (left.error != 0) {
        // Both failures: the second leaves a file behind that the user may want to remove.
        reportProblemf(program, Failure::kTemporaryLeft, path,
                       "%s; the temporary %s could not be removed: %s",
                       std::strerror(error), d88::baseName(left.path), std::strerror(left.error));
    } else {
        reportProblem(program, Failure::kNotWritten, path, std::strerror(error));
    }
}

bool finishStandardOutput(const char* program, Output& out) {
    // The Output is emptied before the close, since its bytes could not arrive afterwards. fclose
    // can itself fail while writing what stdio still buffers, so its result counts too, but an
    // earlier write error takes precedence as the reason.
    out.flush();
    int error = out.writeError();
    // Cleared so that a value left by an earlier call is not taken for the reason the close
    // failed.
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    return false;
}

}  // namespace output
