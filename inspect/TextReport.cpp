/*
 * Writes the report as plain lines: a disk line, its problems, then its tracks, each followed by
 * its own problems. All problem lines, whether of the file, a disk or a track, go through one
 * helper and share the one remembered text in repeated_. Lines are left in the output until it is
 * flushed, which end() does after the last disk.
 */
#include "inspect/TextReport.h"

#include "inspect/ProblemText.h"

namespace inspect {

void TextReport::problem(const char* kind, int number, const d88::Problem& problem) {
    out_.text(kind);
    // A negative number means the line belongs to the file, which has no index to show.
    if (number >= 0) {
        out_.put(' ');
        out_.decimal(number);
    }
    out_.literal(" problem ");
    // The prefix stays outside the remembered text because it changes from track to track. The
    // newline is inside, so a copied problem still ends its line.
    repeated_.write(out_, problem, [&problem](output::Output& out) {
        out.text(d88::problemCodeName(problem.code()));
        out.literal(": ");
        writeDetail(out, problem);
        out.put('\n');
    });
}

void TextReport::file(const d88::FileReport& file) {
    for (int i = 0; i < file.problemCount; ++i) problem("file", -1, file.problems[i]);
}

void TextReport::disk(const d88::DiskReport& disk) {
    const d88::DiskFacts& facts = disk.facts;
    out_.literal("disk ");
    out_.decimal(disk.index);
    out_.literal(" offset ");
    out_.decimal(facts.offset);
    out_.literal(" size ");
    out_.decimal(facts.size);
    out_.literal(" media 0x");
    out_.hex2(unsigned(facts.mediaType));
    out_.literal(" name \"");
    // Names come straight from the image: control bytes are shown escaped so that a name
    // cannot drive the terminal. Other bytes pass through, since names are often Shift_JIS.
    output::writeEscaped(out_, reinterpret_cast<const char*>(facts.name),
                         std::size_t(facts.nameLength));
    out_.literal("\"\n");
    for (int i = 0; i < disk.problemCount; ++i) problem("disk", disk.index, disk.problems[i]);
    for (int t = 0; t < disk.trackCount; ++t) track(disk, disk.tracks[t]);
}

void TextReport::track(const d88::DiskReport& disk, const d88::TrackReport& track) {
    out_.literal("track ");
    out_.decimal(track.track);
    out_.literal(" cylinder ");
    out_.decimal(track.track >> 1);
    out_.literal(" head ");
    out_.decimal(track.track & 1);
    out_.literal(" ids ");
    out_.decimal(track.recordsKept);
    out_.put(':');
    const d88::SectorDetails* sectors = disk.sectorsOf(track);
    for (int i = 0; i < track.recordsKept; ++i) {
        // Room for the space and the longest ID is asked for anew for each record, since a track's
        // whole list may exceed what one request can give.
        char* at = out_.room(1 + kMaxIdText);
        *at++ = ' ';
        out_.advance(putId(at, sectors[i].id()));
    }
    if (track.listingFull) {
        out_.literal(" (listing full at ");
        out_.decimal(track.recordsKept);
        out_.literal(" ids, ");
        // The walk counted more records than were kept, and the difference is what the line leaves
        // out.
        out_.decimal(track.walk.records - track.recordsKept);
        out_.literal(" more records not listed)");
    }
    out_.put('\n');
    const d88::Problem* problems = disk.problemsOf(track);
    for (int i = 0; i < track.problemCount; ++i) {
        problem("track", track.track, problems[i]);
    }
}

}  // namespace inspect
