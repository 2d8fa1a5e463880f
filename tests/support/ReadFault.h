// A read of the image that fails, injected into a program run by the helper (Run.h) through a
// preloaded library (read_fault_preload.cpp): the reads a program makes of a file are known
// by the bytes they cover, so a test names the read by an offset it covers and by how many
// such reads come before it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/Run.h"

namespace testsupport {

struct ReadFault {
    std::int64_t offset;  // a byte of the image that the read covers
    int nth;              // 1: the first read that covers it, 2: the second, ...
    bool kill = false;    // end the program there with SIGKILL instead of failing the read
};

// Adds `fault` to `options`; `firedMark` is a file that appears once it has happened. The
// reason it cannot be injected here, for the test to skip with; nullptr when it can.
inline const char* addReadFault(RunOptions& options, const ReadFault& fault,
                                const std::string& firedMark) {
#ifdef READ_FAULT_LIBRARY
    options.environment.push_back(std::string("LD_PRELOAD=") + READ_FAULT_LIBRARY);
    // A sanitized program would refuse a library loaded ahead of its runtime.
    options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    options.environment.push_back("READ_FAULT=" + std::to_string(fault.offset) + ":" +
                                  std::to_string(fault.nth) + (fault.kill ? ":kill" : ":eio"));
    options.environment.push_back("READ_FAULT_FIRED=" + firedMark);
    return nullptr;
#else
    (void)options;
    (void)fault;
    (void)firedMark;
    return "a read error is injected through LD_PRELOAD, which this platform lacks";
#endif
}

// Makes the close of the temporary written for output file `name` fail with EIO, through
// the same preloaded library; `firedMark` as above. The reason it cannot be injected here, or
// nullptr.
inline const char* addCloseFault(RunOptions& options, const std::string& name,
                                 const std::string& firedMark) {
#ifdef READ_FAULT_LIBRARY
    options.environment.push_back(std::string("LD_PRELOAD=") + READ_FAULT_LIBRARY);
    options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    options.environment.push_back("CLOSE_FAULT=" + name);
    options.environment.push_back("READ_FAULT_FIRED=" + firedMark);
    return nullptr;
#else
    (void)options;
    (void)name;
    (void)firedMark;
    return "a failing close is injected through LD_PRELOAD, which this platform lacks";
#endif
}

}  // namespace testsupport
