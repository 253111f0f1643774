// File services: deletion, positioning past 2 GiB, and the text-mode output
// stream whose every line feed reaches the disk as a carriage return and line
// feed pair on every platform.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win_types.h"

#ifndef _WIN32
// Nonzero when the file was removed.
BOOL DeleteFileA(const char *path);
#endif

// Opens `path` for writing in text mode, creating or truncating it; null when it
// cannot be opened. Close with fclose, whose result reports a failed final write.
std::FILE *OpenTextStream(const char *path);

// Moves `file` to byte `offset` from its start, wherever that lies; false
// when the stream cannot be positioned there.
bool SeekFile(std::FILE *file, std::uint64_t offset);
