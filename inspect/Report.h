// The walk of a report over an image: the file's problems, then every disk to show, each
// analyzed into the one DiskReport and handed to the report (TextReport, JsonReport).
#pragma once

#include "d88/Analysis.h"

namespace inspect {

// What a report of an image came to.
struct ReportOutcome {
    bool problem = false;     // at least one problem was shown
    bool unreadable = false;  // a disk could not be shown
    // The errno value of a read of the image that failed; the report stopped before the disk
    // that met it, since what the analysis drew from that read is not what the image holds.
    int readError = 0;
};

// The analysis's storage: the file, the outline of every disk, and one disk at a time. A
// disk's report takes megabytes, so the program keeps it in static storage.
struct Analysis {
    d88::FileReport fileReport;
    d88::DiskOutline outlines[d88::kMaxDisks];
    d88::DiskReport diskReport;
};

// The report reads what the analysis found and nothing else: file(fileReport), then
// disk(diskReport) for every disk, end(). A report that lays out every disk before it shows
// the first (Report::kLaysOutEveryDisk) is handed their outlines with the file's report.
// `unreadable(k)` says, in the program's words, that the header of disk k can no longer be
// read.
template <typename Report, typename UnreadableDisk>
ReportOutcome showImage(d88::D88Image& image, Analysis& analysis, Report& report,
                        UnreadableDisk unreadable) {
    d88::FileReport& fileReport = analysis.fileReport;
    d88::DiskReport& diskReport = analysis.diskReport;
    ReportOutcome shown;
    d88::analyzeFile(image, fileReport);
    shown.problem = fileReport.problemCount > 0;
    if constexpr (Report::kLaysOutEveryDisk) {
        d88::outlineDisks(image, fileReport, analysis.outlines);
        report.file(fileReport, analysis.outlines);
    } else {
        report.file(fileReport);
    }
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

}  // namespace inspect
