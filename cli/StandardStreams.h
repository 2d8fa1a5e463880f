// What the command-line programs share in their dealings with the operating system.
#pragma once

namespace cli {

// Gives each closed standard stream (input, output, error) a stand-in that cannot be written,
// so that no file the program opens later takes its number and receives what was meant for the
// stream. Writes to a stream that was closed still fail. Call first thing in main.
void reserveStandardStreams();

// Makes a write over a file-size limit (ulimit -f) fail with EFBIG, for the program to report,
// instead of ending the process with SIGXFSZ. Where there are no such limits, does nothing.
void failWritesOverFileSizeLimit();

}  // namespace cli
