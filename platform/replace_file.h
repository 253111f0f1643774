// Replacing a file whole: written under a temporary name beside it and renamed
// into place only when complete, the one way finished output files are written.
#pragma once

#include <functional>
#include <string>

// The temporary name `WriteFileReplacing` gives the file at `path` while writing it.
std::string TemporaryNameFor(const std::string &path);

// Calls `write` with TemporaryNameFor(path), which it creates and fills, and an
// error text it may set; when it returns true the temporary is renamed over
// `path`. A failed write or rename, or an exception from `write`, removes the
// temporary, so no file is left at `path` and an older one stays as it was. False with `*error` (when not
// null) set: the text `write` gave, or "cannot replace the file: <reason>".
bool WriteFileReplacing(const std::string &path,
                        const std::function<bool(const std::string &temporary, std::string *error)> &write,
                        std::string *error);
