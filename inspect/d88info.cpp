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
#include "d88/SectorSearch.h"
#include "inspect/FindReport.h"
#include "inspect/JsonReport.h"
#include "inspect/MapReport.h"
#include "inspect/Report.h"
#include "inspect/TextReport.h"

namespace {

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
d88info::Output output;
d88info::Analysis analysis;
// The cut of disk 0 that the map outlines, and the buffer its runs are read into.
varnop::CutAccounts cutAccounts;
unsigned char cutBuffer[varnop::kCutBufferSize];
d88::SectorSearch search;
d88::SearchPattern pattern;

// Paths come from outside: control bytes are shown escaped so that a path can neither forge
// a line nor drive the terminal, as in disk names. Other bytes pass through (UTF-8).
void printEscaped(std::FILE* stream, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (d88info::isControlByte(byte)) {
            std::fprintf(stream, "\\x%02X", byte);
        } else {
            std::putc(byte, stream);
        }
    }
}

// "d88info: PATH: " on standard error, for the reason that follows. Standard output is
// unbuffered but for Output's buffer, which the report flushes before anything is said here.
void printProblemStart(const char* path) {
    std::fputs("d88info: ", stderr);
    printEscaped(stderr, path);
    std::fputs(": ", stderr);
}

void printProblem(const char* path, const char* reason) {
    printProblemStart(path);
    std::fprintf(stderr, "%s\n", reason);
}

const char* openFailureReason(int error) {
    if (error == d88::kNotRegularFile) return "not a regular file";
    return std::strerror(error != 0 ? error : EIO);
}

// The scan read every header whole, so this happens only if the file shrank since.
void reportUnreadableDisk(const char* path, int k) {
    printProblemStart(path);
    std::fprintf(stderr, "disk %d: header no longer readable\n", k);
}

// What d88info prints is its product: true when all of it reached standard output.
bool finishStandardOutput() {
    output.flush();
    int error = output.writeError();
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "d88info: write error: %s\n", std::strerror(error));
    return false;
}

// 0: shown, no problem; 2: shown with a problem; 1: something could not be shown.
// A read of the image failed: not the end of the file, and no problem of the image.
void reportReadError(const char* path, int error) {
    printProblemStart(path);
    std::fprintf(stderr, "read error: %s\n", std::strerror(error));
}

enum class Form { kText, kJson, kMap, kFind };

// Opens the image for a report or a search; false, once it has said why, when there is none.
bool openImage(const char* path) {
    if (!image.open(path)) {
        if (image.readError() != 0) {
            reportReadError(path, image.readError());
        } else {
            printProblem(path, openFailureReason(image.openError()));
        }
        return false;
    }
    if (image.diskCount() == 0) {
        printProblem(path, "no disk image found");
        image.close();
        return false;
    }
    return true;
}

int show(const char* path, Form form) {
    if (!openImage(path)) return 1;
    const auto unreadable = [path](int k) { reportUnreadableDisk(path, k); };
    d88info::ReportOutcome shown;
    if (form == Form::kJson) {
        d88info::JsonReport report(output, path);
        shown = d88info::showImage(image, analysis, report, unreadable);
    } else if (form == Form::kMap) {
        // The runs that varnop would cut from disk 0, as its run reads take them.
        image.selectDisk(0);
        varnop::accountCut(image, cutBuffer, cutAccounts);
        for (const d88::RunAccount& account : cutAccounts.rows) {
            if (account.stop != d88::RunStop::kReadError) continue;
            reportReadError(path, account.readError);
            image.close();
            return 1;
        }
        d88info::MapReport report(output, cutAccounts);
        shown = d88info::showImage(image, analysis, report, unreadable);
    } else {
        d88info::TextReport report(output);
        shown = d88info::showImage(image, analysis, report, unreadable);
    }
    image.close();
    if (shown.readError != 0) {
        // The lines shown so far stay; a JSON or SVG document would be cut short, so none is
        // shown (of one larger than the output buffer, what was handed over already stays).
        if (form != Form::kText) {
            output.discard();
        } else {
            output.flush();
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
    std::fprintf(stderr, "d88info: %s: ", option);
    if (error == d88::PatternError::kEmpty) {
        std::fputs("nothing to search for\n", stderr);
    } else if (error == d88::PatternError::kTooLong) {
        std::fprintf(stderr, "longer than %d bytes\n", d88::kMaxSearchPattern);
    } else {
        std::fputs("not bytes in pairs of hexadecimal digits: ", stderr);
        printEscaped(stderr, text);
        std::fputs("\n", stderr);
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
    d88info::FindReport report(output);
    std::int64_t hits = 0;
    bool unreadable = false;
    for (int k = 0; k < analysis.fileReport.diskCount; ++k) {
        const d88::DiskSearch searched = search.searchDisk(image, k, pattern, report);
        hits += searched.hits;
        if (searched.readError != 0) {
            // The hits shown so far stay; after the failed read none is drawn from it.
            output.flush();
            reportReadError(path, searched.readError);
            image.close();
            return 1;
        }
        if (!searched.selected) {
            output.flush();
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
        output.text(kUsage);
        output.text(kOtherForm);
        output.text(cli::kHelpOptions);
        output.text(kOtherFormEnd);
        output.text(kFindHelp);
    } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        output.text("d88info " D88INFO_VERSION "\n");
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
    if (!finishStandardOutput()) return 1;
    return status;
}
