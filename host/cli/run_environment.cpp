/*
 * Answers platform questions for the command-line program, through Win32 calls on Windows and
 * POSIX calls elsewhere: where the executable and its plug-in are, whether standard error is a
 * terminal, the peak memory, the process id, and the absolute form of a path. When the platform
 * cannot answer, ExecutablePath, PeakMemoryKiB and AbsolutePath give back an empty path, zero or
 * the path as given.
 */
#include "host/cli/run_environment.h"

#include <cstdio>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

// psapi.h uses the types that windows.h declares.
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace cli {

std::filesystem::path ExecutablePath() {
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the name was cut short, so it is treated as unknown, like a
    // failure.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::filesystem::path(path);
#else
    std::error_code error;
    // On Linux, /proc/self/exe is a link to the running executable.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
#endif
}

std::filesystem::path ExecutableFolder() {
    const std::filesystem::path self = ExecutablePath();
    return self.empty() ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path DefaultPluginPath() {
    const std::filesystem::path folder = ExecutableFolder();
    const std::filesystem::path beside = folder / kPluginFileName;
#if defined(OVX_PLUGIN_DIR_FROM_PROGRAM)
    std::error_code error;
    if (!std::filesystem::exists(beside, error)) {
        // The macro names a folder relative to the program's folder. For a value such as "../lib",
        // a program in /opt/x/bin looks in /opt/x/lib; lexically_normal folds the "..".
        return (folder / OVX_PLUGIN_DIR_FROM_PROGRAM / kPluginFileName).lexically_normal();
    }
#endif
    return beside;
}

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

unsigned long long PeakMemoryKiB() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    // The working-set peak comes in bytes, so it is divided down to KiB.
    return counters.PeakWorkingSetSize / 1024;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<unsigned long long>(usage.ru_maxrss);  // KiB on Linux
#endif
}

int ProcessId() {
#if defined(_WIN32)
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

std::filesystem::path AbsolutePath(const std::filesystem::path &path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // lexically_normal drops "." parts and folds ".." parts without touching the disk.
    return error ? path : absolute.lexically_normal();
}

}  // namespace cli
