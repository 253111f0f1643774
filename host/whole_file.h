// A file's bytes in one read, for the text scene readers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace standin {

// Bytes read from a file. The buffer is not cleared before the read: scene
// files run to hundreds of megabytes, and clearing them first costs as much as
// a second read.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// Reads the whole file at `path` into `bytes`. False with a reason in `problem`
// ("cannot open: No such file or directory", "not a regular file", ...) when it cannot.
bool ReadWholeFile(const std::string &path, FileBytes &bytes, std::string &problem);

}  // namespace standin
