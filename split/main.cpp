#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "d88/TemporaryFile.h"
#include "split/Split.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace {

constexpr char kHelpStart[] =
    "usage: d88split IMAGE\n"
    "Writes each disk of the D88 file IMAGE as a file of its own in the current folder,\n"
    "STEM.K.d88: STEM is IMAGE's name without its extension, K the disk's number as\n"
    "d88info shows it, from 0: the disk's bytes as the file holds them. One line for\n"
    "each file written. Exit status 0 when every disk was written, 2 when bytes of\n"
    "IMAGE lie in no disk (stray bytes, more than 64 disks), 1 on an error.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (cli::answerStandardOption(argc, argv, {"d88split", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    d88::prepareSignals();
    const int status = split::run(argc, argv, standardOutput);
    if (!output::finishStandardOutput("d88split", standardOutput)) return 1;
    return status;
}
