#include "host/cli/interrupt_cleanup.h"

#include <csignal>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {
namespace {

// The handler may only read what was complete before it was armed: the
// strings are built first, then published through `armed`.
std::vector<std::string> g_files;
volatile std::sig_atomic_t g_armed = 0;

void RemoveListedFiles() {
    for (const std::string &file : g_files) {
#if defined(_WIN32)
        // A file the plug-in still holds open cannot be deleted here; Windows
        // closes it only when the process has ended.
        if (!DeleteFileA(file.c_str())) RemoveDirectoryA(file.c_str());
#else
        // async-signal-safe, unlike std::filesystem; a folder goes once its files have
        if (unlink(file.c_str()) != 0) rmdir(file.c_str());
#endif
    }
}

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (g_armed == 0) return FALSE;
    g_armed = 0;
    RemoveListedFiles();
    ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterruptedStatus : kTerminatedStatus);
}
#else
extern "C" void OnSignal(int signal_number) {
    if (g_armed != 0) {
        g_armed = 0;
        RemoveListedFiles();
    }
    _exit(signal_number == SIGINT ? kInterruptedStatus : kTerminatedStatus);
}
#endif

}  // namespace

void ArmInterruptCleanup(const std::vector<std::filesystem::path> &files) {
    g_armed = 0;
    g_files.clear();
    for (const std::filesystem::path &file : files) g_files.push_back(file.string());
#if defined(_WIN32)
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    (void)installed;
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits until the first has cleaned up.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
    g_armed = 1;
}

void DisarmInterruptCleanup() {
    g_armed = 0;
#if defined(_WIN32)
    // The console handler stays; unarmed, it lets Windows end the process.
#else
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

}  // namespace cli
