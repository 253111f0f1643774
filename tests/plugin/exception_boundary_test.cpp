// Every allocation of a whole export made to fail in turn, with exhausted memory
// and with exceptions of other kinds: MQExportFile answers 0 or 1 and never lets
// an exception reach the modeller, and a failed export leaves no final file, no
// partial scene text (only the complete one a failed conversion keeps) and no
// working copy. The entry points are compiled into this program, so that its
// allocator serves them, the host library and the converter alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "host/document.h"
#include "host/host_session.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/temp_dir.h"

extern "C" int MQInit(const char *exe_path);
extern "C" int MQExportFile(int index, const char *filename, MQDocument doc);

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;

standin::Document Scene() {
    standin::Document doc;
    standin::Object &object = doc.AddObject("object");
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    object.AddFace({0, 1, 2, 3}, 0);
    object.AddFace({0, 1, 4}, 1);
    object.shading = 1;
    doc.AddMaterial("red").color = {1, 0, 0};
    doc.AddMaterial("wood").texture = "wood.bmp";
    return doc;
}

using testing_support::AllocationFailure;

class ExceptionBoundary : public testing::TestWithParam<AllocationFailure> {};

TEST_P(ExceptionBoundary, EveryRefusedAllocationEndsTheExportCleanly) {
    ASSERT_EQ(MQInit(standin::HostModulePath().c_str()), 1);
    const testing_support::TempDir dir;
    const std::string output = dir.File("scene.ovx");
    const std::string sdf = dir.File("scene.sdf");
    standin::Document doc = Scene();

    // The scene text a failed conversion leaves behind, complete.
    std::filesystem::create_directory(output);
    ASSERT_EQ(MQExportFile(0, output.c_str(), &doc), 0);
    std::filesystem::remove(output);
    const std::string complete = ReadFile(sdf);
    ASSERT_FALSE(complete.empty());
    std::filesystem::remove(sdf);

    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        int result = -1;
        bool escaped = false;
        testing_support::FailAllocationAfter(allowed, GetParam());
        try {
            result = MQExportFile(0, output.c_str(), &doc);
        } catch (...) {
            escaped = true;
        }
        const bool limit_reached = testing_support::EndAllocationLimit();

        EXPECT_FALSE(escaped) << "an exception crossed the entry point";
        EXPECT_EQ(standin::LiveDetachedObjects(), 0u);
        if (!limit_reached) {
            // Every allocation was granted: the export is complete.
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(FileExists(output));
            EXPECT_FALSE(FileExists(sdf));
            break;
        }
        EXPECT_TRUE(result == 0 || result == 1) << result;
        if (result == 0) {
            ++failures;
            EXPECT_FALSE(FileExists(output));
            if (FileExists(sdf)) {
                EXPECT_EQ(ReadFile(sdf), complete) << "a partial scene text stayed";
            }
        }
        std::filesystem::remove(output);
        std::filesystem::remove(sdf);
        ASSERT_LT(allowed, 100000) << "the export never completed";
    }
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, ExceptionBoundary,
                         testing::Values(AllocationFailure::kOutOfMemory, AllocationFailure::kLengthError,
                                         AllocationFailure::kForeign),
                         [](const testing::TestParamInfo<AllocationFailure> &param) {
                             switch (param.param) {
                                 case AllocationFailure::kOutOfMemory:
                                     return std::string("bad_alloc");
                                 case AllocationFailure::kLengthError:
                                     return std::string("length_error");
                                 case AllocationFailure::kForeign:
                                     return std::string("foreign");
                             }
                             return std::string();
                         });

}  // namespace
