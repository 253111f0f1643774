// Runs one of the project's programs as a script would, and keeps what it printed.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace testing_support {

struct ProgramRun {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out, err;
};

// Runs bin/`program` (built beside the tests) with `arguments`, already quoted
// for the shell, from folder `dir`; its output goes to stdout.txt and
// stderr.txt there and is read back.
ProgramRun RunProgram(const TempDir &dir, const std::string &program, const std::string &arguments);

}  // namespace testing_support
