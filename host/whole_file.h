// A file's bytes in one read, for the text scene readers.
#pragma once

#include <string>

namespace standin {

// Reads the whole file at `path` into `bytes`. False with a reason in `problem`
// ("cannot open: No such file or directory", ...) when it cannot.
bool ReadWholeFile(const std::string &path, std::string &bytes, std::string &problem);

}  // namespace standin
