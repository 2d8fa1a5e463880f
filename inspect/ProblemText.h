// The words of a problem line: its code and the detail that says how much and where. Shared
// by the text and JSON reports; details are plain ASCII without quotes or backslashes.
#pragma once

#include "d88/Analysis.h"
#include "inspect/Output.h"

namespace d88info {

// A sector ID as c,h,r,n in decimal, into room of at least kMaxIdText bytes.
constexpr std::size_t kMaxIdText = sizeof "255,255,255,255" - 1;
inline char* putId(char* at, const d88::SectorId& id) {
    at = put::byteDecimal(at, id.c);
    *at++ = ',';
    at = put::byteDecimal(at, id.h);
    *at++ = ',';
    at = put::byteDecimal(at, id.r);
    *at++ = ',';
    return put::byteDecimal(at, id.n);
}

// The detail of `problem`.
void writeDetail(Output& out, const d88::Problem& problem);

// The values the detail is made from, as one JSON object of named numbers (and a "form" where
// the detail has several): what a reader in another language words the problem from.
void writeValues(Output& out, const d88::Problem& problem);

}  // namespace d88info
