// What a scene reader tells its user: warnings (each kind once) and the one
// error that stopped it, each naming the file and, where there is one, the line.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/standin_api.h"

namespace standin {

struct STANDIN_API SceneMessages {
    std::vector<std::string> warnings;
    // Empty while reading goes well; "file:line: problem" once it stopped.
    std::string error;

    // Adds "file:line: text" unless a warning of this `kind` was given already.
    void WarnOnce(const std::string &kind, const std::string &file, std::size_t line,
                  const std::string &text);
    // Sets the error (the first one wins) and returns false, so readers can `return Fail(...)`.
    bool Fail(const std::string &file, std::size_t line, const std::string &text);

private:
    std::set<std::string> warned_kinds_;
};

// A token as it may appear in a message: at most 40 characters, bytes that are
// not printable shown as '?', so garbage input cannot garble the terminal.
STANDIN_API std::string Quoted(std::string_view token);

}  // namespace standin
