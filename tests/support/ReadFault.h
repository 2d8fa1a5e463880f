// A read of the image that fails, injected into a program run by the helper (Run.h) through a
// preloaded library (read_fault_preload.cpp): the reads a program makes of a file are known
// by the bytes they cover, so a test names the read by an offset it covers and by how many
// such reads come before it. Also a close, an fstat or an lstat that fails.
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

// Loads the fault library into the program that `options` start, with `setting` (a variable
// of its own, NAME=VALUE) and `firedMark`, a file that appears once the fault has happened.
// The reason it cannot be injected here, for the test to skip with; nullptr when it can.
inline const char* addFault(RunOptions& options, const std::string& setting,
                            const std::string& firedMark) {
#ifdef READ_FAULT_LIBRARY
    options.environment.push_back(std::string("LD_PRELOAD=") + READ_FAULT_LIBRARY);
    // A sanitized program would refuse a library loaded ahead of its runtime.
    options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    options.environment.push_back(setting);
    options.environment.push_back("READ_FAULT_FIRED=" + firedMark);
    return nullptr;
#else
    (void)options;
    (void)setting;
    (void)firedMark;
    return "faults are injected through LD_PRELOAD, which this platform lacks";
#endif
}

// Makes the read that `fault` names fail.
inline const char* addReadFault(RunOptions& options, const ReadFault& fault,
                                const std::string& firedMark) {
    return addFault(options,
                    "READ_FAULT=" + std::to_string(fault.offset) + ":" +
                        std::to_string(fault.nth) + (fault.kill ? ":kill" : ":eio"),
                    firedMark);
}

// Makes the close of the temporary written for output file `name` fail with EIO.
inline const char* addCloseFault(RunOptions& options, const std::string& name,
                                 const std::string& firedMark) {
    return addFault(options, "CLOSE_FAULT=" + name, firedMark);
}

// Makes the close of standard output fail with `error`.
inline const char* addStdoutCloseFault(RunOptions& options, int error,
                                       const std::string& firedMark) {
    return addFault(options, "STDOUT_CLOSE_FAULT=" + std::to_string(error), firedMark);
}

// Makes the `nth` fstat (counted from 1) of the file named `fileName` fail with EIO.
inline const char* addFstatFault(RunOptions& options, const std::string& fileName, int nth,
                                 const std::string& firedMark) {
    return addFault(options, "FSTAT_FAULT=" + fileName + ":" + std::to_string(nth), firedMark);
}

// Makes every lstat of an entry named `name` fail with EIO.
inline const char* addLstatFault(RunOptions& options, const std::string& name,
                                 const std::string& firedMark) {
    return addFault(options, "LSTAT_FAULT=" + name, firedMark);
}

// Makes every unlink of an entry named `name` fail with EPERM.
inline const char* addUnlinkFault(RunOptions& options, const std::string& name,
                                  const std::string& firedMark) {
    return addFault(options, "UNLINK_FAULT=" + name, firedMark);
}

}  // namespace testsupport
