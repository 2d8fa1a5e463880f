#include "cli/ProgramMain.h"
#include "cli/StandardStreams.h"
#include "driver/TemporaryFile.h"
#include "driver/Varnop.h"

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    varnop::prepareSignals();
    return varnop::run(argc, argv);
}
