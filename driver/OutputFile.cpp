#include "driver/OutputFile.h"

#include <cerrno>
#include <cstdio>

namespace varnop {

namespace {

// Attempts at a fresh temporary name before giving up; a stale one is never reused, since
// exclusive creation refuses to open a name that is already there.
constexpr int kTemporaryNameTries = 100;

// Creates a temporary file ".NAME.N.tmp" exclusively; on success `path` holds its name.
std::FILE* createTemporary(const char* name, char* path, std::size_t pathSize, int& error) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const int written = std::snprintf(path, pathSize, ".%s.%d.tmp", name, attempt);
        if (written < 0 || std::size_t(written) >= pathSize) {
            error = ENAMETOOLONG;
            return nullptr;
        }
        errno = 0;
        std::FILE* file = std::fopen(path, "wbx");
        if (file != nullptr) return file;
        error = errno != 0 ? errno : EIO;
        if (error != EEXIST) return nullptr;
    }
    return nullptr;
}

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int replaceFile(const char* name, const unsigned char* data, std::size_t length) {
    char temporary[256];
    int error = 0;
    std::FILE* file = createTemporary(name, temporary, sizeof temporary, error);
    if (file == nullptr) return error;

    errno = 0;
    if (std::fwrite(data, 1, length, file) != length) error = errnoOr(EIO);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errnoOr(EIO);
    errno = 0;
    if (error == 0 && std::rename(temporary, name) != 0) error = errnoOr(EIO);
    if (error != 0) std::remove(temporary);
    return error;
}

}  // namespace varnop
