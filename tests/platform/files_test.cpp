/*
 * Exercises the platform file layer: a text stream that writes each line feed as CR LF, opening a
 * stream in a missing folder, deleting a file twice, and loading a built module, resolving its
 * symbols and releasing it.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "tests/support/plugin_module.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;

TEST(TextStream, EveryLineFeedReachesTheDiskAsCrLf) {
    const TempDir dir;
    const std::string path = dir.File("a.txt");
    std::FILE *stream = OpenTextStream(path.c_str());
    ASSERT_NE(stream, nullptr);
    std::fputs("one \n\ntwo\n", stream);
    // Larger than any internal chunk, so translation across chunk edges is covered.
    const std::string long_line(100000, 'x');
    std::fwrite(long_line.data(), 1, long_line.size(), stream);
    std::fputs("\n", stream);
    ASSERT_EQ(std::fclose(stream), 0);
    // Each "\n", including the empty line and the one after the long run, becomes "\r\n"; no other
    // byte changes.
    EXPECT_EQ(ReadFile(path), "one \r\n\r\ntwo\r\n" + long_line + "\r\n");
}

TEST(TextStream, MissingFolderCannotBeOpened) {
    const TempDir dir;
    EXPECT_EQ(OpenTextStream(dir.File("no/such/folder/a.txt").c_str()), nullptr);
}

TEST(DeleteFile, RemovesOnceThenFails) {
    const TempDir dir;
    const std::string path = dir.File("gone");
    testing_support::WriteFile(path, "x");
    EXPECT_NE(DeleteFileA(path.c_str()), 0);
    EXPECT_FALSE(FileExists(path));
    // The second delete finds nothing and reports failure with zero.
    EXPECT_EQ(DeleteFileA(path.c_str()), 0);
}

TEST(DynamicLibrary, LoadsResolvesAndReleases) {
    // Success here is a non-null handle or a non-zero result; failure is null or zero.
    const HMODULE module = LoadLibraryA(testing_support::BuiltModulePath("OVXExport").c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "MQInit"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_NE(FreeLibrary(module), 0);
    EXPECT_EQ(LoadLibraryA("/no/such/module.so"), nullptr);
}

}  // namespace
