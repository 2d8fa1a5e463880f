#include "d88/ImageFile.h"

#include <windows.h>

#include <io.h>

#include <cerrno>

#include "d88/LongPath.h"

namespace d88 {

namespace {

// The longest path Windows takes, in UTF-16 code units, terminator included.
constexpr int kMaxWidePath = 32768;

// Writes the UTF-16 form of the UTF-8 `path` into `wide`. 0, or the errno value of why it
// has none.
int widePathOf(const char* path, wchar_t (&wide)[kMaxWidePath]) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) != 0) {
        return 0;
    }
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
}

}  // namespace

std::FILE* openImageFile(const char* path, int& error) {
    // The path is UTF-8; opened by its UTF-16 name, it may hold any character whatever the
    // system's code page.
    wchar_t widePath[kMaxWidePath];
    error = widePathOf(path, widePath);
    if (error != 0) return nullptr;
    wchar_t longPath[kMaxWidePath];
    const wchar_t* openPath = extendedLengthPath(widePath, longPath, kMaxWidePath);
    errno = 0;
    std::FILE* file = _wfopen(openPath, L"rb");
    if (file == nullptr) {
        // Windows refuses to open a folder as a file with "access denied".
        const DWORD attributes = GetFileAttributesW(openPath);
        const bool isFolder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        error = isFolder ? EISDIR : errno != 0 ? errno : EIO;
        return nullptr;
    }
    // Devices (NUL, CON, COM1) and pipes open like files but cannot be read by position.
    if (GetFileType(HANDLE(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        std::fclose(file);
        error = kNotRegularFile;
        return nullptr;
    }
    return file;
}

int imageFileSize(std::FILE* file, std::int64_t& size) {
    errno = 0;
    const __int64 length = _filelengthi64(_fileno(file));
    if (length < 0) return errno != 0 ? errno : EIO;
    size = std::int64_t(length);
    return 0;
}

namespace {

// The errno value closest to the Win32 error of why a file's record could not be had.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        default:
            return EIO;
    }
}

std::int64_t ticks(const FILETIME& time) {
    return std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Which file `handle` is open on: the volume's serial number and the file index. 0, or the
// errno value of the failure.
int handleIdentity(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return errnoOf(GetLastError());
    identity.volume = information.dwVolumeSerialNumber;
    identity.file = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size =
        std::int64_t((std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    identity.modified = ticks(information.ftLastWriteTime);
    identity.changed = ticks(information.ftCreationTime);
    return 0;
}

}  // namespace

int imageFileIdentity(std::FILE* file, FileIdentity& identity) {
    return handleIdentity(HANDLE(_get_osfhandle(_fileno(file))), identity);
}

int entryIdentity(const char* path, FileIdentity& identity) {
    wchar_t widePath[kMaxWidePath];
    if (const int error = widePathOf(path, widePath)) return error;
    // A symbolic link is opened as itself, not followed; a folder opens only with backup
    // semantics.
    const HANDLE handle =
        CreateFileW(widePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                    nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // "Access denied" comes for a file being deleted or replaced, which refuses every open
        // until its last handle closes, and for one that denies even a look: neither can be a
        // file this process holds open for reading (held without FILE_SHARE_DELETE, it can be
        // neither deleted nor replaced), so for telling one from that there is none.
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED ? ENOENT : errnoOf(error);
    }
    const int error = handleIdentity(handle, identity);
    CloseHandle(handle);
    return error;
}

bool seekImageFile(std::FILE* file, std::int64_t offset) {
    if (offset < 0) return false;
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

}  // namespace d88
