// What every program says about the files it reads and writes: "PROGRAM: NAME: reason" on
// standard error, with the system's reason where there is one.
#pragma once

#include "cli/PrintfLike.h"
#include "d88/D88Image.h"
#include "d88/ReplaceFile.h"
#include "formats/AnyImage.h"
#include "output/Output.h"

namespace output {

// What went wrong, by a stable code for callers that tell failures apart (the browser page):
// each message a program says about a file carries one.
enum class Failure {
    kCannotOpen,            // the system's reason
    kNotRegularFile,
    kReadError,
    kNoDiskImage,
    kHeaderUnreadable,      // a disk's header, read whole by the scan, no longer is
    kFileShrank,
    kNotD88,
    kNotADisk,              // a disk's size is below its header's
    kStrayBytes,
    kTooManyDisks,
    kTrailingBytes,
    kLeftFromEarlierSplit,
    kNameTooLong,
    kNoSuchDisk,
    kTooManyRecords,
    kMergedTrackTooLarge,
    kNotSameDisk,
    kGivenTwice,            // an input named again, by any name
    kNotATake,              // a --take that does not read as one
    kTakeNotMet,            // a --take whose sector or copy the merge does not hold
    kNothingToSearchFor,
    kPatternTooLong,
    kNotHex,
    kImageBeingRead,
    kFolderNotReplaced,
    kNotRegularNotReplaced,
    kNoFreeTemporaryName,
    kTooLargeForD88,
    kTemporaryLeft,
    kNotWritten,            // the system's reason
    kUnknownOption,
    kBadOptionValue,        // an option's value missing or not one it takes
    kNoFileSystem,          // no file system recognised on the disk
    kFileSystemDoesNotFit,  // the file system asked for is laid over no geometry of the disk's
    kNoSuchFile,            // a file named on the command line is not on the disk
    kFolderNotMade,         // the system's reason
    kFileDamaged,           // a file written with bytes spoiled or missing: a warning
    kUnknownFormat,         // an image format is not told by the name
    kNotReadableImage,      // an image of another format does not decode
    kWouldLoseData,         // a conversion refused for the sector data it would lose
    kDoesNotFitFormat,      // a disk cannot be laid out in the format asked for
    kConvertedImage,        // a note: an image of another format is read as D88 converted
};
// Every failure, in the order above.
constexpr Failure kEveryFailure[] = {
    Failure::kCannotOpen, Failure::kNotRegularFile, Failure::kReadError, Failure::kNoDiskImage,
    Failure::kHeaderUnreadable, Failure::kFileShrank, Failure::kNotD88, Failure::kNotADisk,
    Failure::kStrayBytes, Failure::kTooManyDisks, Failure::kTrailingBytes,
    Failure::kLeftFromEarlierSplit, Failure::kNameTooLong, Failure::kNoSuchDisk,
    Failure::kTooManyRecords, Failure::kMergedTrackTooLarge, Failure::kNotSameDisk, Failure::kGivenTwice, Failure::kNotATake, Failure::kTakeNotMet,
    Failure::kNothingToSearchFor, Failure::kPatternTooLong, Failure::kNotHex,
    Failure::kImageBeingRead, Failure::kFolderNotReplaced, Failure::kNotRegularNotReplaced,
    Failure::kNoFreeTemporaryName, Failure::kTooLargeForD88, Failure::kTemporaryLeft,
    Failure::kNotWritten, Failure::kUnknownOption, Failure::kBadOptionValue,
    Failure::kNoFileSystem, Failure::kFileSystemDoesNotFit, Failure::kNoSuchFile,
    Failure::kFolderNotMade, Failure::kFileDamaged, Failure::kUnknownFormat,
    Failure::kNotReadableImage, Failure::kWouldLoseData, Failure::kDoesNotFitFormat,
    Failure::kConvertedImage,
};
// The failure's stable name, such as "read-error".
const char* failureCode(Failure failure);

// Where the messages go instead of standard error: each as its failure, the name it is about
// and its words (the reason, without the program's and the name's prefix).
// The values a failure's words hold, for a reporter that words it itself: another file the
// words name, and the numbers in the order the words give them.
struct FailureValues {
    const char* other = nullptr;
    static constexpr int kMaxNumbers = 4;
    long long numbers[kMaxNumbers] = {};
    int count = 0;
};

class Reporter {
public:
    virtual void report(Failure failure, const char* name, const char* words,
                        const FailureValues& values) = 0;

protected:
    ~Reporter() = default;
};
// Sends every message from now on to `reporter`; null: to standard error, as programs say
// them.
void sendMessagesTo(Reporter* reporter);

// "PROGRAM: NAME: REASON" and a newline on standard error; control bytes of the name shown as
// \xNN (put::escapedByte). Standard output is flushed first, so that the two keep their order
// where they meet.
void reportProblem(const char* program, Failure failure, const char* name, const char* reason);
// The same with the reason made from a printf format.
VARNOP_PRINTF_LIKE(4, 5)
void reportProblemf(const char* program, Failure failure, const char* name, const char* format,
                    ...);
// The same, with the values the reason holds handed to a reporter.
VARNOP_PRINTF_LIKE(5, 6)
void reportProblemWith(const char* program, Failure failure, const char* name,
                       const FailureValues& values, const char* format, ...);
// "PROGRAM: NAME: REASON: TEXT", TEXT from outside and escaped as the name is.
void reportProblemQuoting(const char* program, Failure failure, const char* name,
                          const char* reason, const char* text);

// Says that the header of disk `disk` of the image at `path`, which the scan read whole, no
// longer is: "disk K: header no longer readable", the disk's number its value.
void reportHeaderUnreadable(const char* program, const char* path, int disk);

// Says why the image at `path` could not be read: "read error: ..." with the system's reason.
void reportReadError(const char* program, const char* path, int error);

// Opens the image at `path` for `program`; on failure says why ("not a regular file", "read
// error: ...", the system's reason) and returns false.
bool openImage(const char* program, d88::D88Image& image, const char* path);
// The same for an image of any format the converter reads (formats/AnyImage.h), through
// `any`, which holds what it decoded until closed: also "not a readable FORMAT image: ...".
// An image of another format than D88 is said, on standard error, to be read converted, so
// that the offsets reported are known to be the converted image's; unless `quiet`.
bool openAnyImage(const char* program, formats::AnyImage& any, d88::D88Image& image,
                  const char* path, const formats::Geometry* geometry = nullptr,
                  bool quiet = false);

// How a refusal to write over an image names it: varnop's "is the image being read", the
// programs for dumps' "is an image being read".
enum class ImageNaming { kTheImage, kAnImage };

// Says why a file could not be written in place of `path`, from the result of the writer
// (d88/D88Writer.h) or of a ReplacementFile (d88/ReplaceFile.h), and the temporary its failure
// left behind.
void reportNotWritten(const char* program, const char* path, int error, ImageNaming naming,
                      const d88::LeftTemporary& left = d88::LeftTemporary{});

// Hands what `out` holds to standard output and closes it, the last a program writes there;
// false, with "PROGRAM: write error: REASON" on standard error, when some of it did not arrive.
bool finishStandardOutput(const char* program, Output& out);

}  // namespace output
