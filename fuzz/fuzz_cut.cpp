// Fuzzes the whole cut: the input is the image file, and varnop runs on it in a scratch folder
// and cuts its fifteen rows there. Whatever the image holds, the run ends with status 0 and
// every file of the table at its full length (what the image lacks is written as zeros).
//
// varnop reports each short row on standard error; run this target with -close_fd_mask=2 to
// keep the fuzzer's log readable (libFuzzer and the sanitizers still report). The cut works in
// the scratch folder and the fuzzer's own folder is restored after each input, but a report
// stops the process inside the cut: give -artifact_prefix as an absolute path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cut/CutTable.h"
#include "driver/Varnop.h"
#include "fuzz/FuzzScratch.h"

namespace {

// The folder the fuzzer was started in, where it keeps its corpus, logs and findings.
int fuzzerFolder = -1;

void check(bool promise) {
    if (!promise) __builtin_trap();
}

void checkSystem(bool done) {
    if (!done) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The progress lines are of no interest here.
    checkSystem(std::freopen("/dev/null", "w", stdout) != nullptr);
    fuzzerFolder = open(".", O_RDONLY | O_DIRECTORY);
    checkSystem(fuzzerFolder >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratchFile("image.d88", data, size);
    checkSystem(chdir(fuzzsupport::scratchDir().c_str()) == 0);
    char program[] = "varnop";
    char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
    check(driver::run(2, argv) == 0);
    for (const cut::CutEntry& entry : cut::cutTable) {
        struct stat written;
        check(stat(entry.name, &written) == 0 && written.st_size == entry.length);
    }
    checkSystem(fchdir(fuzzerFolder) == 0);
    return 0;
}
