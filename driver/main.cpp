#include "cli/Console.h"
#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "d88/TemporaryFile.h"
#include "driver/Varnop.h"

namespace {

constexpr char kHelpStart[] =
    "Usage: varnop [d88file]\n"
    "Cuts the fifteen files DRIVER, MUS00 to MUS04 and PCM00 to PCM08 out of the first\n"
    "disk of the D88 image d88file into the current folder, replacing files of those\n"
    "names, with a line for each file. Exit status 0 when all fifteen were written.\n";
constexpr char kHelpEnd[] = "An image named like one of these is reached as ./--help.\n";


}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (cli::answerStandardOption(argc, argv, {"varnop", VARNOP_VERSION, kHelpStart, kHelpEnd})) {
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    d88::prepareSignals();
    const int status = driver::run(argc, argv);
    // Started from Explorer, the window would close before anyone could read it.
    cli::holdOwnConsole(status == 0 ? "varnop wrote the files into " : nullptr);
    return status;
}
