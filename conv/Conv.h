// d88conv: converts a disk image between D88, raw sector images, FDI, IMD and HFE, saying what
// the output's format cannot keep and refusing, unless forced, what would lose sector data.
#pragma once

#include "d88/ByteSink.h"
#include "d88/D88Image.h"
#include "formats/Geometry.h"
#include "formats/ImageFormat.h"
#include "formats/Losses.h"
#include "formats/Writing.h"
#include "output/Output.h"

namespace d88conv {

// Runs d88conv on its command line: d88conv [--disk K] [--to FORMAT] [--geometry G] [--force]
// [--] IN OUT. Its lines go to `said`. Returns its exit status: 0 when OUT keeps everything,
// 2 when it was written with losses (each kind said), 1 after a usage error, an input that
// cannot be read, a refusal or a failure to write.
int run(int argc, char** argv, output::Output& said);

// Writes disk `disk` of the open image `from` as `to` (not D88) into `out`, counting in `losses`
// what it cannot keep; `geometry` lays out a raw or FDI image, or null for the disk's own.
formats::WriteResult writeDiskAs(d88::D88Image& from, int disk, formats::Format to,
                                 const formats::Geometry* geometry, d88::ByteSink& out,
                                 formats::Losses& losses);

// "not kept: COUNT KIND", a line for each kind lost.
void sayLosses(output::Output& said, const formats::Losses& losses);

}  // namespace d88conv
