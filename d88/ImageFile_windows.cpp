#include "d88/ImageFile.h"

#include <windows.h>

#include <io.h>

#include <cerrno>

#include "d88/LongPath.h"

namespace d88 {

namespace {

// The longest path Windows takes, in UTF-16 code units, terminator included.
constexpr int kMaxWidePath = 32768;

}  // namespace

std::FILE* openImageFile(const char* path, int& error) {
    // The path is UTF-8; opened by its UTF-16 name, it may hold any character whatever the
    // system's code page.
    wchar_t widePath[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, widePath, kMaxWidePath) == 0) {
        error = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
        return nullptr;
    }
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

std::int64_t imageFileSize(std::FILE* file) {
    const __int64 size = _filelengthi64(_fileno(file));
    return size >= 0 ? std::int64_t(size) : -1;
}

namespace {

// Which file `handle` is open on: the volume's serial number and the file index.
bool handleIdentity(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.file = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

}  // namespace

bool imageFileIdentity(std::FILE* file, FileIdentity& identity) {
    return handleIdentity(HANDLE(_get_osfhandle(_fileno(file))), identity);
}

bool entryIdentity(const char* path, FileIdentity& identity) {
    wchar_t widePath[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, widePath, kMaxWidePath) == 0) {
        return false;
    }
    // A symbolic link is opened as itself, not followed; a folder opens only with backup
    // semantics.
    const HANDLE handle =
        CreateFileW(widePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                    nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = handleIdentity(handle, identity);
    CloseHandle(handle);
    return known;
}

bool seekImageFile(std::FILE* file, std::int64_t offset) {
    if (offset < 0) return false;
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

}  // namespace d88
