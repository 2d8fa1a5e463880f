/*
 * Brings disk images of several formats to one D88 reader. Opening loads the head of the file,
 * recognises the format from it, then either gives the reader the file itself or decodes it into a
 * memory buffer for the reader to use. Failures of opening, reading and decoding are kept apart,
 * and a caller looks at each after a false return. The recogniser's header and the decoder's
 * writer are static and shared by all calls, so calls must be made one at a time.
 */
#include "formats/AnyImage.h"

#include <cerrno>
#include <cstdio>

#include "d88/Layout.h"
#include "formats/FdiImage.h"
#include "formats/HfeImage.h"
#include "formats/ImdImage.h"
#include "formats/RawImage.h"

namespace formats {

Sureness recogniseD88(d88::ByteSource& source) {
    InputReader input(source);
    std::int64_t size = 0;
    static d88::DiskHeader header;
    // A file that is too short or cannot be read is still possible, not ruled out: the D88 reader
    // is left to say what is wrong with it.
    if (!input.size(size) || !input.read(0, header.bytes, d88::kDiskHeaderSize, "")) {
        return Sureness::kPossible;
    }
    const std::int32_t diskSize = header.diskSize();
    // A header that claims 2,000 bytes in a file of 1,000 fails here. A disk size smaller than the
    // file passes, since further disks may follow the first.
    if (diskSize < d88::kShortTableEnd || diskSize > size) return Sureness::kPossible;
    const int entries = header.trackTableSize();
    for (int t = 0; t < entries; ++t) {
        const std::int32_t entry = header.trackOffset(t);
        // Zero marks a track that is absent. Any other entry must lie past the shortest track
        // table, and one equal to the disk size is still accepted.
        if (entry != 0 && (entry < d88::kShortTableEnd || entry > diskSize)) {
            return Sureness::kPossible;
        }
    }
    return Sureness::kLikely;
}

// The tests run from the surest to the weakest, and the first that succeeds decides. D88 and FDI
// count only when likely; a merely possible D88 falls through to the later tests. A given geometry
// comes after the content tests, so it does not override a header that was recognised.
Format recognise(d88::ByteSource& source, const char* name, const Geometry* geometry) {
    if (recogniseHfe(source) == Sureness::kCertain) return Format::kHfe;
    if (recogniseImd(source) == Sureness::kCertain) return Format::kImd;
    if (recogniseD88(source) == Sureness::kLikely) return Format::kD88;
    if (recogniseFdi(source) == Sureness::kLikely) return Format::kFdi;
    if (geometry != nullptr) return Format::kRaw;
    // A raw image of a size the table has: by its extension, or of a name with none known.
    Format byName = Format::kD88;
    const bool named = formatOfName(name, byName);
    std::int64_t size = 0;
    // A name known to belong to another format skips the size test. The call to source.size()
    // returns 0 on success, so a source whose size cannot be had ends as D88.
    if ((!named || byName == Format::kRaw) && source.size(size) == 0 &&
        recogniseRaw(size, name) == Sureness::kPossible) {
        return Format::kRaw;
    }
    return Format::kD88;
}

LoadResult loadDisk(Format format, d88::ByteSource& source, const char* name,
                    const Geometry* geometry, DiskBuffer& out) {
    static d88::D88Writer writer;
    std::int64_t size = 0;
    if (const int error = source.size(size)) return LoadResult{LoadError::kReadError, error, ""};
    // A D88 disk holds about what the input does; HFE's cells take four times their data.
    out.reset(format == Format::kHfe ? size / 4 + 64 * 1024 : size + 64 * 1024);
    // The room set aside above is only an estimate, and the buffer grows past it when needed. An
    // HFE file of 2,000,000 bytes reserves 500,000 + 65,536 = 565,536.
    writer.begin(out);
    LoadResult result;
    switch (format) {
        case Format::kRaw: result = loadRaw(source, name, geometry, writer); break;
        case Format::kFdi: result = loadFdi(source, writer); break;
        case Format::kImd: result = loadImd(source, writer); break;
        case Format::kHfe: result = loadHfe(source, writer); break;
        case Format::kD88: result = unsupported("a D88 file is read as it is"); break;
    }
    // The writer is finished even when the loader failed, because it is static and serves the next
    // call too. The loader's own failure is returned first, as it names the cause more closely
    // than the writer's.
    const int error = writer.finish();
    if (!result.ok()) return result;
    if (error == kDiskTooLarge) return LoadResult{LoadError::kTooLarge, 0, ""};
    if (error != 0) return malformed("it does not make a D88 disk");
    return result;
}

bool AnyImage::open(const char* path, d88::D88Image& image, const Geometry* geometry) {
    // Clears the errors of an earlier open as well, so that whatever is set on return belongs to
    // this call.
    close(image);
    openError_ = file_.open(path);
    if (openError_ != 0) return false;
    readError_ = head_.load(file_);
    if (readError_ != 0) return false;
    format_ = recognise(head_, path, geometry);
    // D88 is also the answer when nothing else fits, so its header is checked again here to tell
    // the two cases apart. Raw is chosen by geometry or size, not by content.
    toldByContent_ = format_ == Format::kD88 ? recogniseD88(head_) == Sureness::kLikely
                                             : format_ != Format::kRaw;
    if (format_ == Format::kD88) {
        if (image.open(file_)) return true;
        // The reader's first read of the file failed: a read error, not one of opening.
        readError_ = image.readError();
        // The opening error is taken only when no read failed, so a caller finds one cause and not
        // two.
        if (readError_ == 0) openError_ = image.openError();
        return false;
    }
    loadResult_ = loadDisk(format_, file_, path, geometry, decoded_);
    if (!loadResult_.ok()) return false;
    // The address is taken only after decoding has ended, since the block may move each time the
    // buffer grows.
    memory_.reset(decoded_.bytes(), decoded_.size());
    if (image.open(memory_)) return true;
    openError_ = image.openError();
    return false;
}

void AnyImage::close(d88::D88Image& image) {
    // The reader is closed before the file and the memory it may be reading from.
    image.close();
    file_.close();
    memory_.reset(nullptr, 0);
    // Empties the buffer but keeps its block, so the next image decoded can reuse the room.
    decoded_.abandon();
    format_ = Format::kD88;
    toldByContent_ = false;
    openError_ = 0;
    readError_ = 0;
    loadResult_ = LoadResult{};
}

void describeLoadFailure(Format format, const LoadResult& result, char* out, int room) {
    const char* name = format == Format::kRaw   ? "raw"
                       : format == Format::kFdi ? "FDI"
                       : format == Format::kImd ? "IMD"
                       : format == Format::kHfe ? "HFE"
                                                : "D88";
    switch (result.error) {
        case LoadError::kTooLarge:
            // The bound is 16 * 1024 * 1024 bytes, so the text says "over 16 MiB". As in the other
            // cases, snprintf cuts the text to `room` bytes, its ending zero included.
            std::snprintf(out, std::size_t(room),
                          "%s image too large: over %d MiB as a D88 disk", name,
                          int(DiskBuffer::kMaxDiskBytes / (1024 * 1024)));
            break;
        case LoadError::kUnsupported:
            std::snprintf(out, std::size_t(room), "%s image of a form not read: %s", name,
                          result.problem);
            break;
        default:
            std::snprintf(out, std::size_t(room), "not a readable %s image: %s", name,
                          result.problem);
            break;
    }
}

}  // namespace formats
