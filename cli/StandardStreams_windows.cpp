#include "cli/StandardStreams.h"

namespace cli {

// Nothing to do: the C runtime keeps the numbers 0 to 2 for the standard streams even when a
// stream has no handle, so a file the program opens never takes one of them.
void reserveStandardStreams() {}

void failWritesOverFileSizeLimit() {}

}  // namespace cli
