// Opening an image of any format the converter knows in the D88 reader: a D88 file is read as
// it is; any other is decoded into one D88 disk in memory, which the reader then reads, so that
// every program that reads D88 takes them all. Offsets the reader reports are then the
// converted image's.
//
// The format is told by the content first (the signatures of HFE and IMD, an FDI header or
// a D88 header whose fields agree with the file), a geometry given meaning a raw image, and
// then by the size of a raw layout (formats/Geometry.h) with the name's extension raw's or
// none known; what none of them claims is read as D88, whose reader says what it finds.
#pragma once

#include <cstdint>

#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "formats/DiskBuffer.h"
#include "formats/Geometry.h"
#include "formats/ImageFormat.h"
#include "formats/Loading.h"

namespace formats {

// How sure it is that `source` is a D88 file: likely when its first header's disk size lies
// within the file and its track table points within that disk; possible otherwise.
Sureness recogniseD88(d88::ByteSource& source);

// The format of the input in `source`, named `name`, with `geometry` given or null; `source`
// is read at its first 64 KiB alone (an InputHead will do).
Format recognise(d88::ByteSource& source, const char* name, const Geometry* geometry);

// Decodes the input in `source`, of `format` (not D88), into one D88 disk in `out`.
LoadResult loadDisk(Format format, d88::ByteSource& source, const char* name,
                    const Geometry* geometry, DiskBuffer& out);

class AnyImage {
public:
    AnyImage() = default;
    AnyImage(const AnyImage&) = delete;
    AnyImage& operator=(const AnyImage&) = delete;

    // Opens the file at `path` into `image`, decoding it when it is not D88 (`geometry`: that
    // of a raw image, or null). False when it cannot be opened (openError() says why: an
    // errno value or d88::kNotRegularFile), its format cannot be told for a read error
    // (readError()), or it cannot be read or decoded (the reader's readError(), loadResult()).
    bool open(const char* path, d88::D88Image& image, const Geometry* geometry = nullptr);
    void close(d88::D88Image& image);

    // The format the file was read as.
    Format format() const { return format_; }
    // Whether its content told the format (a signature, a header that agrees with the file),
    // not its size and name, nor the D88 reader taking what nothing else claims.
    bool toldByContent() const { return toldByContent_; }
    int openError() const { return openError_; }
    // The errno value of a read of the file that failed while its format was told; 0 when none.
    int readError() const { return readError_; }
    const LoadResult& loadResult() const { return loadResult_; }
    // Which file was opened, as it was when opened, also when the reader reads its decoded
    // copy: for a writer that must not replace it. 0, or why not (an errno value).
    int fileIdentity(d88::FileIdentity& identity) const { return file_.identity(identity); }

private:
    d88::FileSource file_;
    InputHead head_;
    DiskBuffer decoded_;
    d88::MemorySource memory_;
    Format format_ = Format::kD88;
    bool toldByContent_ = false;
    int openError_ = 0;
    int readError_ = 0;
    LoadResult loadResult_;
};

// Writes into `out` (room for `room`) why a load failed, as a program's message says it after
// the file's name: "not a readable IMD image: a track is cut short", "read error" left to the
// caller, who has the system's words for it.
void describeLoadFailure(Format format, const LoadResult& result, char* out, int room);

}  // namespace formats
