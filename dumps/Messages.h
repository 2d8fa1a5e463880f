// What d88diff, d88merge and d88split share: their messages about the files they read and
// write, and opening an image with them.
#pragma once

#include "cli/PrintfLike.h"
#include "d88/D88Image.h"
#include "d88/ReplaceFile.h"
#include "inspect/Output.h"

namespace dumps {

// "PROGRAM: PATH: REASON" and a newline on standard error; control bytes of the path shown as
// \xNN, so that a path can neither forge a line nor drive the terminal. Standard output is
// flushed first, so that the two keep their order where they meet.
void reportProblem(const char* program, const char* path, const char* reason);
// The same with the reason made from a printf format.
VARNOP_PRINTF_LIKE(3, 4)
void reportProblemf(const char* program, const char* path, const char* format, ...);

// Opens the image at `path` for `program`; on failure says why ("not a regular file", "read
// error: ...", the system's reason) and returns false.
bool openImage(const char* program, d88::D88Image& image, const char* path);

// Says why the image at `path` could not be read: "read error: ..." with the system's reason.
void reportReadError(const char* program, const char* path, int error);

// Says why a file could not be written in place of `path`, from the result of the writer
// (d88/D88Writer.h) or of a ReplacementFile, and the temporary its failure left behind.
void reportNotWritten(const char* program, const char* path, int error,
                      const d88::LeftTemporary& left = d88::LeftTemporary{});

// Hands what `output` holds to standard output; false, with "PROGRAM: write error: REASON" on
// standard error, when some of it could not be written.
bool finishStandardOutput(const char* program, d88info::Output& output);

}  // namespace dumps
