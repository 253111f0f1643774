// What every command-line program of the project shares: -h/--help, --version,
// --name=value beside --name value, and one way to report a command line it
// does not understand. The options themselves are declared on a CLI::App.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace cli {

// The exit status of a command line the program does not understand.
inline constexpr int kUsageError = 2;

// Gives `app` the shared --help and --version flags and a help text that opens
// with "usage: <usage_line>". Call before declaring the program's own options.
void AddCommonOptions(CLI::App &app, const std::string &usage_line);

// Parses argv[1 ... argc - 1] into the options of `app`, then calls `finish`
// (when set), which turns what was parsed into the program's command and
// returns a problem, or an empty string when all is well. Returns -1 when the
// program should go on; otherwise the exit status, after printing the help or
// the version to standard output (0) or the problem to standard error as one
// line with a hint to --help (kUsageError). An option the program does not
// know, or an argument left over, is such a problem.
int ParseOrExit(CLI::App &app, int argc, const char *const *argv, const std::function<std::string()> &finish);

// Prints `problem` the shared way for a usage error found after parsing and
// returns kUsageError.
int ReportUsageError(const CLI::App &app, const std::string &problem);

}  // namespace cli
