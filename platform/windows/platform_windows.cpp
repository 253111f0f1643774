// On Windows every service is the system's own; only positioning and the text
// stream need a definition, and the C runtime's text mode already writes CR LF.
#include <cstdint>
#include <cstdio>

#include "platform/files.h"

bool SeekFile(std::FILE *file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::FILE *OpenTextStream(const char *path) {
    if (path == nullptr) return nullptr;
    return std::fopen(path, "w");
}
