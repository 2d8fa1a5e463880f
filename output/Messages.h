// What every program says about the files it reads and writes: "PROGRAM: NAME: reason" on
// standard error, with the system's reason where there is one.
#pragma once

#include "cli/PrintfLike.h"
#include "d88/D88Image.h"
#include "d88/ReplaceFile.h"
#include "output/Output.h"

namespace output {

// "PROGRAM: NAME: REASON" and a newline on standard error; control bytes of the name shown as
// \xNN (put::escapedByte). Standard output is flushed first, so that the two keep their order
// where they meet.
void reportProblem(const char* program, const char* name, const char* reason);
// The same with the reason made from a printf format.
VARNOP_PRINTF_LIKE(3, 4)
void reportProblemf(const char* program, const char* name, const char* format, ...);
// "PROGRAM: NAME: REASON: TEXT", TEXT from outside and escaped as the name is.
void reportProblemQuoting(const char* program, const char* name, const char* reason,
                          const char* text);

// Says why the image at `path` could not be read: "read error: ..." with the system's reason.
void reportReadError(const char* program, const char* path, int error);

// Opens the image at `path` for `program`; on failure says why ("not a regular file", "read
// error: ...", the system's reason) and returns false.
bool openImage(const char* program, d88::D88Image& image, const char* path);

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
