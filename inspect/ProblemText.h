// The words of a problem line: its code and the detail that says how much and where. Shared
// by the text and JSON reports; details are plain ASCII without quotes or backslashes.
#pragma once

#include <cstring>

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

// Whether `a` and `b` are the same sector problem with the same values (where they stand in
// the track aside): then their words are the same.
bool sameSectorProblem(const d88::Problem& a, const d88::Problem& b);

// The words of the last sector problem written, kept and copied whole while the next one is
// the same: a track of records that all share a fault, as the interleaved images of
// bench/budget.sh have, repeats one problem per record, half a million lines in all. On
// interleaved-64 it took d88info --json from 250 to 132 ms (cat: 28 ms) and the text report
// from 160 to 120 ms; the 64 disks of sound copies, with few sector problems, are unchanged.
class RepeatedProblem {
public:
    // Writes `p`'s words through `words(out)`, or, when `p` is the same sector problem as the
    // last one written here, copies the bytes that made.
    template <typename Words>
    void write(Output& out, const d88::Problem& p, Words words) {
        if (held_ && sameSectorProblem(p, last_)) {
            out.bytes(text_, length_);
            return;
        }
        const Output::Mark mark = out.mark();
        words(out);
        std::size_t count = 0;
        const char* written = out.written(mark, count);
        held_ = written != nullptr && count <= sizeof text_ &&
                d88::problemCodeScope(p.code()) == d88::ProblemScope::kSector;
        if (!held_) return;
        std::memcpy(text_, written, count);
        length_ = count;
        last_ = p;
    }

private:
    bool held_ = false;
    d88::Problem last_;
    std::size_t length_ = 0;
    char text_[512] = {};
};

// The values the detail is made from, as one JSON object of named numbers (and a "form" where
// the detail has several): what a reader in another language words the problem from.
void writeValues(Output& out, const d88::Problem& problem);

}  // namespace d88info
