// Exhausted memory at every allocation of a conversion in turn: each run ends
// with 0 or 1, never an exception through the C boundary; a failed run leaves
// nothing at the output path, no temporary file beside it, and one line that
// names the SDF file last.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "converter/save_ovx_file.h"
#include "converter/sdf_conversion.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::TempDir;

// A 24-bit TGA of 2 x 1 pixels, bottom row first.
std::string SmallTga() {
    std::string file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0};
    file.append("\x10\x20\x30\x40\x50\x60", 6);
    return file;
}

// A textured and a plain model, and the scene's SDF file in `dir`.
std::string WriteScene(const TempDir &dir) {
    testing_support::WriteFile(dir.File("wood.tga"), SmallTga());
    testing_support::TextModel textured = testing_support::CubeModel("box", 1, {0, 0, 0});
    textured.materials = {{"wood", {1, 1, 1}, 0, 5, dir.File("wood.tga")}};
    testing_support::TextModel plain = testing_support::CubeModel("plain", 2, {3, 0, 0});
    const std::string sdf = dir.File("scene.sdf");
    EXPECT_TRUE(testing_support::WriteSdfFile(sdf, {textured, plain}));
    return sdf;
}

TEST(OutOfMemory, EveryFailedAllocationEndsTheConversionCleanly) {
    const TempDir dir;
    const std::string sdf = WriteScene(dir), out = dir.File("scene.ovx");

    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        testing::internal::CaptureStderr();
        testing_support::FailAllocationAfter(allowed);
        const int result = SaveOVXFile(sdf.c_str(), out.c_str());
        const bool limit_reached = testing_support::EndAllocationLimit();
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(FileExists(out + ".part"));
        if (!limit_reached) {
            // Every allocation was granted: the conversion is complete.
            EXPECT_EQ(result, 1) << errors;
            EXPECT_TRUE(FileExists(out));
            break;
        }
        if (result == 0) {
            ++failures;
            EXPECT_FALSE(FileExists(out));
            ASSERT_FALSE(errors.empty());
            const std::size_t last_line = errors.rfind('\n', errors.size() - 2);
            const std::string last = errors.substr(last_line == std::string::npos ? 0 : last_line + 1);
            EXPECT_EQ(last.rfind(sdf + ":", 0), 0u) << errors;
        }
        std::remove(out.c_str());
        ASSERT_LT(allowed, 100000) << "the conversion never completed";
    }
    EXPECT_GT(failures, 0);
}

// With the models parsed on worker threads, an allocation that fails on a
// worker reaches the caller as the exception it was, after every thread has
// stopped; nothing is left at the output path (the module's exports turn the
// exception into 0 and a message, as above).
TEST(OutOfMemory, EveryFailedAllocationLeavesTheWorkersCleanly) {
    const TempDir dir;
    const std::string sdf = WriteScene(dir), out = dir.File("scene.ovx");
    ovx_converter::ConversionOptions shared;
    shared.workers = 2;
    shared.chunk_bytes = 1;
    shared.parallel_from_bytes = 0;

    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        testing::internal::CaptureStderr();
        testing_support::FailAllocationAfter(allowed);
        bool converted = false;
        try {
            converted = ovx_converter::ConvertSdfFile(sdf.c_str(), out.c_str(), nullptr, shared);
        } catch (const std::bad_alloc &) {
        }
        const bool limit_reached = testing_support::EndAllocationLimit();
        testing::internal::GetCapturedStderr();

        EXPECT_FALSE(FileExists(out + ".part"));
        if (!limit_reached) {
            EXPECT_TRUE(converted);
            EXPECT_TRUE(FileExists(out));
            break;
        }
        if (!converted) {
            ++failures;
            EXPECT_FALSE(FileExists(out));
        }
        std::remove(out.c_str());
        ASSERT_LT(allowed, 100000) << "the conversion never completed";
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
