// ovx-export interrupted in the middle of an export: whatever the signal and
// whatever stage it lands in, nothing the export wrote is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "tests/support/temp_dir.h"

// Passed to posix_spawn, so the child runs with the test's own environment.
extern char **environ;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// A textured grid of `n` x `n` quads: big enough that writing its scene file
// takes a good part of a second.
std::string GridScene(int n) {
    // (n + 1)^2 vertices laid out row by row, four texture coordinates, then n^2 quads. For n =
    // 400 that is 160801 vertices and 160000 faces.
    std::string text = "mtllib paint.mtl\nusemtl paint\n";
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    // x = 0 adds vt 1 (0 0) and vt 2 (0 1); x = 1 adds vt 3 (1 0) and vt 4 (1 1).
    for (int x = 0; x <= 1; ++x) text += "vt " + std::to_string(x) + " 0\nvt " + std::to_string(x) + " 1\n";
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // `a` is the 1-based index of the cell's lower-left vertex: a + 1 is to its right, a +
            // n + 2 is above that and a + n + 1 is above `a`. For n = 2 and the first cell this
            // gives f 1 2 5 4, with texture coordinates 1 3 4 2 at the matching corners.
            const int a = y * (n + 1) + x + 1;
            text += "f " + std::to_string(a) + "/1 " + std::to_string(a + 1) + "/3 " +
                    std::to_string(a + n + 2) + "/4 " + std::to_string(a + n + 1) + "/2\n";
        }
    }
    return text;
}

// One way of stopping the export: the signal, the exit code the program must end with, and the
// file in out, with its minimum size, that must exist first.
struct InterruptCase {
    const char *name;
    int signal_number;
    int exit_code;
    const char *wait_for;  // the file whose appearance marks the stage to interrupt
    // The signal is sent only once the marker file has reached this size. A size of 1 only needs
    // the file to exist, while 1 << 20 (1048576 bytes) lands the signal while the scene file is
    // still being written.
    std::uintmax_t wait_for_size;
};

class InterruptedExport : public testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedExport, LeavesNothingItWrote) {
    const InterruptCase &c = GetParam();
    TempDir dir;
    fs::copy_file(std::string(OVX_SAMPLES_DIR) + "/swirl.png", dir.File("swirl.png"));
    WriteFile(dir.File("paint.mtl"), "newmtl paint\nmap_Kd swirl.png\n");
    WriteFile(dir.File("grid.obj"), GridScene(400));
    fs::create_directories(dir.path() / "out");
    // A file from before the export; it must be the only thing left in out afterwards.
    WriteFile(dir.path() / "out/old.txt", "kept");

    const std::string program = std::string(OVX_BINARY_DIR) + "/ovx-export";
    const std::string scene = dir.File("grid.obj"), output = dir.File("out/grid.ovx");
    // With --keep-sdf the scene file is one the user asked to keep, and the test still expects it
    // gone after an interrupt. The argument list ends in nullptr, as posix_spawn requires.
    const char *argv[] = {program.c_str(), scene.c_str(), "-o", output.c_str(), "-q", "--keep-sdf", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error goes to /dev/null, so its messages do not mix into the test's
    // output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char *const *>(argv), environ),
              0);
    // The spawn is done by this point, so the file actions are no longer needed.
    posix_spawn_file_actions_destroy(&actions);

    // Wait until the stage has begun, then interrupt.
    const fs::path marker = dir.path() / "out" / c.wait_for;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool reached = false;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // The error_code forms do not throw when the file vanishes or is renamed between checks.
        // On error, file_size returns the largest uintmax_t, which would pass the size test, so
        // `!error` must also hold.
        if (fs::exists(marker, error) && fs::file_size(marker, error) >= c.wait_for_size && !error) {
            reached = true;
            break;
        }
        // If the child has already exited, waiting any longer is pointless; `reached` stays false
        // and the assertion below fails.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reached) << "the export ended before " << c.wait_for << " appeared";
    kill(pid, c.signal_number);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must catch the signal and exit on its own with 128 plus the signal number, 130
    // for SIGINT and 143 for SIGTERM, rather than be killed by it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);

    // Only what was there before is left.
    std::vector<std::string> left;
    // This listing is not recursive: only the direct entries of out are compared.
    for (const auto &entry : fs::directory_iterator(dir.path() / "out"))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"old.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedExport,
    testing::Values(InterruptCase{"InterruptAfterTheTexture", SIGINT, 130, "swirl.tga", 1},
                    InterruptCase{"TerminateAfterTheTexture", SIGTERM, 143, "swirl.tga", 1},
                    InterruptCase{"InterruptInTheSceneFile", SIGINT, 130, "grid.sdf", 1 << 20},
                    InterruptCase{"TerminateInTheSceneFile", SIGTERM, 143, "grid.sdf", 1 << 20}),
    [](const testing::TestParamInfo<InterruptCase> &param_info) {
        return std::string(param_info.param.name);
    });

// Many scenes: stopping the program stops the exports in progress, each of
// which takes back what it wrote, and the working folders go too.
TEST(InterruptedBatch, LeavesOnlyWhatWasFinished) {
    TempDir dir;
    fs::copy_file(std::string(OVX_SAMPLES_DIR) + "/swirl.png", dir.File("swirl.png"));
    WriteFile(dir.File("paint.mtl"), "newmtl paint\nmap_Kd swirl.png\n");
    const std::string grid = GridScene(400);
    // Both scenes use the same material and texture from the test folder.
    for (const char *name : {"one.obj", "two.obj"}) WriteFile(dir.File(name), grid);
    fs::create_directories(dir.path() / "out");
    WriteFile(dir.path() / "out/old.txt", "kept");

    const std::string program = std::string(OVX_BINARY_DIR) + "/ovx-export";
    const std::string one = dir.File("one.obj"), two = dir.File("two.obj"), out = dir.File("out");
    // With -j 2 both scenes can be in progress when the signal arrives. There is no --keep-sdf, so
    // each .sdf is an intermediate file.
    const char *argv[] = {program.c_str(), one.c_str(), two.c_str(), "-o", out.c_str(), "-j", "2", "-q",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char *const *>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait until a scene file is being written in a working folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool reached = false;
    int status = 0;
    // The scene files are written in working folders of unknown names below out, so the whole tree
    // is searched for any .sdf file of at least 1 MiB.
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(dir.path() / "out", error), end; !error && it != end;
             it.increment(error)) {
            // `!error` rules out the largest-uintmax_t value that file_size returns when the size
            // could not be read.
            if (it->path().extension() == ".sdf" && fs::file_size(it->path(), error) >= (1u << 20) && !error)
                reached = true;
        }
        // The child is checked for early exit only when no marker was found on this pass.
        if (!reached && waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reached) << "the exports ended before a scene file appeared";
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    // The exports stop cleaning up before the program ends.
    std::vector<std::string> left;
    // Recursive, with paths relative to out, so a leftover in any working folder shows up by its
    // subfolder path.
    for (const auto &entry : fs::recursive_directory_iterator(dir.path() / "out"))
        left.push_back(entry.path().lexically_relative(dir.path() / "out").string());
    EXPECT_EQ(left, std::vector<std::string>{"old.txt"});
}

}  // namespace
