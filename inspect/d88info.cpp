// d88info: shows what a D88 file holds, one record a line: every disk image the scan finds,
// and for each the sector IDs of every track in the order they are stored, with the problems
// found on the way; or all of it as one JSON document.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Console.h"
#include "cli/ProgramMain.h"
#include "cli/StandardStreams.h"
#include "cut/CutAccount.h"
#include "d88/D88Image.h"
#include "d88/RunReader.h"
#include "d88/SectorSearch.h"
#include "formats/AnyImage.h"
#include "fs/FileSystem.h"
#include "inspect/FindReport.h"
#include "inspect/JsonReport.h"
#include "inspect/MapReport.h"
#include "inspect/NamedRuns.h"
#include "inspect/Report.h"
#include "inspect/TextReport.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace {

constexpr char kProgram[] = "d88info";
constexpr char kUsage[] =
    "usage: d88info [--json | --map | --find TEXT | --find-hex HEX] [--] IMAGE\n";
// The help adds the other form of the command line, and what the search options do.
constexpr char kOtherForm[] = "       d88info ";
constexpr char kOtherFormEnd[] = " | --version\n";
constexpr char kFindHelp[] =
    "  --find TEXT     list every place in the sectors' data that holds the bytes of TEXT\n"
    "  --find-hex HEX  the same for bytes in hexadecimal digits, as in 82A0\n"
    "  with either, the exit status is 0 when something was found, 3 when nothing was\n";

// The program's state, all of it here: the image, standard output's buffer and the
// analysis's storage.
d88::D88Image image;
d88::RunReader runReader(image);
// What an image of another format was decoded into, which the reader then reads.
formats::AnyImage anyImage;
output::StandardOutput standardOutput;
inspect::Analysis analysis;
// The cut of disk 0 that the map outlines, and the buffer its runs are read into.
cut::CutAccounts cutAccounts;
unsigned char cutBuffer[cut::kCutBufferSize];
d88::SectorSearch search;
d88::SearchPattern pattern;

// What the map outlines on each disk: the files and system areas of the disk's own file
// system where one is recognised; else, on disk 0, the runs of varnop's cut.
class DiskRuns : public inspect::RunSource {
public:
    const inspect::NamedRuns* runsOf(const d88::DiskReport& disk) override {
        if (holdsFloppyTracks(disk) && image.selectDisk(disk.index) &&
            fs::readFileSystem(image, fs::System::kNone, index_, volume_) ==
                fs::ReadResult::kRead) {
            inspect::runsOfVolume(volume_, index_, runs_);
            return &runs_;
        }
        if (disk.index != 0) return nullptr;
        inspect::runsOfCut(cutAccounts, runs_);
        return &runs_;
    }

private:
    // No file system keeps more records a track than the index holds: a disk whose tracks
    // hold more is none of theirs, and is not walked again for one.
    static bool holdsFloppyTracks(const d88::DiskReport& disk) {
        for (int t = 0; t < disk.trackCount; ++t) {
            if (disk.tracks[t].walk.records > fs::kMaxTrackRecords) return false;
        }
        return true;
    }

    fs::SectorIndex index_;
    fs::Volume volume_;
    inspect::NamedRuns runs_;
};
DiskRuns diskRuns;

// The scan read every header whole, so this happens only if the file shrank since.
void reportUnreadableDisk(const char* path, int k) {
    output::reportHeaderUnreadable(kProgram, path, k);
}

// 0: shown, no problem; 2: shown with a problem; 1: something could not be shown.
// A read of the image failed: not the end of the file, and no problem of the image.
void reportReadError(const char* path, int error) {
    output::reportReadError(kProgram, path, error);
}

enum class Form { kText, kJson, kMap, kFind };

// Opens the image for a report or a search; false, once it has said why, when there is none.
bool openImage(const char* path) {
    if (!output::openAnyImage(kProgram, anyImage, image, path)) return false;
    if (image.diskCount() == 0) {
        output::reportProblem(kProgram, output::Failure::kNoDiskImage, path, "no disk image found");
        image.close();
        return false;
    }
    return true;
}

int show(const char* path, Form form) {
    if (!openImage(path)) return 1;
    const auto unreadable = [path](int k) { reportUnreadableDisk(path, k); };
    inspect::ReportOutcome shown;
    if (form == Form::kJson) {
        inspect::JsonReport report(standardOutput, path);
        shown = inspect::showImage(image, analysis, report, unreadable);
    } else if (form == Form::kMap) {
        // The runs that varnop would cut from disk 0, as its run reads take them.
        image.selectDisk(0);
        cut::accountCut(runReader, cutBuffer, cutAccounts);
        for (const d88::RunAccount& account : cutAccounts.rows) {
            if (account.stop != d88::RunStop::kReadError) continue;
            reportReadError(path, account.readError);
            image.close();
            return 1;
        }
        inspect::MapReport report(standardOutput, diskRuns);
        shown = inspect::showImage(image, analysis, report, unreadable);
    } else {
        inspect::TextReport report(standardOutput);
        shown = inspect::showImage(image, analysis, report, unreadable);
    }
    image.close();
    if (shown.readError != 0) {
        // The lines shown so far stay; a JSON or SVG document would be cut short, so none is
        // shown (of one larger than the output buffer, what was handed over already stays).
        if (form != Form::kText) {
            standardOutput.discard();
        } else {
            standardOutput.flush();
        }
        reportReadError(path, shown.readError);
        return 1;
    }
    if (shown.unreadable) return 1;
    return shown.problem ? 2 : 0;
}

// --find and --find-hex: the exit status when the search went through and found nothing.
constexpr int kNothingFound = 3;

// Reads the pattern that follows --find or --find-hex; false, once it has said why, when
// there is none.
bool readPattern(const char* option, const char* text) {
    const bool hex = std::strcmp(option, "--find-hex") == 0;
    const d88::PatternError error =
        hex ? d88::patternFromHex(text, pattern) : d88::patternFromText(text, pattern);
    if (error == d88::PatternError::kNone) return true;
    if (error == d88::PatternError::kEmpty) {
        output::reportProblem(kProgram, output::Failure::kNothingToSearchFor, option,
                              "nothing to search for");
    } else if (error == d88::PatternError::kTooLong) {
        output::reportProblemf(kProgram, output::Failure::kPatternTooLong, option,
                               "longer than %d bytes", d88::kMaxSearchPattern);
    } else {
        output::reportProblemQuoting(kProgram, output::Failure::kNotHex, option,
                                     "not bytes in pairs of hexadecimal digits", text);
    }
    return false;
}

// Every hit of the pattern in the sector data of every disk that the reports show.
int find(const char* path) {
    if (!openImage(path)) return 1;
    d88::analyzeFile(image, analysis.fileReport);
    if (image.readError() != 0) {
        reportReadError(path, image.readError());
        image.close();
        return 1;
    }
    inspect::FindReport report(standardOutput);
    std::int64_t hits = 0;
    bool unreadable = false;
    for (int k = 0; k < analysis.fileReport.diskCount; ++k) {
        const d88::DiskSearch searched = search.searchDisk(image, k, pattern, report);
        hits += searched.hits;
        if (searched.readError != 0) {
            // The hits shown so far stay; after the failed read none is drawn from it.
            standardOutput.flush();
            reportReadError(path, searched.readError);
            image.close();
            return 1;
        }
        if (!searched.selected) {
            standardOutput.flush();
            reportUnreadableDisk(path, k);
            unreadable = true;
        }
    }
    image.close();
    if (unreadable) return 1;
    return hits > 0 ? 0 : kNothingFound;
}

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    cli::failWritesOverFileSizeLimit();
    // d88info [--json | --map | --find TEXT | --find-hex HEX] IMAGE; --help (on Windows
    // also /?) and --version stand alone.
    int status = 0;
    if (argc == 2 && cli::isHelpOption(argv[1])) {
        standardOutput.text(kUsage);
        standardOutput.text(kOtherForm);
        standardOutput.text(cli::kHelpOptions);
        standardOutput.text(kOtherFormEnd);
        standardOutput.text(kFindHelp);
    } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        standardOutput.text("d88info " D88INFO_VERSION "\n");
    } else {
        Form form = Form::kText;
        int at = 1;
        if (at < argc && std::strcmp(argv[at], "--json") == 0) {
            form = Form::kJson;
            ++at;
        } else if (at < argc && std::strcmp(argv[at], "--map") == 0) {
            form = Form::kMap;
            ++at;
        } else if (at < argc && (std::strcmp(argv[at], "--find") == 0 ||
                                 std::strcmp(argv[at], "--find-hex") == 0)) {
            // The pattern is the next argument, whatever it starts with.
            if (at + 1 >= argc || !readPattern(argv[at], argv[at + 1])) {
                std::fputs(kUsage, stderr);
                return 1;
            }
            form = Form::kFind;
            at += 2;
        }
        bool optionsEnded = false;
        if (at < argc && std::strcmp(argv[at], "--") == 0) {
            optionsEnded = true;
            ++at;
        }
        // An unknown option is a usage error; after "--" a path may start with '-'.
        if (argc - at != 1 || (!optionsEnded && argv[at][0] == '-' && argv[at][1] != '\0')) {
            std::fputs(kUsage, stderr);
            return 1;
        }
        status = form == Form::kFind ? find(argv[at]) : show(argv[at], form);
    }
    if (!output::finishStandardOutput(kProgram, standardOutput)) return 1;
    return status;
}
