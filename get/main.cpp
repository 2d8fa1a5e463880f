#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "d88/TemporaryFile.h"
#include "get/Get.h"
#include "output/Output.h"

namespace {

constexpr char kHelpStart[] =
    "usage: d88get [--disk K] [--fs NAME] [-C DIR] [--sectors] [--] IMAGE [NAME...]\n"
    "Writes the files of the file system on disk K (0 unless told) of the D88 file IMAGE,\n"
    "or those NAMEs, into the folder DIR (the current one unless told), each with the\n"
    "bytes the file system holds, cut to its length; --sectors writes every sector of its\n"
    "chain whole instead. Names a host refuses are written with %XX; a second name that\n"
    "folds together with one before it as NAME (2). A line for each file written: its\n"
    "name there, a tab, its stored name in hexadecimal. Exit status as d88ls: 0 every\n"
    "file whole, 2 one damaged or a problem found, 3 no file system, 1 an error.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (cli::answerStandardOption(argc, argv, {"d88get", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    d88::prepareSignals();
    return d88get::run(argc, argv, standardOutput);
}
