// A report held back until what it reports on is in place, then handed on whole, or dropped
// whole: a program that says what it wrote says nothing when the writing failed.
#pragma once

#include <cstdio>

#include "output/Output.h"

namespace output {

// An Output whose bytes stay in fixed storage of its own and, past that, in a spool file of
// the process's own (d88::openSpool), until handTo() or drop().
class HeldReport : public Output {
public:
    HeldReport() : Output(storage_, sizeof storage_, &spool_) {}
    HeldReport(const HeldReport&) = delete;
    HeldReport& operator=(const HeldReport&) = delete;
    ~HeldReport() { drop(); }

    // Writes everything held to `to`, in the order written, and holds nothing after. 0, or the
    // errno value of a read of the spool that failed; `to` then has what came before it.
    int handTo(Output& to);
    // Forgets everything held.
    void drop();

private:
    class Spool : public Destination {
    public:
        int write(const char* bytes, std::size_t count) override;
        std::FILE* file = nullptr;
    };
    Spool spool_;
    // Reports of a few thousand lines, as most merges give, never reach the spool.
    char storage_[1024 * 1024];
};

}  // namespace output
