/*
 * Starts copies of this program for single scenes with their standard output and error sent to
 * files, waits for whichever ends first, and turns SIGINT and SIGTERM (on Windows, console events)
 * into a stop status instead of letting them end this process. CatchStopRequests installs the
 * handlers that set g_stop_status. WaitForAnyChild checks that status between waits, so a batch
 * loop can notice a stop, call StopChild on the rest and read StopRequested for its own exit
 * status. On Windows a child's id is its process handle, which WaitForAnyChild closes once the
 * child has ended; on POSIX it is the pid, matched against what waitpid reports.
 */
#include "host/cli/child_process.h"

#include <csignal>

#include "host/cli/interrupt_cleanup.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The current environment, handed unchanged to each spawned child.
extern char **environ;
#endif

namespace cli {
namespace {

// Written only by the handlers below and read by WaitForAnyChild and StopRequested; volatile
// sig_atomic_t keeps that access valid from inside a signal handler. 0 means no stop has been
// asked for.
volatile std::sig_atomic_t g_stop_status = 0;

#if defined(_WIN32)
// Ctrl+C and Ctrl+Break map to kInterruptedStatus, and every other console event maps to
// kTerminatedStatus. Returning TRUE keeps the next handler, the default one, from ending the
// process.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    g_stop_status =
        event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterruptedStatus : kTerminatedStatus;
    return TRUE;
}

// One argument quoted the way the C runtime splits a command line again.
std::string Quoted(const std::string &argument) {
    // Arguments without spaces, tabs or quotes pass unchanged; an empty one still gets quotes so
    // that it stays an argument.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    // Backslashes are held back until the next character shows whether they come before a quote.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each held backslash is doubled and one more escapes the quote, so a\"b
        // becomes a\\\"b; before any other character they are written as they were.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE OpenForChild(const std::filesystem::path &path) {
    // Inheritable, so that the child can write through the handle given in STARTUPINFO;
    // CREATE_ALWAYS empties an earlier file of the same name.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
// Only sets the status; the interrupted waitpid returns EINTR, and the wait loop then sees the
// status.
extern "C" void OnStopSignal(int signal_number) {
    g_stop_status = signal_number == SIGINT ? kInterruptedStatus : kTerminatedStatus;
}
#endif

}  // namespace

bool StartChild(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                const std::filesystem::path &out_file, const std::filesystem::path &err_file,
                ChildProcess *child, std::string *problem) {
#if defined(_WIN32)
    // The program's own name becomes the child's argv[0], quoted like the other arguments.
    std::string command_line = Quoted(program.string());
    for (const std::string &argument : arguments) command_line += " " + Quoted(argument);
    HANDLE out = OpenForChild(out_file), err = OpenForChild(err_file);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessA is not tried when either file failed to open; passing TRUE for inheriting
    // handles gives the child the two files.
    const BOOL started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         CreateProcessA(program.string().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    // This process's copies are closed whether or not the child started; a started child keeps its
    // inherited ones.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (!started) {
        *problem = "cannot start " + program.string() + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The thread handle is not needed; the process handle stays open as the child's id until
    // WaitForAnyChild closes it.
    CloseHandle(process.hThread);
    child->id = reinterpret_cast<std::intptr_t>(process.hProcess);
    return true;
#else
    // posix_spawn wants mutable char pointers, so the strings are copied here and must outlive the
    // call; argv ends with a null entry.
    std::vector<std::string> strings;
    strings.push_back(program.string());
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child before the program runs, replacing earlier contents.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child starts with the default signal actions, whatever this process catches.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) {
        *problem = "cannot start " + program.string() + ": " + std::strerror(error);
        return false;
    }
    child->id = pid;
    return true;
#endif
}

int WaitForAnyChild(const std::vector<ChildProcess> &children, int *exit_code, bool stoppable) {
    if (children.empty()) return -1;
#if defined(_WIN32)
    std::vector<HANDLE> handles;
    for (const ChildProcess &child : children) handles.push_back(reinterpret_cast<HANDLE>(child.id));
    for (;;) {
        // When stoppable, a stop seen before a wait or between waits returns -1 without collecting
        // a child.
        if (stoppable && g_stop_status != 0) return -1;
        // Short waits, so that a console event is noticed soon.
        const DWORD result =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 200);
        // The 200 ms timeout lets the stop check above run again.
        if (result == WAIT_TIMEOUT) continue;
        // Any result outside the signalled range, such as WAIT_FAILED, ends the wait with -1.
        if (result >= WAIT_OBJECT_0 + handles.size()) return -1;
        const std::size_t index = result - WAIT_OBJECT_0;
        // If GetExitCodeProcess fails, the code stays 1 and reads as a failure.
        DWORD code = 1;
        GetExitCodeProcess(handles[index], &code);
        CloseHandle(handles[index]);
        *exit_code = static_cast<int>(code);
        return static_cast<int>(index);
    }
#else
    for (;;) {
        if (stoppable && g_stop_status != 0) return -1;
        int status = 0;
        // Collects any child of this process; one that is not in `children` is reaped, and the
        // wait goes on.
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            // A signal interrupted the wait; the check at the loop's top then sees a stop, if one
            // was asked for.
            if (errno == EINTR) continue;
            // Any other error, such as having no children left, ends the wait.
            return -1;
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].id != pid) continue;
            *exit_code =
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            return static_cast<int>(i);
        }
    }
#endif
}

void StopChild(const ChildProcess &child) {
#if defined(_WIN32)
    // Ends the child at once, with kTerminatedStatus as its exit code; on POSIX the child gets
    // SIGTERM and can handle it itself.
    TerminateProcess(reinterpret_cast<HANDLE>(child.id), kTerminatedStatus);
#else
    kill(static_cast<pid_t>(child.id), SIGTERM);
#endif
}

void CatchStopRequests() {
#if defined(_WIN32)
    // Adds OnConsoleEvent ahead of the default console handler.
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the signal ends a wait for the children.
    sigaction(SIGINT, &action, nullptr);
    // sa_mask is empty, so no other signals are blocked while the handler runs.
    sigaction(SIGTERM, &action, nullptr);
#endif
}

// 0 until a stop arrives, then the status set by the latest one.
int StopRequested() {
    return g_stop_status;
}

}  // namespace cli
