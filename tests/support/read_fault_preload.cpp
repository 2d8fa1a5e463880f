// Preloaded into a program under test (LD_PRELOAD), makes one read of a file fail as a bad
// disk or a dropped network share makes it fail, so that a test can say which read.
//
// READ_FAULT=OFFSET:NTH:ACTION picks the NTH fread (counted from 1) whose range covers byte
// OFFSET of the stream's file. ACTION "eio" makes that read fail with EIO, through the C
// library's own error path; "kill" ends the process there with SIGKILL, as nothing can catch.
// READ_FAULT_FIRED names a file created when it happens, for the test to see that it did.
//
// CLOSE_FAULT=NAME makes the fclose of the temporary written for output file NAME (".NAME.N.tmp")
// report EIO after it has closed the file, as a close on a network share that failed to write
// back does.
//
// STDOUT_CLOSE_FAULT=ERRNO makes the fclose of standard output report ERRNO (a number) after
// it has closed the stream, as a close whose deferred write-back failed does.
//
// UNLINK_FAULT=NAME makes every unlink of an entry named NAME fail with EPERM, as a folder
// whose permissions changed meanwhile refuses it; the entry stays.
//
// FSTAT_FAULT=NAME:NTH makes the NTH fstat (counted from 1) of a descriptor open on a file
// named NAME fail with EIO; LSTAT_FAULT=NAME makes every lstat of an entry named NAME fail
// with EIO. The C library of the programs (glibc 2.33 on) calls them by these names, and
// fstat64 and lstat64 where off_t is 32 bits wide: all four are taken here.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);

struct Fault {
    bool wanted = false;
    long long offset = 0;
    long nth = 0;
    bool kill = false;
    long seen = 0;
};

Fault& fault() {
    static Fault chosen = [] {
        Fault parsed;
        const char* setting = std::getenv("READ_FAULT");
        char action[8] = {};
        parsed.wanted =
            setting != nullptr &&
            std::sscanf(setting, "%lld:%ld:%7s", &parsed.offset, &parsed.nth, action) == 3;
        parsed.kill = std::strcmp(action, "kill") == 0;
        return parsed;
    }();
    return chosen;
}

void noteFired() {
    if (const char* mark = std::getenv("READ_FAULT_FIRED")) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

// The read, from a descriptor that cannot be read, so that the stream takes the error as it
// takes any other.
std::size_t failedRead(Fread real, void* dest, std::size_t size, std::size_t count,
                       std::FILE* stream) {
    const int fd = ::fileno(stream);
    const int kept = ::dup(fd);
    const int unreadable = ::open("/dev/null", O_WRONLY);
    ::dup2(unreadable, fd);
    const std::size_t got = real(dest, size, count, stream);
    ::dup2(kept, fd);
    ::close(kept);
    ::close(unreadable);
    errno = EIO;
    return got;
}

}  // namespace

extern "C" std::size_t fread(void* dest, std::size_t size, std::size_t count, std::FILE* stream) {
    static const Fread real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
    Fault& chosen = fault();
    if (chosen.wanted && size * count > 0) {
        const off_t at = ::lseek(::fileno(stream), 0, SEEK_CUR);
        const bool covers = at >= 0 && chosen.offset >= at &&
                            chosen.offset < at + static_cast<long long>(size * count);
        if (covers && ++chosen.seen == chosen.nth) {
            noteFired();
            if (chosen.kill) ::kill(::getpid(), SIGKILL);
            return failedRead(real, dest, size, count, stream);
        }
    }
    return real(dest, size, count, stream);
}

namespace {

using Fclose = int (*)(std::FILE*);

const char* lastComponent(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The name of the file that descriptor `fd` is open on, into `path`; false when it has none.
bool openFileName(int fd, char (&path)[PATH_MAX], const char*& base) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    base = lastComponent(path);
    return true;
}

// Whether `stream` writes the temporary of the output file that CLOSE_FAULT names.
bool closeShouldFail(std::FILE* stream) {
    const char* name = std::getenv("CLOSE_FAULT");
    if (name == nullptr) return false;
    char path[PATH_MAX];
    const char* base = nullptr;
    if (!openFileName(::fileno(stream), path, base)) return false;
    const std::size_t nameLength = std::strlen(name);
    return base[0] == '.' && std::strncmp(base + 1, name, nameLength) == 0 &&
           base[1 + nameLength] == '.';
}

}  // namespace

extern "C" int fclose(std::FILE* stream) {
    static const Fclose real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
    const char* stdoutError = stream == stdout ? std::getenv("STDOUT_CLOSE_FAULT") : nullptr;
    const bool fail = stream != nullptr && (stdoutError != nullptr || closeShouldFail(stream));
    const int result = real(stream);
    if (!fail) return result;
    noteFired();
    errno = stdoutError != nullptr ? std::atoi(stdoutError) : EIO;
    return EOF;
}

namespace {

// Whether this fstat of `fd` is the one FSTAT_FAULT names.
bool fstatShouldFail(int fd) {
    static long seen = 0;
    const char* setting = std::getenv("FSTAT_FAULT");
    if (setting == nullptr) return false;
    const char* colon = std::strrchr(setting, ':');
    if (colon == nullptr) return false;
    char path[PATH_MAX];
    const char* base = nullptr;
    if (!openFileName(fd, path, base)) return false;
    const std::size_t nameLength = std::size_t(colon - setting);
    if (std::strlen(base) != nameLength || std::strncmp(base, setting, nameLength) != 0) {
        return false;
    }
    return ++seen == std::atol(colon + 1);
}

bool lstatShouldFail(const char* path) {
    const char* name = std::getenv("LSTAT_FAULT");
    return name != nullptr && std::strcmp(lastComponent(path), name) == 0;
}

int failedStat() {
    noteFired();
    errno = EIO;
    return -1;
}

}  // namespace

// The status records are passed through untouched, so they need no type here; <sys/stat.h>
// is left out, as its declarations of these functions are marked as throwing nothing
// (glibc's __THROW), which definitions in C++ would have to repeat.
#define FSTAT_FAULT_INTERCEPT(function)                                                      \
    extern "C" int function(int fd, void* status) {                                         \
        using Real = int (*)(int, void*);                                                    \
        static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #function));       \
        return fstatShouldFail(fd) ? failedStat() : real(fd, status);                       \
    }
#define LSTAT_FAULT_INTERCEPT(function)                                                      \
    extern "C" int function(const char* path, void* status) {                               \
        using Real = int (*)(const char*, void*);                                            \
        static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #function));       \
        return lstatShouldFail(path) ? failedStat() : real(path, status);                   \
    }

FSTAT_FAULT_INTERCEPT(fstat)
FSTAT_FAULT_INTERCEPT(fstat64)
LSTAT_FAULT_INTERCEPT(lstat)
LSTAT_FAULT_INTERCEPT(lstat64)

extern "C" int unlink(const char* path) {
    using Real = int (*)(const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "unlink"));
    const char* name = std::getenv("UNLINK_FAULT");
    if (name == nullptr || std::strcmp(lastComponent(path), name) != 0) return real(path);
    noteFired();
    errno = EPERM;
    return -1;
}
