/*
 * Runs a built program through the shell from a scratch folder, sending its two output streams to
 * files there, then decodes the exit status and reads both files back.
 */
#include "tests/support/run_program.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testing_support {

ProgramRun RunProgram(const TempDir &dir, const std::string &program, const std::string &arguments) {
    const std::string path = std::string(OVX_BINARY_DIR) + "/" + program;
    const std::string out = dir.File("stdout.txt");
    const std::string err = dir.File("stderr.txt");
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + path + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ProgramRun run;
#ifdef _WIN32
    run.exit_code = status;
#else
    // A program killed by a signal reports -1 rather than a code.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

}  // namespace testing_support
