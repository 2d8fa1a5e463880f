/*
 * Prepares the process's streams, answers a standard option itself with status 0, and otherwise
 * hands the command line to diff::run, which gets the one output object that is finished here
 * afterwards.
 */
#include "cli/ProgramMain.h"
#include "cli/StandardOptions.h"
#include "cli/StandardStreams.h"
#include "diff/Diff.h"
#include "output/Messages.h"
#include "output/Output.h"

namespace {

constexpr char kHelpStart[] =
    "usage: d88diff [--json] A B\n"
    "Compares the D88 files A and B disk by disk and sector by sector, sectors matched\n"
    "by their ID, and prints one line per difference, then a summary. Exit status 0\n"
    "when they hold the same content (disk names and write protect aside), 1 when they\n"
    "differ, 2 on trouble.\n";

output::StandardOutput standardOutput;

}  // namespace

int programMain(int argc, char** argv) {
    cli::reserveStandardStreams();
    cli::failWritesOverFileSizeLimit();
    if (cli::answerStandardOption(argc, argv, {"d88diff", DUMPS_VERSION, kHelpStart, nullptr})) {
        return 0;
    }
    const int status = diff::run(argc, argv, standardOutput);
    // The status waits until the output is finished: a comparison that returned 0 or 1 still exits
    // with kTrouble when finishing fails.
    if (!output::finishStandardOutput("d88diff", standardOutput)) return diff::kTrouble;
    return status;
}
