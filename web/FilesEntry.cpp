// The browser page's entry points for the files of a disk's own file system: the listing as
// d88ls --json gives it, a file's bytes as d88get writes them, and the disk's map with the
// files and system areas outlined. Called on the images the page has placed in the image
// folder; what they give arrives on standard output.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdio>

#include "d88/D88Image.h"
#include "fs/FileSystem.h"
#include "fscommand/VolumeJson.h"
#include "inspect/MapReport.h"
#include "inspect/NamedRuns.h"
#include "output/Output.h"

namespace {

constexpr char kImageFolder[] = "/image";

d88::D88Image image;
fs::SectorIndex sectorIndex;
fs::Volume volume;
inspect::NamedRuns runs;
d88::DiskReport diskReport;
d88::FileReport fileReport;
output::StandardOutput standardOutput;
unsigned char sectorBytes[16384];

// Opens `name` with disk `k` selected and its file system read: 0 when one was read, 3 when
// none was recognised, 1 when there is no such disk or a read failed.
int readFiles(const char* name, int k) {
    if (chdir(kImageFolder) != 0 || !image.open(name)) return 1;
    if (k < 0 || k >= image.diskCount() || !image.selectDisk(k)) return 1;
    switch (fs::readFileSystem(image, fs::System::kNone, sectorIndex, volume)) {
        case fs::ReadResult::kRead: return 0;
        case fs::ReadResult::kNotRecognised: return 3;
        case fs::ReadResult::kReadError: return 1;
    }
    return 1;
}

}  // namespace

extern "C" {

// The files of disk `k` as d88ls --json lists them, one JSON document on standard output
// (with the candidates' scores alone when no file system is recognised); d88ls's exit status
// but 2: 0 read, 3 none recognised, 1 no such disk or a read error (nothing written).
EMSCRIPTEN_KEEPALIVE int varnopFiles(const char* name, int k) {
    const int status = readFiles(name, k);
    if (status != 1) fscommand::writeVolumeJson(standardOutput, name, k, volume, nullptr, status == 0);
    image.close();
    standardOutput.flush();
    return status;
}

// The bytes of file `i` of disk `k` on standard output, as d88get writes them: cut to its
// length, the spoiled bytes as stored, zeros where a sector is missing, and of a broken chain
// what was found. 1 when there is no such file or a read failed.
EMSCRIPTEN_KEEPALIVE int varnopFileBytes(const char* name, int k, int i) {
    int status = readFiles(name, k) == 0 && i >= 0 && i < volume.fileCount ? 0 : 1;
    if (status == 0) {
        const fs::FileEntry& f = volume.files[i];
        for (int s = 0; s < f.sectorCount; ++s) {
            const int count = fs::fileBytesOf(sectorIndex, volume.sectors[f.firstSector + s], sectorBytes);
            std::fwrite(sectorBytes, 1, std::size_t(count), stdout);
        }
        std::fflush(stdout);
        if (image.readError() != 0) status = 1;
    }
    image.close();
    return status;
}

// The map of disk `k` alone, as varnopMap draws it, with the files and system areas of its
// file system outlined instead of the cut's runs; 1 when there is no such disk or no file
// system on it.
EMSCRIPTEN_KEEPALIVE int varnopFileMap(const char* name, int k) {
    int status = readFiles(name, k);
    if (status == 0) {
        d88::analyzeFile(image, fileReport);
        status = d88::analyzeDisk(image, k, diskReport) ? 0 : 1;
    }
    if (status == 0) {
        inspect::runsOfVolume(volume, sectorIndex, runs);
        inspect::MapReport::writeDisk(standardOutput, diskReport, &runs,
                                      inspect::MapReport::RecordFields::kPlaceAndR);
    }
    image.close();
    standardOutput.flush();
    return status == 0 ? 0 : 1;
}

}  // extern "C"
