/*
 * Runs d88conv as a process: it prepares the standard streams and signals, answers the standard
 * options itself, and otherwise hands the command line to d88conv::run, whose result becomes the
 * exit status unless the output lines fail.
 */
#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "conv/Conv.h"
#include "d88/TemporaryFile.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace {

// The usage lines at the top repeat kUsage in Conv.cpp; change both together.
constexpr char kHelpStart[] =
    "usage: d88conv [--disk K] [--to FORMAT] [--geometry CYLxHEADSxSECTORSxSIZE] [--force] IN "
    "OUT\n"
    "Converts the disk image IN to OUT: D88 (.d88 .d77 .d68 .1dd), raw sector images (.2d\n"
    ".2dd .2hd .hdm .xdf .dsk .img .raw), FDI (.fdi), IMD (.imd) or HFE (.hfe), OUT's format\n"
    "from its extension or --to. IN's format is told by its content first, its extension\n"
    "second. A line says each kind of thing OUT cannot keep, with its count; a conversion\n"
    "that would lose sector data is refused unless --force. --disk K takes disk K of a file\n"
    "of several; --geometry gives a raw image's layout. Exit status 0 when nothing was lost,\n"
    "2 when OUT was written with losses, 1 on a refusal or an error.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (cli::answerStandardOption(argc, argv, {"d88conv", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    d88::prepareSignals();
    const int status = d88conv::run(argc, argv, standardOutput);
    // Finished last, since run() adds lines up to its end. When this fails the status is 1, even
    // if OUT has already been written in full.
    if (!output::finishStandardOutput("d88conv", standardOutput)) return 1;
    return status;
}
