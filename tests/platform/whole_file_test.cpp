/*
 * Tests reading a whole file into memory and replacing a file through a temporary. ReadWholeFile
 * must return every byte of a regular file. It must refuse folders, devices, FIFOs, sockets and
 * missing paths, leaving no data and a one-line problem. NotRegularFileProblem must give the same
 * words for each kind that is not a regular file. WriteFileReplacing hands a writer a temporary
 * name and moves it over the target only when the writer reports success.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/replace_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WholeFile, ReadsEveryByteOfARegularFile) {
    const TempDir dir;
    std::string bytes(3 << 20, '\0');
    // The i / 4096 term shifts the byte pattern every 4096 bytes, so a block copied from the wrong
    // offset would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir.File("a"), bytes);
    WriteFile(dir.File("empty"), "");
    FileBytes read;
    std::string problem;
    ASSERT_TRUE(ReadWholeFile(dir.File("a"), &read, &problem)) << problem;
    EXPECT_EQ(read.view(), bytes);
    ASSERT_TRUE(ReadWholeFile(dir.File("empty"), &read, &problem)) << problem;
    // An empty file still succeeds, with a size of zero.
    EXPECT_EQ(read.size, 0u);
}

// A UNIX socket bound in `dir`, or an empty path when the system will not make one.
std::string BindSocket(const TempDir &dir, int &descriptor) {
    const std::string path = dir.File("socket");
    descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path. On an empty answer, any descriptor
    // that was opened is still left in `descriptor` for the caller to close.
    if (descriptor < 0 || path.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) return {};
    return path;
}

TEST(WholeFile, RefusesWhatIsNotARegularFileByName) {
    const TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int socket_descriptor = -1;
    const std::string socket_path = BindSocket(dir, socket_descriptor);
    struct Case {
        std::string path, problem;
    };
    std::vector<Case> cases = {
        {dir.path().string(), "is a folder, not a regular file"},
        {"/", "is a folder, not a regular file"},
        // Reading until it stops would never stop here.
        {"/dev/zero", "is a device, not a regular file"},
        // Opening it to read would wait for a writer that never comes.
        {fifo, "is a FIFO, not a regular file"},
        {dir.File("missing"), "cannot open: No such file or directory"},
    };
    // Sockets are only tested where one could be bound.
    if (!socket_path.empty()) cases.push_back({socket_path, "is a socket, not a regular file"});
    for (const Case &c : cases) {
        FileBytes read;
        std::string problem;
        EXPECT_FALSE(ReadWholeFile(c.path, &read, &problem)) << c.path;
        EXPECT_EQ(problem, c.problem) << c.path;
        EXPECT_EQ(read.data, nullptr);
        // NotRegularFileProblem answers only for an existing path of the wrong kind: the expected
        // text for the "is ..." cases, and empty for the missing file, whose problem comes from
        // trying to open it.
        EXPECT_EQ(NotRegularFileProblem(c.path), c.problem.rfind("is ", 0) == 0 ? c.problem : "") << c.path;
    }
    if (socket_descriptor >= 0) close(socket_descriptor);
}

TEST(ReplaceFile, RenamesOnlyAWholeWriteIntoPlace) {
    const TempDir dir;
    const std::string path = dir.File("out.bin");
    WriteFile(path, "old");
    std::string problem;
    // A write that fails leaves the old file and no temporary.
    EXPECT_FALSE(WriteFileReplacing(
        path,
        [](const std::string &temporary, std::string *why) {
            WriteFile(temporary, "half");
            *why = "the disk is full";
            return false;
        },
        &problem));
    EXPECT_EQ(problem, "the disk is full");
    EXPECT_EQ(ReadFile(path), "old");
    // The writer left "half" in the temporary, yet the failed replacement removes it.
    EXPECT_FALSE(FileExists(TemporaryNameFor(path)));

    EXPECT_TRUE(WriteFileReplacing(
        path,
        [](const std::string &temporary, std::string *) {
            WriteFile(temporary, "new");
            return true;
        },
        &problem));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_FALSE(FileExists(TemporaryNameFor(path)));

    // A folder in the way of the rename: the temporary goes, the folder stays.
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFile(folder + "/inside", "x");
    EXPECT_FALSE(WriteFileReplacing(
        folder,
        [](const std::string &temporary, std::string *) {
            WriteFile(temporary, "new");
            return true;
        },
        &problem));
    // Only the start of the problem is fixed; the rest follows the system's error for the failed
    // rename onto a folder.
    EXPECT_EQ(problem.rfind("cannot replace the file: ", 0), 0u) << problem;
    EXPECT_FALSE(FileExists(TemporaryNameFor(folder)));
}

}  // namespace
