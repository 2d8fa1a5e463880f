#include <cstdio>
#include <cstring>

#include "cli/Console.h"
#include "cli/ProgramMain.h"
#include "cli/StandardStreams.h"
#include "driver/TemporaryFile.h"
#include "driver/Varnop.h"

namespace {

constexpr char kHelpStart[] =
    "Usage: varnop [d88file]\n"
    "Cuts the fifteen files DRIVER, MUS00 to MUS04 and PCM00 to PCM08 out of the first\n"
    "disk of the D88 image d88file into the current folder, replacing files of those\n"
    "names, with a line for each file. Exit status 0 when all fifteen were written.\n";
constexpr char kHelpEnd[] = "An image named like one of these is reached as ./--help.\n";

void printHelp() {
    std::fputs(kHelpStart, stdout);
    std::printf("  varnop %-12s shows this\n", cli::kHelpOptions);
    std::printf("  varnop %-12s shows the version\n", "--version");
    std::fputs(kHelpEnd, stdout);
}

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    // The options stand alone, so that any other command line is the one it always was.
    if (argc == 2 && cli::isHelpOption(argv[1])) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("varnop " VARNOP_VERSION "\n", stdout);
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    varnop::prepareSignals();
    const int status = varnop::run(argc, argv);
    // Started from Explorer, the window would close before anyone could read it.
    cli::holdOwnConsole(status == 0 ? "varnop wrote the files into " : nullptr);
    return status;
}
