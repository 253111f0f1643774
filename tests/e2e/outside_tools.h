// The outside programs the converter's checks run: node with the packages of
// tools/node, and Debian's chromium.
#pragma once

#include <string>

namespace testing_support {

// Empty when node and every named package of tools/node are present; else what is missing.
std::string MissingNodeTools(std::initializer_list<const char *> packages);
// Empty when the chromium program is present; else what is missing.
std::string MissingChromium();

// Runs a shell command, returning its exit code (-1 when it could not run) and
// its standard output and error in `output`.
int RunCommand(const std::string &command, std::string *output);

// The script `name` of tools/node run with node, with `arguments` appended.
std::string NodeScriptCommand(const std::string &name, const std::string &arguments);

// `text` quoted for the shell.
std::string ShellQuote(const std::string &text);

}  // namespace testing_support
