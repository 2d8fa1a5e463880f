/*
 * Answers the standard options itself and hands any other command line to d88ls::run, whose result
 * becomes the exit status. The standard streams are reserved first, before an option is answered
 * or an image is read.
 */
#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "ls/List.h"
#include "output/Output.h"

namespace {

constexpr char kHelpStart[] =
    "usage: d88ls [--json] [--disk K] [--fs NAME] [--] IMAGE [NAME...]\n"
    "Lists the files of the file system on disk K (0 unless told) of the D88 file IMAGE,\n"
    "or those NAMEs: type, size, state (whole, damaged, partial) and name, then the\n"
    "problems found. NAME is n88-basic, hu-basic, f-basic or fat12 for --fs, which reads\n"
    "the disk as that file system whatever it looks like. --json gives everything known\n"
    "of the files and their sectors. Exit status 0 when every file is whole, 2 when one\n"
    "is damaged or a problem was found, 3 when no file system was recognised, 1 on an\n"
    "error.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    // A true result means the command line has been dealt with, so the program ends with 0 and
    // reads no image.
    if (cli::answerStandardOption(argc, argv, {"d88ls", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    return d88ls::run(argc, argv, standardOutput);
}
