// On Windows every service is the system's own; only the text stream needs a
// definition, and the C runtime's text mode already writes CR LF.
#include <cstdio>

#include "platform/files.h"

std::FILE *OpenTextStream(const char *path) {
    if (path == nullptr) return nullptr;
    return std::fopen(path, "w");
}
