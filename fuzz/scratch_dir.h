// A private folder for the files a fuzz target must hand over by path, made
// once per process and removed with everything in it when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// The path of `name` inside the folder. Aborts when no folder can be made:
// a target that cannot write its input would otherwise test nothing.
std::string ScratchPath(const char *name);

// Writes `size` bytes at `data` to `path`, replacing it. False when the write fails.
bool WriteScratchFile(const std::string &path, const std::uint8_t *data, std::size_t size);

// Size of the file at `path`, or -1 when there is none.
long long ScratchFileSize(const std::string &path);

}  // namespace fuzz_support
