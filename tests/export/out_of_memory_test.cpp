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
#include "tests/support/temp_dir.h"

namespace {

// Allocations still allowed before the next one fails; negative: no limit.
std::atomic<long> g_allocations_left{-1};

bool AllocationRefused() {
    long left = g_allocations_left.load();
    while (left >= 0) {
        if (g_allocations_left.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

void *Allocate(std::size_t bytes) {
    if (AllocationRefused()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

// This program's own allocator, so that a chosen allocation can fail; it serves
// the host library in the same process too.
void *operator new(std::size_t bytes) {
    if (void *block = Allocate(bytes)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t bytes) {
    return operator new(bytes);
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept {
    return Allocate(bytes);
}
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept {
    return Allocate(bytes);
}
void operator delete(void *block) noexcept {
    std::free(block);
}
void operator delete[](void *block) noexcept {
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
    std::free(block);
}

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
        g_allocations_left = allowed;
        const int result = ExportDocument(path.c_str(), const_cast<standin::Document *>(&doc));
        const bool limit_reached = g_allocations_left.load() < 0;
        g_allocations_left = -1;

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
