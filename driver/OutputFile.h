// Writing an output file so that a reader of it never sees half of one.
#pragma once

#include <cstddef>

#include "d88/ImageFile.h"
#include "driver/TemporaryFile.h"

namespace varnop {

// replaceFile's failures that are not errno values.
constexpr int kIsTheImage = -1;            // the name is the image being read
constexpr int kNoFreeTemporaryName = -2;   // all kTemporaryNameTries temporary names are taken

// Names ".NAME.0.tmp" to ".NAME.99.tmp" are tried in turn for the temporary beside NAME.
constexpr int kTemporaryNameTries = 100;

// Writes the temporary name beside `name` of try `attempt` into `path`; false when it does not
// fit.
bool temporaryName(char (&path)[kMaxTemporaryPath], const char* name, int attempt);

// Writes `length` bytes of `data` to a new temporary file beside `name` and renames it over
// `name` once it is complete and closed, so an existing file of that name is replaced only by
// a whole new one. Returns 0, or why it did not: kIsTheImage when `name` is the file `image`
// (d88::isSameFile), kNoFreeTemporaryName, or the errno value of the failure (EACCES for a
// file the user may not write, as a plain create would refuse it; that of a look at `name`
// that failed, since what cannot be looked at may be the image). A failure leaves any
// earlier file of that name untouched and no temporary file behind.
//
// What stands at `name` is replaced, not written into: a symbolic link is replaced by the file
// (its target untouched), a hard link is broken (its other names keep the old bytes). The new
// file has the permissions of a plain create under the umask; none of the old file's, such as
// a set-user-ID bit, carry over.
int replaceFile(const char* name, const unsigned char* data, std::size_t length,
                const d88::FileIdentity& image);

}  // namespace varnop
