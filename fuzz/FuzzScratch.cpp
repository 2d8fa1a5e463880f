/*
 * Creates one temporary folder per process and writes files into it; a non-empty stored path means
 * the folder was made.
 */
#include "fuzz/FuzzScratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzzsupport {

namespace {

std::string& folder() {
    static std::string path;
    return path;
}

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

}  // namespace

const std::string& scratchDir() {
    std::string& path = folder();
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp fills in the X's in place, so the string must be writable.
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/varnop-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("varnop fuzz: scratch folder");
            std::abort();
        }
        path = pattern;
        // The static string was built before this registration, so at exit the handler runs before
        // its destruction.
        std::atexit(removeFolder);
    }
    return path;
}

std::string writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchDir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may fail only at fclose, so its result counts too.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace fuzzsupport
