/*
 * Converts a disk image to another format. The arguments become an Options value, the input is
 * opened as one D88 view whatever its own format, and disks go from that view into a sink. D88
 * output passes through the D88 writer, the other formats through writeDiskAs, which counts what
 * they cannot keep. The sink is finished only once the losses have been weighed; a failed or
 * refused conversion abandons it. View, input, report, writer and sink are shared at namespace
 * level, so only one conversion can run at a time.
 */
#include "conv/Conv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d88/Analysis.h"
#include "d88/ByteSink.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "formats/AnyImage.h"
#include "formats/FdiImage.h"
#include "formats/HfeImage.h"
#include "formats/ImdImage.h"
#include "formats/RawImage.h"
#include "output/Messages.h"

namespace d88conv {

namespace {

constexpr char kProgram[] = "d88conv";
constexpr char kUsage[] =
    "usage: d88conv [--disk K] [--to FORMAT] [--geometry CYLxHEADSxSECTORSxSIZE] [--force] IN "
    "OUT\n";

// What parse() makes of the arguments. `geometry` counts only when `geometryGiven` is set; `to` is
// settled once parse() succeeds, by --to or by OUT's extension. `in` and `out` point into argv and
// own nothing.
struct Options {
    int disk = -1;  // -1: not given
    bool toGiven = false;
    formats::Format to = formats::Format::kD88;
    bool geometryGiven = false;
    formats::Geometry geometry;
    bool force = false;
    const char* in = nullptr;
    const char* out = nullptr;
};

// Static storage, as a D88Image alone holds about 135 KB inside itself. `input` and `image` belong
// together: openInput() opens one through the other, and run() closes them as a pair.
d88::D88Image image;
formats::AnyImage input;
d88::FileReport fileReport;
d88::D88Writer writer;
d88::FileSink sink;

// The digit test keeps out what strtol would let through: leading blanks, a sign, an empty string
// read as 0. The text must be used up, so "3x" fails, and a number too large for long becomes
// LONG_MAX, which the range test refuses. `out` changes only on success.
bool parseDisk(const char* text, int& out) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value >= d88::kMaxDisks) return false;
    out = int(value);
    return true;
}

// False after saying what is wrong with the command line.
bool parse(int argc, char** argv, Options& options) {
    // Options come before the operands: the loop stops at the first argument that is not one, so
    // "IN OUT --force" leaves three operands and fails the count below.
    int at = 1;
    for (; at < argc; ++at) {
        const char* arg = argv[at];
        if (std::strcmp(arg, "--") == 0) {
            ++at;
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0') break;
        const bool takesValue = std::strcmp(arg, "--disk") == 0 || std::strcmp(arg, "--to") == 0 ||
                                std::strcmp(arg, "--geometry") == 0;
        if (std::strcmp(arg, "--force") == 0) {
            options.force = true;
            continue;
        }
        if (!takesValue || at + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return false;
        }
        // The next argument is the value whatever it looks like: "--to --force" takes "--force" as
        // a format name.
        const char* value = argv[++at];
        if (std::strcmp(arg, "--disk") == 0) {
            if (!parseDisk(value, options.disk)) {
                output::reportProblem(kProgram, output::Failure::kBadOptionValue, "--disk",
                                      "not a disk number from 0 to 63");
                return false;
            }
        } else if (std::strcmp(arg, "--to") == 0) {
            if (!formats::formatNamed(value, options.to)) {
                output::reportProblem(kProgram, output::Failure::kBadOptionValue, "--to",
                                      "not one of d88, raw, fdi, imd, hfe");
                return false;
            }
            options.toGiven = true;
        } else {
            if (!formats::parseGeometry(value, options.geometry)) {
                output::reportProblem(kProgram, output::Failure::kBadOptionValue, "--geometry",
                                      "not CYLxHEADSxSECTORSxSIZE of at most 82 cylinders, 2 "
                                      "heads, 64 sectors of 128 to 8192 bytes, 64 KiB a track");
                return false;
            }
            options.geometryGiven = true;
        }
    }
    if (argc - at != 2) {
        std::fputs(kUsage, stderr);
        return false;
    }
    options.in = argv[at];
    options.out = argv[at + 1];
    if (!options.toGiven && !formats::formatOfName(options.out, options.to)) {
        output::reportProblem(kProgram, output::Failure::kUnknownFormat, options.out,
                              "no format known by this extension; --to FORMAT names it");
        return false;
    }
    return true;
}

bool openInput(const Options& options) {
    // d88conv says what it converts to; the offsets of the input are no concern of its lines.
    return output::openAnyImage(kProgram, input, image, options.in,
                                options.geometryGiven ? &options.geometry : nullptr, true);
}

// Writes the chosen disk, or every disk, as D88: nothing is lost.
formats::WriteResult writeD88(const Options& options, int& failedDisk) {
    writer.begin(sink);
    // With --disk 2 the loop runs once, for disk 2; without it, a file of three disks gives 0, 1
    // and 2.
    const int first = options.disk >= 0 ? options.disk : 0;
    const int last = options.disk >= 0 ? options.disk : fileReport.diskCount - 1;
    for (int k = first; k <= last; ++k) {
        // Set before the copy, so that after an early return it names the disk that stopped the
        // conversion.
        failedDisk = k;
        const d88::CopyResult copied = d88::copyDisk(image, k, writer);
        if (copied == d88::CopyResult::kReadError) return formats::WriteResult::kReadError;
        if (copied == d88::CopyResult::kTooManyRecords) {
            return formats::WriteResult::kTooManyRecords;
        }
        if (copied != d88::CopyResult::kCopied) return formats::WriteResult::kNoLayout;
    }
    return formats::WriteResult::kWritten;
}

// For a raw input the geometry has done its work in openInput(), so the output gets null and
// follows the disk's own layout.
formats::WriteResult writeOther(const Options& options, int disk, formats::Losses& losses) {
    // The geometry describes the raw image: the input's when it is one, else the output's.
    const formats::Geometry* geometry =
        options.geometryGiven && input.format() != formats::Format::kRaw ? &options.geometry
                                                                         : nullptr;
    return writeDiskAs(image, disk, options.to, geometry, sink, losses);
}

// Blames IN for a read error, too many records or no sector to write, and OUT when the disk is too
// large for its format. Must run before the input is closed, as it asks the image for its error.
void reportFailure(const Options& options, formats::WriteResult result, int disk) {
    switch (result) {
        case formats::WriteResult::kReadError:
            output::reportReadError(kProgram, options.in, image.readError());
            break;
        case formats::WriteResult::kTooManyRecords: {
            output::FailureValues values;
            values.numbers[values.count++] = disk;
            values.numbers[values.count++] = d88::kMaxDumpTrackRecords;
            output::reportProblemWith(kProgram, output::Failure::kTooManyRecords, options.in,
                                      values, "disk %d: a track holds more than %d records",
                                      disk, d88::kMaxDumpTrackRecords);
            break;
        }
        case formats::WriteResult::kNoLayout:
            output::reportProblemf(kProgram, output::Failure::kDoesNotFitFormat, options.in,
                                   "disk %d: no sector to write as %s", disk,
                                   formats::formatName(options.to));
            break;
        case formats::WriteResult::kTooLarge:
            output::reportProblemf(kProgram, output::Failure::kDoesNotFitFormat, options.out,
                                   "disk %d does not fit %s", disk,
                                   formats::formatName(options.to));
            break;
        case formats::WriteResult::kWritten: break;
    }
}

// Returns the exit status. Nothing is created at OUT until the input is open, holds the disk asked
// for and has told its identity. From then on, each return before the final finish abandons the
// sink first.
int convert(output::Output& said, const Options& options) {
    if (!openInput(options)) return 1;
    formats::Format named = formats::Format::kD88;
    // Without this test the file would go on to be analyzed as D88, and no message would point to
    // --geometry.
    if (!input.toldByContent() && input.format() == formats::Format::kD88 &&
        !options.geometryGiven &&
        formats::formatOfName(options.in, named) && named == formats::Format::kRaw) {
        // Named as a raw image, of a size no layout of the table has, and no D88 file.
        output::reportProblem(kProgram, output::Failure::kNotReadableImage, options.in,
                              "raw image of a form not read: its size is that of no raw layout "
                              "known; --geometry tells it");
        return 1;
    }
    d88::analyzeFile(image, fileReport);
    if (fileReport.diskCount == 0) {
        output::reportProblem(kProgram, output::Failure::kNoDiskImage, options.in,
                              "no disk image found");
        return 1;
    }
    if (options.disk >= fileReport.diskCount) {
        output::reportProblemf(kProgram, output::Failure::kNoSuchDisk, options.in, "no disk %d",
                               options.disk);
        return 1;
    }
    // Never written over the input, whose identity must be told for that.
    d88::FileIdentity identity;
    if (const int error = input.fileIdentity(identity)) {
        output::reportReadError(kProgram, options.in, error);
        return 1;
    }
    if (const int error = sink.create(options.out, &identity, 1)) {
        output::reportNotWritten(kProgram, options.out, error, output::ImageNaming::kTheImage);
        return 1;
    }
    formats::Losses losses;
    int disk = options.disk >= 0 ? options.disk : 0;
    formats::WriteResult result;
    if (options.to == formats::Format::kD88) {
        result = writeD88(options, disk);
    } else {
        // The other formats get one disk. Of three disks without --disk, disk 0 is written and 2
        // count as lost; with --disk K the rest were left out on request and count as nothing.
        if (options.disk < 0 && fileReport.diskCount > 1) {
            losses.add(formats::Loss::kOtherDisks, fileReport.diskCount - 1);
        }
        result = writeOther(options, disk, losses);
    }
    if (result != formats::WriteResult::kWritten) {
        sink.abandon();
        reportFailure(options, result, disk);
        return 1;
    }
    sayLosses(said, losses);
    // Only lost sector data needs --force; other losses are written anyway and show as exit status
    // 2.
    if (losses.losesSectorData() && !options.force) {
        sink.abandon();
        output::reportProblem(kProgram, output::Failure::kWouldLoseData, options.out,
                              "not written: it would lose sector data (--force writes it)");
        return 1;
    }
    // D88 output ends through the writer that was begun over the sink, the rest through the sink
    // itself. "wrote" is said only afterwards, because finishing can still fail.
    const int error = options.to == formats::Format::kD88 ? writer.finish() : sink.finish();
    if (error != 0) {
        output::reportNotWritten(kProgram, options.out, error, output::ImageNaming::kTheImage);
        return 1;
    }
    said.literal("wrote ");
    output::writeEscaped(said, options.out);
    said.literal(" as ");
    said.text(formats::formatName(options.to));
    said.put('\n');
    return losses.any() ? 2 : 0;
}

}  // namespace

// The disk is selected before DiskTracks is built over the image. A selection that fails is a read
// error only if the image holds one, and kNoLayout otherwise.
formats::WriteResult writeDiskAs(d88::D88Image& from, int disk, formats::Format to,
                                 const formats::Geometry* geometry, d88::ByteSink& out,
                                 formats::Losses& losses) {
    if (!from.selectDisk(disk)) {
        return from.readError() != 0 ? formats::WriteResult::kReadError
                                      : formats::WriteResult::kNoLayout;
    }
    formats::DiskTracks tracks(from);
    // With no default, a compiler can warn of a format without a case. D88 writes nothing here:
    // convert() sends it to writeD88().
    switch (to) {
        case formats::Format::kRaw: return formats::writeRaw(tracks, geometry, out, losses);
        case formats::Format::kFdi: return formats::writeFdi(tracks, geometry, out, losses);
        case formats::Format::kImd: return formats::writeImd(tracks, out, losses);
        case formats::Format::kHfe: return formats::writeHfe(tracks, out, losses);
        case formats::Format::kD88: break;
    }
    return formats::WriteResult::kNoLayout;
}

// Lines follow the order of the Loss values, which index `counts`. Kinds with a count of 0 get no
// line, so a conversion that keeps everything says nothing here.
void sayLosses(output::Output& said, const formats::Losses& losses) {
    for (int i = 0; i < formats::kLossKinds; ++i) {
        const int count = losses.counts[i];
        if (count == 0) continue;
        said.literal("not kept: ");
        said.decimal(count);
        said.put(' ');
        said.text(formats::lossText(formats::Loss(i)));
        said.put('\n');
    }
}

// The input is closed whichever way convert() returns, a failed open included, and only after the
// failure reports have read the image. A parse failure returns earlier, with nothing opened.
int run(int argc, char** argv, output::Output& said) {
    Options options;
    if (!parse(argc, argv, options)) return 1;
    const int status = convert(said, options);
    input.close(image);
    return status;
}

}  // namespace d88conv
