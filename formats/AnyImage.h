// Opening an image of any format the converter knows in the D88 reader: a D88 file is read as
// it is; any other is decoded into one D88 disk in memory, which the reader then reads, so that
// every program that reads D88 takes them all. Offsets the reader reports are then the
// converted image's.
//
// The format is told by the content first (the signatures of HFE and IMD, an FDI header or
// a D88 header whose fields agree with the file), by the name's extension second (a raw
// sector image has no signature), a geometry given meaning a raw image; what none of them
// claims is read as D88, whose reader says what it finds.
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

// The format of the input in `source`, named `name`, with `geometry` given or null.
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
    // errno value or d88::kNotRegularFile), or cannot be decoded (loadResult() says why).
    bool open(const char* path, d88::D88Image& image, const Geometry* geometry = nullptr);
    void close(d88::D88Image& image);

    // The format the file was read as.
    Format format() const { return format_; }
    int openError() const { return openError_; }
    const LoadResult& loadResult() const { return loadResult_; }
    // Which file was opened, as it was when opened, also when the reader reads its decoded
    // copy: for a writer that must not replace it. 0, or why not (an errno value).
    int fileIdentity(const d88::D88Image& image, d88::FileIdentity& identity) const;

private:
    d88::FileSource file_;
    DiskBuffer decoded_;
    d88::MemorySource memory_;
    Format format_ = Format::kD88;
    int openError_ = 0;
    LoadResult loadResult_;
};

// Writes into `out` (room for `room`) why a load failed, as a program's message says it after
// the file's name: "not a readable IMD image: a track is cut short", "read error" left to the
// caller, who has the system's words for it.
void describeLoadFailure(Format format, const LoadResult& result, char* out, int room);

}  // namespace formats
