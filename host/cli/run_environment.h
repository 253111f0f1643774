// What the program needs to know about the process it runs in.
#pragma once

#include <filesystem>

namespace cli {

// The plug-in module's file name on this platform.
#if defined(_WIN32)
inline constexpr const char *kPluginFileName = "OVXExport.dll";
#else
inline constexpr const char *kPluginFileName = "OVXExport.so";
#endif

// The running executable; empty when unknown.
std::filesystem::path ExecutablePath();
// The folder of the running executable; the current folder when unknown.
std::filesystem::path ExecutableFolder();
// The plug-in module used without --plugin: the one beside the program (the build tree), else the one in
// the installed tree's plug-in folder, found relative to the program.
std::filesystem::path DefaultPluginPath();
// True when standard error goes to a terminal (progress is shown only there).
bool StandardErrorIsTerminal();
// The process's peak resident memory in KiB; 0 when unknown.
unsigned long long PeakMemoryKiB();
// This process's id, for names no other run of the program uses at the same time.
int ProcessId();
// `path` made absolute and normal; as given when the current folder cannot be had.
std::filesystem::path AbsolutePath(const std::filesystem::path &path);

}  // namespace cli
