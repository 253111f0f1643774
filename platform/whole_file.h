// Whole outside files in one read: the one way scenes, materials, textures and
// other input files are read, so that only regular files are ever read and
// every buffer is sized from the open file, never from how long reading lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file's bytes. The buffer is not cleared before the read: scene files run to
// hundreds of megabytes, and clearing them first costs as much as a second read.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
    const std::uint8_t *bytes() const { return reinterpret_cast<const std::uint8_t *>(data.get()); }
};

// Reads the whole regular file at `path` into `*bytes`, sized by the open handle
// (fstat, or the Windows file size). A folder, a device (/dev/zero), a FIFO or
// a socket is refused before a byte is read or allocated, with `*error` (when
// not null) naming what it is ("is a folder, not a regular file"). Other failures:
// "cannot open: <system reason>", "not enough memory to read its N bytes",
// "cannot read: <system reason>", "changed while it was read" (the file ended
// before the size it had when it was opened). On failure `*bytes` is unchanged.
bool ReadWholeFile(const std::string &path, FileBytes *bytes, std::string *error);

// Why the file at `path` is not a regular file ("is a folder, not a regular
// file", ...), or empty when it is one or cannot be examined (the open that
// follows then reports why).
std::string NotRegularFileProblem(const std::string &path);
