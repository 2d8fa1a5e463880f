// The words of a problem line: its code and the detail that says how much and where. Shared
// by the text and JSON reports; details are plain ASCII without quotes or backslashes.
#pragma once

#include <cstring>

#include "d88/Analysis.h"
#include "output/Output.h"

namespace inspect {

// A sector ID as c,h,r,n in decimal, into room of at least kMaxIdText bytes.
constexpr std::size_t kMaxIdText = sizeof "255,255,255,255" - 1;
inline char* putId(char* at, const d88::SectorId& id) {
    at = output::put::byteDecimal(at, id.c);
    *at++ = ',';
    at = output::put::byteDecimal(at, id.h);
    *at++ = ',';
    at = output::put::byteDecimal(at, id.r);
    *at++ = ',';
    return output::put::byteDecimal(at, id.n);
}

// The detail of `problem`.
void writeDetail(output::Output& out, const d88::Problem& problem);

// Whether `a` and `b` are the same sector problem with the same values (where they stand in
// the track aside): then their words are the same.
bool sameSectorProblem(const d88::Problem& a, const d88::Problem& b);

// The words of the last sector problem written, kept and copied whole while the next one is
// the same sector problem with the same values (sameSectorProblem), so that they read as the
// words written afresh would. A track of records that all share a fault, as the interleaved
// images of bench/budget.sh have, repeats one problem per record, half a million lines in all:
// the hostile rows need it (bench/README.md).
class RepeatedProblem {
public:
    // Writes `p`'s words through `words(out)`, or, when `p` is the same sector problem as the
    // last one written here, copies the bytes that made.
    template <typename Words>
    void write(output::Output& out, const d88::Problem& p, Words words) {
        if (held_ && sameSectorProblem(p, last_)) {
            out.bytes(text_, length_);
            return;
        }
        const output::Output::Mark mark = out.mark();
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
void writeValues(output::Output& out, const d88::Problem& problem);

}  // namespace inspect
