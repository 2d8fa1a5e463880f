#include "d88/TemporaryFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

// Names arrive in UTF-8 and go to the system in UTF-16, so that a name may hold any character
// whatever the system's code page (a Japanese disk's name on a Western system).

namespace d88 {

namespace {

// The temporary that an interruption removes, and the lock that keeps its name and its
// existence in step: Windows runs the console's interruption handler on a thread of its own.
wchar_t pendingPath[kMaxTemporaryPath];
bool pathIsPending = false;
SRWLOCK pendingLock = SRWLOCK_INIT;

class PendingLocked {
public:
    PendingLocked() { AcquireSRWLockExclusive(&pendingLock); }
    ~PendingLocked() { ReleaseSRWLockExclusive(&pendingLock); }
    PendingLocked(const PendingLocked&) = delete;
    PendingLocked& operator=(const PendingLocked&) = delete;
};

// The exit status of a process that Ctrl-C (or Ctrl-Break, or closing its console) ended.
constexpr UINT kInterruptedStatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

BOOL WINAPI onInterruption(DWORD) {
    // The lock stays taken, so the program cannot start another temporary before it ends.
    AcquireSRWLockExclusive(&pendingLock);
    if (pathIsPending) DeleteFileW(pendingPath);
    // Ended at once, as the default handler would end it, without the C runtime's clean-up,
    // which could wait for a stream the interrupted thread holds.
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

// The errno value closest to a Win32 error, for the messages strerror gives.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        default:
            return EIO;
    }
}

// `path` in UTF-16, in `wide` (kMaxTemporaryPath units, which a UTF-8 path shorter than
// kMaxTemporaryPath bytes never exceeds); false, with `error` set, when it is not UTF-8 or
// does not fit.
bool widePath(const char* path, wchar_t (&wide)[kMaxTemporaryPath], int& error) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxTemporaryPath) != 0) {
        return true;
    }
    error = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    return false;
}

// A binary stream of `mode` on the open `handle` (opened for `access`: _O_WRONLY, _O_RDWR).
// nullptr on failure, with `error` set and the handle closed.
std::FILE* streamOf(HANDLE handle, int access, const char* mode, int& error) {
    const int fd = _open_osfhandle(intptr_t(handle), access | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, mode);
    if (file != nullptr) return file;
    error = errno != 0 ? errno : EIO;
    if (fd < 0) {
        CloseHandle(handle);
    } else {
        _close(fd);
    }
    return nullptr;
}

bool isFolder(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void prepareSignals() {
    // A write into a closed pipe or a full disk fails without a signal here; only the console's
    // interruptions need a handler. One that the program was started with ignored (Ctrl-C
    // disabled for its process group) never reaches it.
    SetConsoleCtrlHandler(onInterruption, TRUE);
}

std::FILE* createTemporary(const char* path, int& error) {
    if (std::strlen(path) >= std::size_t(kMaxTemporaryPath)) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    wchar_t wide[kMaxTemporaryPath];
    if (!widePath(path, wide, error)) return nullptr;
    PendingLocked locked;
    // CREATE_NEW refuses a name that is taken, and with FILE_FLAG_OPEN_REPARSE_POINT a
    // symbolic link there is not followed. FILE_SHARE_DELETE lets an interruption remove the
    // file while it is still open.
    const HANDLE handle =
        CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        return nullptr;
    }
    std::FILE* file = streamOf(handle, _O_WRONLY, "wb", error);
    if (file == nullptr) {
        DeleteFileW(wide);
        return nullptr;
    }
    std::wcscpy(pendingPath, wide);
    pathIsPending = true;
    return file;
}

std::FILE* openSpool(int& error) {
    // The C runtime's tmpfile() makes its file in the drive's root, which a user may not write.
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"d88", 0, path) == 0) {
        error = errnoOf(GetLastError());
        return nullptr;
    }
    // The file is gone when its handle closes, also when the process is killed.
    const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        DeleteFileW(path);
        return nullptr;
    }
    return streamOf(handle, _O_RDWR, "w+b", error);
}

int commitTemporary(const char* path, const char* name) {
    wchar_t widePathName[kMaxTemporaryPath];
    wchar_t wideName[kMaxTemporaryPath];
    int unnamed = 0;
    if (!widePath(path, widePathName, unnamed) || !widePath(name, wideName, unnamed)) return unnamed;
    // Unlike rename(), MoveFileEx replaces a file that is there, in one step on one volume. While
    // another process replaces or looks at the same name (a second run in the same folder, a
    // virus scanner), the name is briefly held and the move comes back as "access denied" or a
    // sharing violation; it is tried again a few times before that counts as the answer. The
    // lock is not held while waiting, so that an interruption is not kept waiting too.
    constexpr int kMoveTries = 20;
    constexpr DWORD kMoveWaitMilliseconds = 25;
    for (int attempt = 1;; ++attempt) {
        DWORD error = 0;
        {
            PendingLocked locked;
            if (MoveFileExW(widePathName, wideName, MOVEFILE_REPLACE_EXISTING)) {
                pathIsPending = false;
                return 0;
            }
            error = GetLastError();
        }
        // A folder in the way comes back as "access denied" too, and stays in the way.
        if (error == ERROR_ACCESS_DENIED && isFolder(wideName)) return EISDIR;
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!held || attempt == kMoveTries) return errnoOf(error);
        Sleep(kMoveWaitMilliseconds);
    }
}

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether `wide` names something other than a file on a disk: a device (NUL, CON, COM1, any
// name of the \\.\ namespace) or a pipe. A name there is known by its form alone: a pipe
// opened to ask would take one of its server's instances.
bool isDeviceOrPipe(const wchar_t* wide) {
    if (isSeparator(wide[0]) && isSeparator(wide[1]) && wide[2] == L'.' && isSeparator(wide[3])) {
        return true;
    }
    // Followed through links: the reserved names of devices, in any folder and with any
    // extension, open as devices.
    const HANDLE handle =
        CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type != FILE_TYPE_DISK;
}

}  // namespace

int replaceRefusal(const char* name) {
    wchar_t wide[kMaxTemporaryPath];
    int error = 0;
    if (!widePath(name, wide, error)) return error;
    if (isDeviceOrPipe(wide)) return kNotRegularOutput;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    // A link is replaced as a link; one to a folder is used as the folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    }
    return base;
}

int discardTemporary(const char* path) {
    wchar_t wide[kMaxTemporaryPath];
    int error = 0;
    const bool named = widePath(path, wide, error);
    PendingLocked locked;
    // A name createTemporary took converts again.
    if (named && !DeleteFileW(wide) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = errnoOf(GetLastError());
    }
    pathIsPending = false;
    return error;
}

}  // namespace d88
