// Running a built program in a scratch folder and capturing what it says, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitStatus = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;      // bytes written to standard output
    std::string err;      // bytes written to standard error
};

struct RunOptions {
    std::string workDir;         // where the program runs; empty: the test's own folder
    long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes for the program, -1: unchanged
};

// Runs `program` with `args` (argv[1] on) and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// A fresh empty folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testsupport
