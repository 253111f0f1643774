/*
 * Shell helpers for the end-to-end checks. RunCommand runs a line through popen with standard
 * error merged into the pipe, gathers everything it prints and turns the wait status into an exit
 * code. OnPath, MissingNodeTools and MissingChromium build on it to return an empty string when a
 * tool is present, or a sentence naming what is missing. NodeScriptCommand and ShellQuote build
 * command lines for RunCommand.
 */
#include "tests/e2e/outside_tools.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace testing_support {

namespace {

bool OnPath(const char *program) {
    std::string output;
    // `command -v` exits 0 only when the shell finds the program, so the printed path is read and
    // then ignored.
    return RunCommand(std::string("command -v ") + program, &output) == 0;
}

}  // namespace

std::string ShellQuote(const std::string &text) {
    // Wraps the text in single quotes, inside which the shell expands nothing; each quote in the
    // text becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int RunCommand(const std::string &command, std::string *output) {
    output->clear();
    // The added 2>&1 sends the command's standard error into the same pipe, so `output` holds both
    // streams interleaved.
    std::FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, got);
    const int status = pclose(pipe);
    // A command ended by a signal, or a failed pclose, is reported as -1, like one that could not
    // start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MissingNodeTools(std::initializer_list<const char *> packages) {
    if (!OnPath("node")) return "node is not installed (scripts/setup.sh installs it)";
    for (const char *package : packages) {
        if (!std::filesystem::exists(std::filesystem::path(OVX_NODE_TOOLS_DIR) / "node_modules" / package))
            return std::string("the npm package ") + package +
                   " is not installed (scripts/setup.sh installs it)";
    }
    return {};
}

std::string MissingChromium() {
    return OnPath("chromium") ? std::string() : "chromium is not installed (scripts/setup.sh installs it)";
}

std::string NodeScriptCommand(const std::string &name, const std::string &arguments) {
    // Only the script path is quoted; `arguments` goes into the line as given, so callers quote
    // their own paths.
    return "node " + ShellQuote(std::string(OVX_NODE_TOOLS_DIR) + "/" + name) + " " + arguments;
}

}  // namespace testing_support
