/*
 * Converts the UTF-8 path to UTF-16, gives it its extended-length form, creates the folder and
 * turns Windows error codes into errno values.
 */
#include "get/Folder.h"

#include <windows.h>

#include <cerrno>

#include "d88/LongPath.h"

namespace d88get {

namespace {

// Both buffers are shared by all calls, so makeFolder must not run on two threads at once.
constexpr int kMaxWidePath = 32768;
wchar_t wide[kMaxWidePath];
wchar_t extended[kMaxWidePath];

}  // namespace

int makeFolder(const char* path) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) == 0) {
        // A path too long for the buffer gives ENAMETOOLONG; other failures, such as invalid
        // UTF-8, give EILSEQ.
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    }
    const wchar_t* name = d88::extendedLengthPath(wide, extended, kMaxWidePath);
    if (CreateDirectoryW(name, nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return 0;
        }
        return EEXIST;
    }
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return ENOENT;
    if (error == ERROR_ACCESS_DENIED) return EACCES;
    return EIO;
}

}  // namespace d88get
