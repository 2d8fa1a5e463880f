#include "d88/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace d88 {

std::FILE* openImageFile(const char* path, int& error) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the check below refuses it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}

std::int64_t imageFileSize(std::FILE* file) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) return -1;
    return std::int64_t(status.st_size);
}

namespace {

FileIdentity identityOf(const struct stat& status) {
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

}  // namespace

bool imageFileIdentity(std::FILE* file, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) return false;
    identity = identityOf(status);
    return true;
}

bool entryIdentity(const char* path, FileIdentity& identity) {
    struct stat status {};
    if (::lstat(path, &status) != 0) return false;
    identity = identityOf(status);
    return true;
}

bool seekImageFile(std::FILE* file, std::int64_t offset) {
    if (offset < 0) return false;
    return ::fseeko(file, off_t(offset), SEEK_SET) == 0;
}

}  // namespace d88
