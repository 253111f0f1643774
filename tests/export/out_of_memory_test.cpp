// Exhausted memory at every allocation of an export in turn: each run ends with
// 0 or 1, never a crash; a failed run leaves no SDF file and no working copy,
// and LeakSanitizer (in the sanitizer build) finds nothing left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "export/export_document.h"
#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/temp_dir.h"

namespace {

standin::Document SmoothScene() {
    standin::Document doc;
    for (int i = 0; i < 2; ++i) {
        standin::Object &object = doc.AddObject("object" + std::to_string(i));
        object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
        object.AddFace({0, 1, 2, 3}, 0);
        object.AddFace({0, 1, 4}, 1);
        object.shading = 1;
    }
    doc.AddMaterial("red").color = {1, 0, 0};
    doc.AddMaterial("wood").texture = "wood.bmp";
    return doc;
}

TEST(OutOfMemory, EveryFailedAllocationEndsTheExportCleanly) {
    ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1);
    const testing_support::TempDir dir;
    const std::string path = dir.File("scene.sdf");
    const standin::Document doc = SmoothScene();

    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        testing_support::FailAllocationAfter(allowed);
        const int result = ExportDocument(path.c_str(), const_cast<standin::Document *>(&doc));
        const bool limit_reached = testing_support::EndAllocationLimit();

        EXPECT_EQ(standin::LiveDetachedObjects(), 0u);
        if (!limit_reached) {
            // Every allocation was granted: the export is complete.
            EXPECT_EQ(result, 1);
            break;
        }
        if (result == 0) {
            ++failures;
            EXPECT_FALSE(testing_support::FileExists(path));
        }
        std::remove(path.c_str());
        ASSERT_LT(allowed, 100000) << "the export never completed";
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
