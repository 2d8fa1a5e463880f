/*
 * Decides which of four disk layouts a disk holds and has that layout's reader fill the volume.
 * The sectors are indexed first, because the fit tests and the readers work from the index alone.
 * All four layouts are scored even when one is forced, so the volume's candidates are complete
 * whatever the result.
 */
#include "fs/FileSystem.h"

#include <cstring>

#include "fs/Layouts.h"

namespace fs {

int fitScore(int tableSound, int tableEntries, int directorySound, int directoryEntries) {
    // Division rounds down, so one unsound entry already costs a point: 159 sound of 160 gives 29,
    // not 30.
    const int table = tableEntries > 0 ? 30 * tableSound / tableEntries : 30;
    const int directory = directoryEntries > 0 ? 30 * directorySound / directoryEntries : 30;
    return 40 + table + directory;
}

bool systemByName(const char* name, System& system) {
    for (int s = 1; s < kSystemCount; ++s) {
        if (std::strcmp(name, kSystemNames[s]) == 0) {
            system = System(s);
            return true;
        }
    }
    return false;
}

ReadResult readFileSystem(d88::D88Image& image, System forced, SectorIndex& index, Volume& volume) {
    clearVolume(volume);
    if (!index.build(image)) return ReadResult::kReadError;
    volume.geometry = index.geometry();
    // Both arrays follow the order of System's values, as a forced system picks its entry by value
    // less one.
    Candidate (*const fits[])(const SectorIndex&) = {fitN88Basic, fitHuBasic, fitFBasic, fitFat12};
    void (*const reads[])(const SectorIndex&, const Candidate&, Volume&) = {
        readN88Basic, readHuBasic, readFBasic, readFat12};
    int best = -1;
    for (int k = 0; k < kSystemCount - 1; ++k) {
        volume.candidates[k] = fits[k](index);
        // On equal scores the earlier layout stays best.
        if (best < 0 || volume.candidates[k].score > volume.candidates[best].score) best = k;
    }
    int chosen = -1;
    if (forced != System::kNone) {
        chosen = int(forced) - 1;
        // A layout that cannot even be laid over the disk is not read.
        if (volume.candidates[chosen].variant[0] == '\0') return ReadResult::kNotRecognised;
    } else if (volume.candidates[best].score >= kRecognitionThreshold) {
        chosen = best;
    }
    if (chosen < 0) return ReadResult::kNotRecognised;
    // Only an error that first appears during the reading below turns the result into kReadError.
    const int earlierError = image.readError();
    reads[chosen](index, volume.candidates[chosen], volume);
    if (earlierError == 0 && image.readError() != 0) return ReadResult::kReadError;
    return ReadResult::kRead;
}

int fileBytesOf(const SectorIndex& index, const FileSector& sector, unsigned char* dest) {
    std::memset(dest, 0, std::size_t(sector.length));
    if (sector.sector >= 0 && sector.length > 0) index.read(sector.sector, dest, sector.length);
    return sector.length;
}

int filePath(const Volume& volume, int i, char slash, char* out, int room) {
    // Joins the decoded names, where HostNames::path joins the host's.
    return joinPath(volume, i, slash, out, room, [&volume](int j) { return volume.files[j].text; });
}

}  // namespace fs
