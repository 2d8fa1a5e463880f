// The text report: one record a line, each problem on its own line right after the line it
// belongs to, so that grep '^track 55 ' shows a track with its problems.
#pragma once

#include "d88/Analysis.h"
#include "output/Output.h"
#include "inspect/ProblemText.h"

namespace inspect {

class TextReport {
public:
    static constexpr bool kLaysOutEveryDisk = false;
    explicit TextReport(output::Output& out) : out_(out) {}
    void file(const d88::FileReport& file);
    void disk(const d88::DiskReport& disk);
    void end() { out_.flush(); }
    void flush() { out_.flush(); }

private:
    void track(const d88::DiskReport& disk, const d88::TrackReport& track);
    void problem(const char* kind, int number, const d88::Problem& problem);

    output::Output& out_;
    RepeatedProblem repeated_;
};

}  // namespace inspect
