/*
 * Formats each search hit as one text line, built through a raw pointer in space reserved from the
 * shared Output.
 */
#include "inspect/FindReport.h"

namespace d88info {

void FindReport::found(const d88::SearchHit& hit) {
    // The put calls get a position but no limit, so this one reservation has to cover the longest
    // line, newline included.
    char* at = out_.room(Output::kMaxRoom);
    at = put::literal(at, "disk ");
    at = put::decimal(at, hit.disk);
    at = put::literal(at, " track ");
    at = put::decimal(at, hit.track);
    at = put::literal(at, " id ");
    at = put::byteDecimal(at, hit.id.c);
    *at++ = ',';
    at = put::byteDecimal(at, hit.id.h);
    *at++ = ',';
    at = put::byteDecimal(at, hit.id.r);
    *at++ = ',';
    at = put::byteDecimal(at, hit.id.n);
    at = put::literal(at, " record ");
    at = put::decimal(at, hit.record);
    at = put::literal(at, " offset ");
    at = put::decimal(at, hit.fileOffset);
    at = put::literal(at, " data-offset ");
    at = put::decimal(at, hit.sectorOffset);
    at = put::literal(at, " sectors ");
    at = put::decimal(at, hit.sectors);
    *at++ = '\n';
    out_.advance(at);
}

}  // namespace d88info
