#include "d88/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace d88 {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

bool temporaryName(char (&path)[kMaxTemporaryPath], const char* name, int attempt) {
    const char* base = baseName(name);
    const int folderLength = int(base - name);
    // ".", then ".99.tmp": the base keeps what room the longest attempt leaves it.
    constexpr int kAdded = 8;
    int baseLength = int(std::strlen(base));
    if (baseLength > kMaxNameBytes - kAdded) {
        baseLength = kMaxNameBytes - kAdded;
        // Not inside a UTF-8 character, which Windows could not convert.
        while (baseLength > 0 && (static_cast<unsigned char>(base[baseLength]) & 0xC0) == 0x80) {
            --baseLength;
        }
    }
    const int written = std::snprintf(path, sizeof path, "%.*s.%.*s.%d.tmp", folderLength, name,
                                      baseLength, base, attempt);
    return written >= 0 && written < int(sizeof path);
}

int ReplacementFile::create(const char* name, const FileIdentity* images, int imageCount) {
    abandon();
    left_ = LeftTemporary{};
    // Renamed over, an image would be gone; this comes before anything else looks at it.
    // A symbolic link is not followed: replacing it leaves the image it may point at alone.
    FileIdentity existing;
    const int lookError = entryIdentity(name, existing);
    for (int i = 0; lookError == 0 && i < imageCount; ++i) {
        if (isSameFile(existing, images[i])) return kIsTheImage;
    }
    // No image is a folder or a device, which are never replaced; what else cannot be looked
    // at may be an image.
    const int refused = replaceRefusal(name);
    if (refused == EISDIR || refused == kNotRegularOutput) return refused;
    if (lookError != 0 && lookError != ENOENT) return lookError;
    if (refused != 0) return refused;
    if (std::strlen(name) >= sizeof name_) return ENAMETOOLONG;

    // A taken temporary name (one left by a killed run, or being written by another run in the
    // same folder) is passed over and never touched.
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        if (!temporaryName(temporary_, name, attempt)) return ENAMETOOLONG;
        int error = 0;
        file_ = createTemporary(temporary_, error);
        if (file_ != nullptr) {
            std::strcpy(name_, name);
            error_ = 0;
            return 0;
        }
        if (error != EEXIST) return error;
    }
    return kNoFreeTemporaryName;
}

int ReplacementFile::commit() {
    if (file_ == nullptr) return EBADF;
    int error = error_;
    errno = 0;
    if (std::fclose(file_) != 0 && error == 0) error = errnoOr(EIO);
    file_ = nullptr;
    if (error == 0) error = commitTemporary(temporary_, name_);
    if (error != 0) {
        left_.error = discardTemporary(temporary_);
        if (left_.error != 0) std::strcpy(left_.path, temporary_);
    }
    return error;
}

void ReplacementFile::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    discardTemporary(temporary_);
}

int replaceFile(const char* name, const unsigned char* data, std::size_t length,
                const FileIdentity* image, LeftTemporary& left) {
    static ReplacementFile file;
    left = LeftTemporary{};
    if (const int error = file.create(name, image, image != nullptr ? 1 : 0)) return error;
    errno = 0;
    if (std::fwrite(data, 1, length, file.stream()) != length) file.noteError(errnoOr(EIO));
    const int error = file.commit();
    left = file.left();
    return error;
}

}  // namespace d88
