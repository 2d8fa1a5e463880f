// The names files of a disk take on the host: the decoded name, with the characters a file
// system of Windows or POSIX refuses written as %XX, and a second name of one directory that
// folds together with an earlier one (upper and lower case alike) as NAME (2), NAME (3), ...
#pragma once

#include "fs/Volume.h"

namespace fs {

// Room for a host name: every stored byte as %XX, a dot, a trailing %XX, " (NNNN)", a zero.
constexpr int kMaxHostName = 3 * (kMaxNameBytes + kMaxExtensionBytes) + 2 + 9;

// Every file's host name, as d88get writes it and the page offers it: set(volume) works them out
// for all the volume's files at once, each among the names of its own directory.
class HostNames {
public:
    void set(const Volume& volume);
    const char* of(int file) const { return names_[file]; }
    // The host path of file i, the directories above it joined by `slash`, into `out` of
    // `room` bytes; zero-ended, cut short when it does not fit. Returns its length.
    int path(const Volume& volume, int i, char slash, char* out, int room) const;

private:
    // The names given so far, by a hash of their directory and folded name: each slot the file
    // that took it (-1: none), and for a name the next suffix to try for it.
    static constexpr int kSlots = 2 * kMaxFiles;
    int find(const Volume& volume, int parent, const char* name, unsigned hash) const;
    char names_[kMaxFiles][kMaxHostName];
    int slotFile_[kSlots];
    int slotNextSuffix_[kSlots];
};

// The host name of a stored name, with no suffix: the bytes a host refuses as %XX (ASCII
// \ / : * ? " < > | %, control bytes, bytes that decode to no character), a trailing dot or
// space too, as Windows drops them, and the last letter of a name Windows keeps for a device
// (CON, NUL, COM1, ...). Returns its length.
int hostNameOf(const FileEntry& file, char* out);

}  // namespace fs
