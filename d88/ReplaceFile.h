// Writing an output file so that a reader of it never sees half of one.
#pragma once

#include <cstddef>
#include <cstdio>

#include "d88/ImageFile.h"
#include "d88/TemporaryFile.h"

namespace d88 {

// Names ".NAME.0.tmp" to ".NAME.99.tmp" beside NAME are tried in turn for its temporary.
constexpr int kTemporaryNameTries = 100;
// The most bytes a name in a folder may have on the systems written to (NAME_MAX, and
// Windows' 255 UTF-16 units, which a UTF-8 name of 255 bytes never exceeds).
constexpr int kMaxNameBytes = 255;

// Writes the temporary name of try `attempt` for `name` into `path`: in the folder `name`
// names, ".BASE.ATTEMPT.tmp" where BASE is the last part of `name`, cut at the start of a
// character where the whole would be longer than kMaxNameBytes. False when it does not fit.
bool temporaryName(char (&path)[kMaxTemporaryPath], const char* name, int attempt);

// A new file that takes the place of `name` only once it is whole: it is written to a temporary
// beside `name` and renamed over it by commit(), so an existing file of that name is replaced
// only by a complete new one, and left as it was after any failure.
//
// What stands at `name` is replaced, not written into: a symbolic link is replaced by the file
// (its target untouched), a hard link is broken (its other names keep the old bytes). The new
// file has the permissions of a plain create under the umask; none of the old file's, such as
// a set-user-ID bit, carry over.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { abandon(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary for `name`.
    // Returns 0, or why not: kIsTheImage when `name` is one of the `imageCount` files of
    // `images` (the images being read), kNoFreeTemporaryName, or the errno value of the failure
    // (EACCES for a file the user may not write, as a plain create would refuse it).
    int create(const char* name, const FileIdentity* images, int imageCount);

    // The temporary's stream, for writing and positioning; null when none is open.
    std::FILE* stream() const { return file_; }
    // Notes that a write failed, with its errno value, if none has been noted yet.
    void noteError(int error) {
        if (error_ == 0) error_ = error;
    }

    // Closes the temporary and, when no write failed, renames it over the name. Returns 0, or
    // the errno value of the first failure, after which the name is left as it was and the
    // temporary is removed; when that fails too, left() says so.
    int commit();
    // The temporary that the last commit() left behind, if any.
    const LeftTemporary& left() const { return left_; }
    // Closes and removes the temporary, if there is one; the name is left as it was.
    void abandon();

private:
    std::FILE* file_ = nullptr;
    char name_[kMaxTemporaryPath] = {};
    int error_ = 0;
    char temporary_[kMaxTemporaryPath] = {};
    LeftTemporary left_;
};

// Writes `length` bytes of `data` in place of `name` through a ReplacementFile, never over the
// file `image` (unless that is null). Returns 0 or why it did not, as ReplacementFile::create
// and commit() say; `left` is set to what commit() left behind.
int replaceFile(const char* name, const unsigned char* data, std::size_t length,
                const FileIdentity* image, LeftTemporary& left);

}  // namespace d88
