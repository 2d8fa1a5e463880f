// Everything known of a volume's files as one JSON document: d88ls --json and the page.
#pragma once

#include "fs/Volume.h"
#include "output/Output.h"

namespace fscommand {

// The document for disk `disk` of the image at `path`: its geometry, every file system's fit,
// and, when `recognised`, the file system, its files (those of `shown`, or all when it is
// null) with their sectors, the roles of its sectors and its problems.
void writeVolumeJson(output::Output& out, const char* path, int disk, const fs::Volume& volume,
                     const bool* shown, bool recognised);

}  // namespace fscommand
