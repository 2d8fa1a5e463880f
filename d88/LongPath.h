// Windows: opening a file whose path is longer than the system's limit of 260 characters.
// The programs' manifest declares them long-path aware, but Windows honours that only where
// the system's own setting allows long paths; a path in the \\?\ form opens anyway.
#pragma once

namespace d88 {

// The form of `path` (UTF-16) to open: `path` itself when its full form is shorter than the
// limit, or already has a \\?\ or \\.\ prefix, or its full form cannot be had or does not fit
// `room` units of `out`; else the full path (folders and "." and ".." resolved, '/' as '\')
// behind the \\?\ prefix, written to `out`, \\?\UNC\ for a path on a share.
const wchar_t* extendedLengthPath(const wchar_t* path, wchar_t* out, unsigned long room);

}  // namespace d88
