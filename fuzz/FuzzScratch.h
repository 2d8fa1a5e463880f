// A scratch folder of the fuzzing process, where each input is written as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// The folder, made on first use under $TMPDIR (or /tmp) and removed when the process exits.
const std::string& scratchDir();

// Writes `size` bytes of `data` to the file `name` in the scratch folder, replacing it, and
// returns its path. Aborts when the file cannot be written: the run would test nothing.
std::string writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
