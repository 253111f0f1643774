// Takes back what an export wrote when the user interrupts it: SIGINT or
// SIGTERM (on Windows, Ctrl+C, Ctrl+Break or closing the console) removes the
// listed files and ends the process with status 130 (an interrupt) or 143
// (a termination), as a failed export removes them and fails.
#pragma once

#include <filesystem>
#include <vector>

namespace cli {

// Exit statuses of an interrupted export: 128 plus the signal's number.
inline constexpr int kInterruptedStatus = 130;
inline constexpr int kTerminatedStatus = 143;

// From now until DisarmInterruptCleanup, an interrupt removes `files` (those
// that exist; a folder when it is empty by then, so list it after its files)
// before the process ends. Call again to replace the list.
void ArmInterruptCleanup(const std::vector<std::filesystem::path> &files);
// Interrupts end the process as they would without this program's help.
void DisarmInterruptCleanup();

}  // namespace cli
