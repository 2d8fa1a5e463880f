/*
 * Turns the hits of a search, and the tracks it left out, into lines of text on an output.
 */
#include "inspect/FindReport.h"

namespace inspect {

void FindReport::found(const d88::SearchHit& hit) {
    // The line is built in place in one reserved room and counted as written only by the advance
    // at the end. Its text must stay within kMaxRoom, so a field added here needs its longest form
    // counted.
    char* at = out_.room(output::Output::kMaxRoom);
    at = output::put::literal(at, "disk ");
    at = output::put::decimal(at, hit.disk);
    at = output::put::literal(at, " track ");
    at = output::put::decimal(at, hit.track);
    at = output::put::literal(at, " id ");
    at = output::put::byteDecimal(at, hit.id.c);
    *at++ = ',';
    at = output::put::byteDecimal(at, hit.id.h);
    *at++ = ',';
    at = output::put::byteDecimal(at, hit.id.r);
    *at++ = ',';
    at = output::put::byteDecimal(at, hit.id.n);
    at = output::put::literal(at, " record ");
    at = output::put::decimal(at, hit.record);
    at = output::put::literal(at, " offset ");
    at = output::put::decimal(at, hit.fileOffset);
    at = output::put::literal(at, " data-offset ");
    at = output::put::decimal(at, hit.sectorOffset);
    at = output::put::literal(at, " sectors ");
    at = output::put::decimal(at, hit.sectors);
    *at++ = '\n';
    out_.advance(at);
}

void FindReport::notSearched(int disk, int track) {
    // Written piece by piece through the output's own calls, so no room is reserved and no advance
    // is needed.
    out_.literal("disk ");
    out_.decimal(disk);
    out_.literal(" track ");
    out_.decimal(track);
    out_.literal(" not searched: its bytes are shared with another track\n");
}

}  // namespace inspect
