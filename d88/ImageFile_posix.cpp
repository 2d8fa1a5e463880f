/*
 * Implements the image file functions on POSIX calls, with failures given as errno values or
 * kNotRegularFile. Opening goes through a descriptor, so that the file's type is checked before a
 * stream is made of it. Both identity functions fill the same record from a stat result, which
 * makes an open file comparable with a directory entry.
 */
#include "d88/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::FILE* openImageFile(const char* path, int& error) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the check below refuses it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat status {};
    // Asking the descriptor rather than the path makes sure the file checked is the one opened.
    if (::fstat(fd, &status) != 0) {
        // Saved before close, which may change errno itself.
        error = errno;
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}

int imageFileSize(std::FILE* file, std::int64_t& size) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) return errnoOr(EIO);
    size = std::int64_t(status.st_size);
    return 0;
}

namespace {

// 2 seconds and 5 nanoseconds give 2000000005.
std::int64_t nanoseconds(const struct timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

FileIdentity identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.volume = std::uint64_t(status.st_dev);
    identity.file = std::uint64_t(status.st_ino);
    identity.size = std::int64_t(status.st_size);
    identity.modified = nanoseconds(status.st_mtim);
    identity.changed = nanoseconds(status.st_ctim);
    return identity;
}

}  // namespace

int imageFileIdentity(std::FILE* file, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) return errnoOr(EIO);
    identity = identityOf(status);
    return 0;
}

int entryIdentity(const char* path, FileIdentity& identity) {
    struct stat status {};
    // lstat describes a link itself, where stat would describe its target.
    if (::lstat(path, &status) != 0) return errnoOr(EIO);
    identity = identityOf(status);
    return 0;
}

bool seekImageFile(std::FILE* file, std::int64_t offset) {
    if (offset < 0) return false;
    // On a stream being written, fseeko first hands over buffered bytes, so false can also mean
    // that a write failed.
    return ::fseeko(file, off_t(offset), SEEK_SET) == 0;
}

}  // namespace d88
