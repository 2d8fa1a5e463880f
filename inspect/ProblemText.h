// The words of a problem line: its code and the detail that says how much and where. Shared
// by the text and JSON reports; details are plain ASCII without quotes or backslashes.
#pragma once

#include "d88/Analysis.h"
#include "inspect/Output.h"

namespace d88info {

// A sector ID as c,h,r,n in decimal.
void writeId(Output& out, const d88::SectorId& id);

// The detail of `problem`; `track` is the track it belongs to, -1 for the file's and disks'.
void writeDetail(Output& out, const d88::Problem& problem, int track);

}  // namespace d88info
