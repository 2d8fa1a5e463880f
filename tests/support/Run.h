// Running a built program in a scratch folder and capturing what it says, for end-to-end tests.
// Paths and arguments are UTF-8 on every platform.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitStatus = -1;  // the exit status, or -1 when the program did not exit normally
    // Bytes written to standard output and standard error. Lines end in "\n" here whatever the
    // platform's line end: on Windows, where text streams end them in CR LF, every CR LF
    // becomes "\n", and a bare LF, which a text stream never writes, shows as the two
    // characters \n so that no comparison passes over it.
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string workDir;         // where the program runs; empty: the test's own folder
    long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes for the program, -1: unchanged
};

// Why `options` cannot be honoured on this platform, for the test to skip with; nullptr when
// they can.
const char* unsupportedReason(const RunOptions& options);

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
