// Where a writer's bytes go: a ByteSink takes bytes at an offset, keeps the first failure, and
// is finished (what was written becomes its whole content) or abandoned.
//
// Two forms: FileSink, a file that takes the place of its name only once whole, and
// MemorySink, storage that the caller owns and reads back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/FileFacts.h"

namespace d88 {

// Never destroyed through a pointer to it: its destructor is not virtual, so that no program of
// the library needs the C++ runtime's operator delete.
class ByteSink {
public:

    // Writes `count` bytes of `bytes` at `offset`, which is at most the end of what was written
    // so far: over bytes written before, or on from the end. A failure is kept (finish()
    // returns it); the writes after it are not to be trusted.
    virtual void writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) = 0;
    // Notes a failure of the writer's own (an errno value, or a code of its own), unless one
    // has been noted already.
    virtual void noteError(int error) = 0;
    // Makes what was written the sink's content. 0, or the first failure: a write's, the
    // writer's own, or the errno value of taking the file's place; after a failure the sink
    // holds nothing new.
    virtual int finish() = 0;
    // Drops what was written.
    virtual void abandon() = 0;

protected:
    ByteSink() = default;
    ~ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
};

// Bytes written into storage that the caller owns, of a fixed capacity; a write beyond it
// fails with ENOSPC, as a full disk would.
class MemorySink final : public ByteSink {
public:
    MemorySink() = default;
    MemorySink(unsigned char* storage, std::int64_t capacity) { reset(storage, capacity); }

    // Writes into `capacity` bytes at `storage` from now on, starting empty.
    void reset(unsigned char* storage, std::int64_t capacity);

    void writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) override;
    void noteError(int error) override {
        if (error_ == 0) error_ = error;
    }
    int finish() override;
    void abandon() override;

    // The bytes written so far, from the start of the storage on.
    std::int64_t size() const { return size_; }
    const unsigned char* bytes() const { return storage_; }
    // Whether finish() succeeded since the last reset: the storage then holds the whole.
    bool finished() const { return finished_; }

private:
    unsigned char* storage_ = nullptr;
    std::int64_t capacity_ = 0;
    std::int64_t size_ = 0;
    int error_ = 0;
    bool finished_ = false;
};

class ReplacementFile;

// A file that takes the place of its name only once finished, never over an image being read;
// after a failure or abandon() the name is left as it was.
//
// The file is written to a temporary beside the name, ".NAME.N.tmp", and renamed over the name
// by finish(): what stands at the name is replaced only by a complete new file.
// Where it lives: about 80 KB of storage inside, so best in static storage or made by
// d88::allocate (d88/Allocate.h): a few such locals use up a thread's 1 MiB stack on Windows.
class FileSink final : public ByteSink {
public:
    FileSink();
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Starts the file that is to take the place of `path`, never one of the `imageCount` files
    // of `images`. 0, or why not: kIsTheImage when `path` names one of them,
    // kNoFreeTemporaryName, EISDIR or kNotRegularOutput for what may not be replaced
    // (d88/FileFacts.h), or the errno value of the failure.
    int create(const char* path, const FileIdentity* images, int imageCount);

    void writeAt(std::int64_t offset, const unsigned char* bytes, std::int64_t count) override;
    void noteError(int error) override;
    // Renames the file over its name when all of it was written; after a failure the name is
    // left as it was and the temporary removed.
    int finish() override;
    void abandon() override;
    // The temporary that a failed finish() left behind, if any.
    const LeftTemporary& left() const;

private:
    ReplacementFile& file();
    const ReplacementFile& file() const;

    // The library's own ReplacementFile that the file goes through, in room of its own here
    // (three paths of kMaxTemporaryPath and a few words), set up once by the constructor.
    static constexpr std::size_t kReplacementRoom = 3 * kMaxTemporaryPath + 64;
    alignas(std::max_align_t) unsigned char replacement_[kReplacementRoom];
    std::int64_t position_ = 0;  // where the file stands; -1 when not known
    // The stream's buffer, which hands a disk to the system in few writes (bench/README.md).
    static constexpr int kBufferSize = 64 * 1024;
    char buffer_[kBufferSize];
};

}  // namespace d88
