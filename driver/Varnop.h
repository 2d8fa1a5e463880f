// The varnop program: cuts the files of the cut table out of the first disk image of a D88
// file into the current folder.
#pragma once

#include "d88/RunReader.h"

namespace driver {

// Runs the program on its command line and returns its exit status: 0 when every file was
// written, 1 after a usage or open error or when a file could not be written. The image it
// opens is the driver's one D88Image, of static storage: run() opens it, selects its first
// disk, cuts every row of the cut table from it with cutFile and closes it.
int run(int argc, char** argv);

// What run() does with the image at `path` once the command line is checked, on disk `disk`
// of the image instead of the first: the browser page cuts any disk.
int cutDisk(const char* path, int disk);

// Where a cut's files go instead of the current folder: each file's bytes as cut, handed over
// where cutFile would write them.
class CutFiles {
public:
    virtual void file(const char* name, const unsigned char* bytes, int length) = 0;

protected:
    ~CutFiles() = default;
};

// cutDisk on the image read from `source`, its files handed to `files`: the page's cut, which
// says what varnop says on standard output and standard error.
int cutDisk(d88::ByteSource& source, int disk, CutFiles& files);

// Cuts one file from the image of `reader`, which the caller has opened with its disk selected
// (as run() does): reads skip + length bytes of consecutive sectors starting at sector
// sectorIndex + 1 of `track`, over the cut's sectors of every track, and writes `length` of
// them, from `skip` on, to the file `name`. Bytes the image does not hold are written as
// zeros and reported. A read error leaves the file as it was: one that the image already
// holds (selectDisk could not read the header) fails every row, as does an image whose
// identity could not be told when it was opened (no output name could then be told from it);
// one that this row's run meets fails this row, and is cleared so that the next row tries
// again. The run goes through the driver's one cut buffer (cutBuffer, of static storage,
// shared by all rows), so calls must not overlap. False when the file was not written.
bool cutFile(d88::RunReader& reader, const char* name, int track, int sectorIndex, int skip,
             int length);

}  // namespace driver
