// The walk of a report over an image: the file's problems, then every disk to show, each
// analyzed into the one DiskReport and handed to the report (TextReport, JsonReport).
#pragma once

#include "d88/Analysis.h"

namespace d88info {

// Says, in the program's words, that the header of disk `k` can no longer be read.
using UnreadableDisk = void (*)(int k);

struct Shown {
    bool problem = false;     // at least one problem was shown
    bool unreadable = false;  // a disk could not be shown
    // The errno value of a read of the image that failed; the report stopped before the disk
    // that met it, since what the analysis drew from that read is not what the image holds.
    int readError = 0;
};

// The analysis's storage: the file, and one disk at a time.
extern d88::FileReport fileReport;
extern d88::DiskReport diskReport;

template <typename Report>
Shown showImage(d88::D88Image& image, Report& report, UnreadableDisk unreadable) {
    Shown shown;
    d88::analyzeFile(image, fileReport);
    shown.problem = fileReport.problemCount > 0;
    report.file(fileReport);
    for (int k = 0; k < fileReport.diskCount; ++k) {
        const bool analyzed = d88::analyzeDisk(image, k, diskReport);
        if (image.readError() != 0) {
            shown.readError = image.readError();
            return shown;
        }
        // The scan read every header whole, so this fails only if the file shrank since.
        if (!analyzed) {
            report.flush();
            unreadable(k);
            shown.unreadable = true;
            continue;
        }
        if (diskReport.problemCount > 0 || diskReport.trackProblemCount > 0) shown.problem = true;
        report.disk(diskReport);
    }
    report.end();
    return shown;
}

}  // namespace d88info
