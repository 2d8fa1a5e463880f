// Writing an output file so that a reader of it never sees half of one.
#pragma once

#include <cstddef>

namespace varnop {

// Writes `length` bytes of `data` to a new temporary file beside `name` and renames it over
// `name` once it is complete and closed, so an existing file of that name is replaced only by
// a whole new one. Returns 0, or the errno of the failure; a failure leaves any earlier file
// of that name untouched and no temporary file behind. New files get the permissions of a
// plain create under the umask.
int replaceFile(const char* name, const unsigned char* data, std::size_t length);

}  // namespace varnop
