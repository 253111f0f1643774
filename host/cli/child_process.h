// Runs this program again for one scene of many, and waits for such runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

struct ChildProcess {
    std::intptr_t id = 0;  // the process id on POSIX, its handle on Windows
};

// Starts `program` with `arguments` (without the program's name) and its
// standard output and error written to the files named. False with `problem`
// set when it cannot be started.
bool StartChild(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                const std::filesystem::path &out_file, const std::filesystem::path &err_file,
                ChildProcess *child, std::string *problem);

// Waits until one of `children` ends and returns its index, with its exit
// status in `exit_code` (128 plus the signal that ended it, on POSIX). Returns
// -1 when there is nothing to wait for or, if `stoppable`, when a stop was
// requested (see StopRequested).
int WaitForAnyChild(const std::vector<ChildProcess> &children, int *exit_code, bool stoppable);

// Asks a child to stop, as a termination request would.
void StopChild(const ChildProcess &child);

// From now on SIGINT and SIGTERM (on Windows, the console's events) do not end
// this process; they end a wait and StopRequested returns the status the
// process should end with (130 or 143), 0 before any arrived.
void CatchStopRequests();
int StopRequested();

}  // namespace cli
