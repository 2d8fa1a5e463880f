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

// The index of IMAGE in argv, after the options: --disk K, --fs NAME, and those `own(at)`
// takes (returning as takeCommonOption does, moving `at` past them). `--` ends the options.
// -1 when the command line is wrong: said, with `usage` after it.
template <typename Own>
int takeOptions(const char* program, const char* usage, int argc, char** argv, int& disk,
                fs::System& forced, Own own);

// Marks in `chosen` the files that `names` name (every file when there are none), and says
// "PROGRAM: NAME: no such file on the disk" of each that names none: false then.
bool chooseFiles(const char* program, const fs::Volume& volume, char** names, int nameCount,
                 bool* chosen);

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

// Says "PROGRAM: OPTION: unknown option" when `unknown`, then `usage`; returns -1.
int commandLineWrong(const char* program, const char* usage, const char* unknown);

template <typename Own>
int takeOptions(const char* program, const char* usage, int argc, char** argv, int& disk,
                fs::System& forced, Own own) {
    int at = 1;
    while (at < argc && argv[at][0] == '-' && argv[at][1] != '\0') {
        if (argv[at][1] == '-' && argv[at][2] == '\0') {
            ++at;
            break;
        }
        const char* option = argv[at];
        int taken = own(at);
        if (taken == 0) taken = takeCommonOption(program, argc, argv, at, disk, forced);
        if (taken <= 0) return commandLineWrong(program, usage, taken == 0 ? option : nullptr);
    }
    if (at >= argc) return commandLineWrong(program, usage, nullptr);
    return at;
}

}  // namespace fscommand
