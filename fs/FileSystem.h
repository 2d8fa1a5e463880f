// The file system of one disk: recognised from its sectors alone, or forced by name, and read
// into a Volume. The library never prints; programs word the volume as they like.
#pragma once

#include "d88/D88Image.h"
#include "fs/SectorIndex.h"
#include "fs/Volume.h"

namespace fs {

enum class ReadResult {
    kRead,           // a file system was recognised (or forced) and read
    kNotRecognised,  // none scored kRecognitionThreshold: the volume's candidates say how close
    kReadError,      // a read of the image failed (image.readError() says why)
};

// The file system of `name` ("n88-basic", "hu-basic", "f-basic", "fat12"); false for another.
bool systemByName(const char* name, System& system);

// Reads the file system of the selected disk of `image` into `volume`, the one that fits
// best, or `forced` whatever its score when it is not System::kNone. The disk's sectors are
// indexed into `index`, which the volume's sectors refer to.
ReadResult readFileSystem(d88::D88Image& image, System forced, SectorIndex& index, Volume& volume);

// The bytes of the file that `sector` holds (sector.length of them) into `dest`, as the disk
// stores them: zeros where it holds none. `dest` holds a whole sector. Returns sector.length.
int fileBytesOf(const SectorIndex& index, const FileSector& sector, unsigned char* dest);

// The path of file i in its volume, the names of the directories above it joined by `slash`,
// into `out` of `room` bytes; zero-ended, cut short when it does not fit. Returns its length.
int filePath(const Volume& volume, int i, char slash, char* out, int room);

}  // namespace fs
