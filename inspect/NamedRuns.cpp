/*
 * Turns a cut's accounts or a file system's volume into named runs, lists of track and position
 * pairs in one shared record pool. Both builders clear the target first, then for each run call
 * beginRun and add its records before beginning the next. Each run is a slice of the pool, from
 * `first` for `count` records. When the runs are used up a builder returns early, keeping what it
 * has gathered.
 */
#include "inspect/NamedRuns.h"

#include <cstdio>
#include <cstring>

#include "fs/FileSystem.h"

namespace inspect {

namespace {

// The slice starts at the pool's current end, so a new run must not begin until the previous one
// has all its records. A name too long for the field is cut short.
NamedRun* beginRun(NamedRuns& runs, const char* name, RunLayer layer) {
    if (runs.runCount == NamedRuns::kMaxRuns) return nullptr;
    NamedRun& run = runs.runs[runs.runCount++];
    std::snprintf(run.name, sizeof run.name, "%s", name);
    run.layer = layer;
    run.role = fs::SectorRole::kFile;
    run.damaged = false;
    run.labelTrack = -1;
    run.first = runs.recordCount;
    run.count = 0;
    return &run;
}

// `run` must be the one begun last, or its slice would take in another run's records. With the
// pool full the record is dropped and `count` stays as it was, so it covers stored records only.
void addRecord(NamedRuns& runs, NamedRun& run, int track, int position) {
    if (runs.recordCount == NamedRuns::kMaxRecords) return;
    runs.records[runs.recordCount++] = NamedRecord{track, position};
    ++run.count;
}

}  // namespace

void runsOfCut(const cut::CutAccounts& cut, NamedRuns& runs) {
    runs.clear();
    for (int row = 0; row < cut::kCutEntryCount; ++row) {
        const cut::CutEntry& entry = cut::cutTable[row];
        NamedRun* run = beginRun(runs, entry.name, RunLayer::kFile);
        if (run == nullptr) return;
        run->labelTrack = entry.track;
        const d88::RunAccount& account = cut.rows[row];
        for (int i = 0; i < account.sectorsListed(); ++i) {
            addRecord(runs, *run, account.sectors[i].track, account.sectors[i].position);
        }
    }
}

void runsOfVolume(const fs::Volume& volume, const fs::SectorIndex& index, NamedRuns& runs) {
    runs.clear();
    // The system areas first, so that the files' outlines are drawn over them.
    for (int s = 0; s < volume.logicalSectors;) {
        const fs::SectorRole role = volume.roles[s];
        // Stretches of equal role become one run each: boot, boot, table gives sectors 0 to 1,
        // then 2.
        int end = s + 1;
        while (end < volume.logicalSectors && volume.roles[end] == role) ++end;
        const bool system = role == fs::SectorRole::kBoot || role == fs::SectorRole::kId ||
                            role == fs::SectorRole::kTable ||
                            (role == fs::SectorRole::kDirectory && volume.owners[s] < 0) ||
                            role == fs::SectorRole::kSystem;
        if (system) {
            NamedRun* run = beginRun(runs, fs::sectorRoleName(role), RunLayer::kSystem);
            if (run == nullptr) return;
            run->role = role;
            for (int lsn = s; lsn < end; ++lsn) {
                const int found = index.find(lsn);
                // A logical sector with no record in the index is passed over, so a run can be
                // shorter than its stretch.
                if (found < 0) continue;
                addRecord(runs, *run, index.sector(found).track, index.sector(found).position);
            }
        }
        s = end;
    }
    bool labelled[d88::kTrackCount] = {};
    for (int i = 0; i < volume.fileCount; ++i) {
        const fs::FileEntry& f = volume.files[i];
        if (f.sectorCount == 0) continue;
        char path[NamedRun::kMaxName];
        fs::filePath(volume, i, '/', path, int(sizeof path));
        NamedRun* run = beginRun(runs, path, RunLayer::kFile);
        if (run == nullptr) return;
        run->damaged = f.state != fs::FileState::kWhole;
        for (int s = 0; s < f.sectorCount; ++s) {
            const fs::FileSector& sector = volume.sectors[f.firstSector + s];
            if (sector.sector < 0) continue;
            const fs::IndexedSector& found = index.sector(sector.sector);
            // Tested before addRecord raises `count`, so only the file's first located record can
            // claim a label. If two files begin on track 5, the first gets labelTrack 5 and the
            // second keeps -1.
            if (run->count == 0 && !labelled[found.track]) {
                // One name a row: the first file that begins there.
                run->labelTrack = found.track;
                labelled[found.track] = true;
            }
            addRecord(runs, *run, found.track, found.position);
        }
    }
}

}  // namespace inspect
