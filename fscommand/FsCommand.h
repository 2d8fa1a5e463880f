// What d88ls and d88get share: their options (--disk K, --fs NAME), the reading of one disk's
// file system with the messages of what went wrong, the files a command line names, and the
// words of a problem.
#pragma once

#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fs/Volume.h"
#include "output/Output.h"

namespace fscommand {

// Exit statuses of both programs.
constexpr int kAllWhole = 0;
constexpr int kError = 1;
constexpr int kDamaged = 2;
constexpr int kNoFileSystem = 3;

// Takes --disk K or --fs NAME at argv[at] (and its value after it), moving `at` past them.
// 1 when it took one, 0 when argv[at] is neither, -1 when its value is wrong (said on standard
// error as "PROGRAM: OPTION: reason").
int takeCommonOption(const char* program, int argc, char** argv, int& at, int& disk,
                     fs::System& forced);

// Opens `path`, selects disk `disk` and reads its file system into `volume`. kAllWhole when it
// was read, kNoFileSystem when none was recognised (nothing said), kError once it has said why
// not ("no disk image found", "no disk K", a read error, "FS does not fit the disk").
int readDisk(const char* program, const char* path, int disk, fs::System forced,
             d88::D88Image& image, fs::SectorIndex& index, fs::Volume& volume);

// Whether `name` from the command line names file i: its path (directories joined by '/'),
// upper and lower case of ASCII alike, or a directory above it.
bool names(const fs::Volume& volume, int i, const char* name);

// The words of `p`: "CODE: DETAIL", files named by their paths.
void writeProblem(output::Output& out, const fs::Volume& volume, const fs::Problem& p);

// The file's path, its names joined by '/', control bytes escaped.
void writePath(output::Output& out, const fs::Volume& volume, int i);

// "n88-basic 2D: 12 of 100, its reserved clusters are not marked reserved", a line a
// candidate.
void writeCandidates(output::Output& out, const fs::Volume& volume);

}  // namespace fscommand
