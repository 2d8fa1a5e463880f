// What the tests of d88diff, d88merge and d88split share: dumps of one disk, damaged in
// chosen places, and what a disk holds sector by sector.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "d88/D88Image.h"
#include "d88/SectorMatch.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace testsupport {

// A sector by its place: disk, track, its ID and its occurrence of that ID in the track.
using SectorKey = std::tuple<int, int, int, int, int, int, int>;

struct SectorCopy {
    d88test::Bytes data;
    int status;

    bool operator==(const SectorCopy& other) const {
        return data == other.data && status == other.status;
    }
};

// Every sector of every disk of the image at `path`, with its data and status.
inline std::map<SectorKey, SectorCopy> sectorsOf(const std::string& path) {
    std::map<SectorKey, SectorCopy> sectors;
    d88::D88Image image;
    if (!image.open(path.c_str())) return sectors;
    static d88::TrackSectors track;
    for (int k = 0; k < image.diskCount(); ++k) {
        image.selectDisk(k);
        for (int t = 0; t < d88::kTrackCount; ++t) {
            d88::loadTrackSectors(image, t, track);
            std::map<std::tuple<int, int, int, int>, int> seen;
            for (int i = 0; i < track.count; ++i) {
                const d88::SectorDetails& s = track.sectors[i];
                const d88::SectorId id = s.id();
                const int occurrence = seen[{id.c, id.h, id.r, id.n}]++;
                d88test::Bytes data(static_cast<std::size_t>(d88::heldDataSize(image, s)));
                image.readFileBytes(s.dataOffset, data.data(), int(data.size()));
                sectors[{k, t, id.c, id.h, id.r, id.n, occurrence}] = {data, s.status()};
            }
        }
    }
    return sectors;
}

// Runs `program` with `args` in the folder `dir`.
inline RunResult runIn(const std::string& program, const ScratchDir& dir,
                       const std::vector<std::string>& args) {
    RunOptions options;
    options.workDir = dir.path();
    return runProgram(program, args, options);
}

// Sector `r` of `track` of `disk`.
inline d88test::Sector& sectorOf(d88test::Disk& disk, int track, int r, int occurrence = 0) {
    for (d88test::Sector& s : disk.tracks[track].sectors) {
        if (s.id.r == r && occurrence-- == 0) return s;
    }
    static d88test::Sector none;
    ADD_FAILURE() << "no sector " << r << " on track " << track;
    return none;
}

// Marks sector `r` of `track` with `status`, its data made wrong as a dumping tool that met
// the error would leave it.
inline void damage(d88test::Disk& disk, int track, int r, unsigned char status = 0xB0) {
    d88test::Sector& s = sectorOf(disk, track, r);
    s.status = status;
    for (std::size_t i = 3; i < s.data.size(); i += 7) s.data[i] ^= 0x5A;
}

inline void removeSector(d88test::Disk& disk, int track, int r) {
    auto& sectors = disk.tracks[track].sectors;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        if (sectors[i].id.r == r) {
            sectors.erase(sectors.begin() + long(i));
            return;
        }
    }
}

// Cuts `track` short after its first `keep` stored records, as a dump that lost the track's end.
inline void cutTrack(d88test::Disk& disk, int track, std::size_t keep) {
    disk.tracks[track].sectors.resize(keep);
}

}  // namespace testsupport
