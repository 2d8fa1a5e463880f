#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "d88/TemporaryFile.h"
#include "merge/Merge.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace {

constexpr char kHelpStart[] =
    "usage: d88merge [--json] [--take DISK:TRACK:C,H,R,N[#M]=INPUT]... -o OUT IN1 IN2 [IN...]\n"
    "Merges two to sixteen dumps of one disk into the D88 image OUT: for every sector,\n"
    "a copy the dumps mark as sound, and of sound copies that differ, the one most\n"
    "agree with; --take chooses instead. One line per sector repaired, filled, in\n"
    "conflict, still bad or left out, named as --take reads it, then a summary. Exit\n"
    "status 0 when every sector is sound and none in conflict, 2 when OUT was written\n"
    "with some that are not, 1 on an error.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    if (cli::answerStandardOption(argc, argv, {"d88merge", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    // A closed standard output or a file-size limit makes a write fail instead of ending the
    // process, and an interruption takes the temporary being written with it.
    d88::prepareSignals();
    const int status = merge::run(argc, argv, standardOutput);
    if (!output::finishStandardOutput("d88merge", standardOutput)) return 1;
    return status;
}
