#include "driver/TemporaryFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

// Output and temporary names are ASCII, which the ANSI forms of the calls take as they are in
// every code page.

namespace varnop {

namespace {

// The temporary that an interruption removes, and the lock that keeps its name and its
// existence in step: Windows runs the console's interruption handler on a thread of its own.
char pendingPath[kMaxTemporaryPath];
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
    if (pathIsPending) DeleteFileA(pendingPath);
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

bool isFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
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
    if (std::strlen(path) >= sizeof pendingPath) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    PendingLocked locked;
    // CREATE_NEW refuses a name that is taken, and with FILE_FLAG_OPEN_REPARSE_POINT a
    // symbolic link there is not followed. FILE_SHARE_DELETE lets an interruption remove the
    // file while it is still open.
    const HANDLE handle =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(intptr_t(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno != 0 ? errno : EIO;
        if (fd < 0) {
            CloseHandle(handle);
        } else {
            _close(fd);
        }
        DeleteFileA(path);
        return nullptr;
    }
    std::strcpy(pendingPath, path);
    pathIsPending = true;
    return file;
}

int commitTemporary(const char* path, const char* name) {
    PendingLocked locked;
    // Unlike rename(), MoveFileEx replaces a file that is there, in one step on one volume.
    if (!MoveFileExA(path, name, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        // A folder in the way comes back as "access denied".
        if (error == ERROR_ACCESS_DENIED && isFolder(name)) return EISDIR;
        return errnoOf(error);
    }
    pathIsPending = false;
    return 0;
}

int replaceRefusal(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

void discardTemporary(const char* path) {
    PendingLocked locked;
    DeleteFileA(path);
    pathIsPending = false;
}

}  // namespace varnop
