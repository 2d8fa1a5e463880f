#include "d88/LongPath.h"

#include <windows.h>

#include <cwchar>

namespace d88 {

namespace {

constexpr wchar_t kLocalPrefix[] = L"\\\\?\\";
constexpr wchar_t kSharePrefix[] = L"\\\\?\\UNC\\";
constexpr DWORD kLocalPrefixLength = 4;
constexpr DWORD kSharePrefixLength = 8;

bool startsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

}  // namespace

const wchar_t* extendedLengthPath(const wchar_t* path, wchar_t* out, unsigned long room) {
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\")) return path;
    // The full path goes in after the longer prefix; a local one moves up to its own.
    if (room <= kSharePrefixLength) return path;
    wchar_t* full = out + kSharePrefixLength;
    const DWORD length = GetFullPathNameW(path, DWORD(room - kSharePrefixLength), full, nullptr);
    if (length == 0 || length >= room - kSharePrefixLength || length < MAX_PATH) return path;
    if (startsWith(full, L"\\\\")) {
        // \\server\share\... becomes \\?\UNC\server\share\...: the two backslashes go.
        std::wmemmove(out + kSharePrefixLength, full + 2, length - 2 + 1);
        std::wmemcpy(out, kSharePrefix, kSharePrefixLength);
    } else {
        std::wmemmove(out + kLocalPrefixLength, full, length + 1);
        std::wmemcpy(out, kLocalPrefix, kLocalPrefixLength);
    }
    return out;
}

}  // namespace d88
