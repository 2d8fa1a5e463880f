#include "driver/OutputFile.h"

#include <cerrno>
#include <cstdio>

namespace varnop {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Creates the first free temporary name beside `name`; on success `path` holds it. A taken
// one (a temporary left by a killed run, or being written by another run in the same folder)
// is passed over and never touched.
std::FILE* createFreeTemporary(const char* name, char (&path)[kMaxTemporaryPath], int& error) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        if (!temporaryName(path, name, attempt)) {
            error = ENAMETOOLONG;
            return nullptr;
        }
        std::FILE* file = createTemporary(path, error);
        if (file != nullptr || error != EEXIST) return file;
    }
    error = kNoFreeTemporaryName;
    return nullptr;
}

}  // namespace

bool temporaryName(char (&path)[kMaxTemporaryPath], const char* name, int attempt) {
    const int written = std::snprintf(path, sizeof path, ".%s.%d.tmp", name, attempt);
    return written >= 0 && written < int(sizeof path);
}

int replaceFile(const char* name, const unsigned char* data, std::size_t length,
                const d88::FileIdentity& image) {
    // Renamed over, the image would be gone; this comes before anything else looks at it.
    // A symbolic link is not followed: replacing it leaves the image it may point at alone.
    d88::FileIdentity existing;
    const int lookError = d88::entryIdentity(name, existing);
    if (lookError == 0 && d88::isSameFile(existing, image)) return kIsTheImage;
    if (lookError != 0 && lookError != ENOENT) return lookError;
    if (const int refused = replaceRefusal(name)) return refused;

    char temporary[kMaxTemporaryPath];
    int error = 0;
    std::FILE* file = createFreeTemporary(name, temporary, error);
    if (file == nullptr) return error;

    error = 0;
    errno = 0;
    if (std::fwrite(data, 1, length, file) != length) error = errnoOr(EIO);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errnoOr(EIO);
    if (error == 0) error = commitTemporary(temporary, name);
    if (error != 0) discardTemporary(temporary);
    return error;
}

}  // namespace varnop
