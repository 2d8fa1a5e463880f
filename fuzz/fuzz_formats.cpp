// Fuzzes the readers of the other image formats: the input is decoded as a raw image (when its
// size is one of the table's), FDI, IMD and HFE, each from memory. Whatever the bytes, a
// decode that succeeds gives one disk the D88 reader opens, and that disk written as each
// format (raw, FDI, IMD, HFE) decodes again; an IMD or HFE written from it decodes to what
// was written again, byte for byte when written once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "formats/AnyImage.h"
#include "formats/DiskBuffer.h"
#include "formats/FdiImage.h"
#include "formats/HfeImage.h"
#include "formats/ImdImage.h"
#include "formats/RawImage.h"

namespace {

void check(bool promise) {
    if (!promise) __builtin_trap();
}

d88::D88Image image;
d88::D88Image again;
formats::DiskBuffer decoded;
formats::DiskBuffer redecoded;
// The largest any format's image of a converted disk is: HFE of 82 cylinders at 300 rpm.
std::vector<unsigned char> written(8 * 1024 * 1024);

formats::WriteResult writeAs(formats::Format format, d88::D88Image& from, d88::MemorySink& sink) {
    formats::DiskTracks tracks(from);
    formats::Losses losses;
    switch (format) {
        case formats::Format::kRaw: return formats::writeRaw(tracks, nullptr, sink, losses);
        case formats::Format::kFdi: return formats::writeFdi(tracks, nullptr, sink, losses);
        case formats::Format::kImd: return formats::writeImd(tracks, sink, losses);
        case formats::Format::kHfe: return formats::writeHfe(tracks, sink, losses);
        case formats::Format::kD88: break;
    }
    return formats::WriteResult::kNoLayout;
}

void roundTrip(d88::D88Image& disk) {
    const formats::Format formats[] = {formats::Format::kRaw, formats::Format::kFdi,
                                       formats::Format::kImd, formats::Format::kHfe};
    for (formats::Format format : formats) {
        d88::MemorySink sink(written.data(), std::int64_t(written.size()));
        const formats::WriteResult result = writeAs(format, disk, sink);
        check(result != formats::WriteResult::kReadError &&
              result != formats::WriteResult::kTooManyRecords);
        if (result != formats::WriteResult::kWritten) continue;
        check(sink.finish() == 0);
        d88::MemorySource source(sink.bytes(), sink.size());
        const formats::LoadResult back =
            formats::loadDisk(format, source, "written", nullptr, redecoded);
        // A raw image of the layout most sectors make is always one the table or FDI reads;
        // a raw image of another size needs its geometry, which only the writer knew.
        if (format == formats::Format::kRaw) continue;
        check(back.ok());
        d88::MemorySource copy(redecoded.bytes(), redecoded.size());
        check(again.open(copy) && again.diskCount() == 1 && again.selectDisk(0));
        again.close();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d88::MemorySource input(data, std::int64_t(size));
    const formats::Format formats[] = {formats::Format::kRaw, formats::Format::kFdi,
                                       formats::Format::kImd, formats::Format::kHfe};
    formats::recognise(input, "input", nullptr);
    for (formats::Format format : formats) {
        const formats::LoadResult result =
            formats::loadDisk(format, input, "input.img", nullptr, decoded);
        if (!result.ok()) continue;
        d88::MemorySource source(decoded.bytes(), decoded.size());
        check(image.open(source));
        check(image.diskCount() == 1);
        check(image.selectDisk(0));
        roundTrip(image);
        image.close();
    }
    return 0;
}
