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
#include "tests/support/temp_dir.h"

extern "C" int MQInit(const char *exe_path);
extern "C" int MQExportFile(int index, const char *filename, MQDocument doc);

namespace {

// What a refused allocation throws.
enum class Refusal { kBadAlloc, kLengthError, kForeign };
// An exception that derives from nothing standard.
struct ForeignError {};

// Allocations still allowed before the next one is refused; negative: no limit.
std::atomic<long> g_allocations_left{-1};
std::atomic<Refusal> g_refusal{Refusal::kBadAlloc};

bool AllocationRefused() {
    long left = g_allocations_left.load();
    while (left >= 0) {
        if (g_allocations_left.compare_exchange_weak(left, left - 1)) return left == 0;
    }
    return false;
}

void *Allocate(std::size_t bytes) {
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

void *operator new(std::size_t bytes) {
    if (AllocationRefused()) {
        switch (g_refusal.load()) {
            case Refusal::kBadAlloc:
                throw std::bad_alloc();
            case Refusal::kLengthError:
                throw std::length_error("refused");
            case Refusal::kForeign:
                throw ForeignError();
        }
    }
    if (void *block = Allocate(bytes)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t bytes) {
    return operator new(bytes);
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept {
    return AllocationRefused() ? nullptr : Allocate(bytes);
}
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept {
    return AllocationRefused() ? nullptr : Allocate(bytes);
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

class ExceptionBoundary : public testing::TestWithParam<Refusal> {};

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

    g_refusal = GetParam();
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        int result = -1;
        bool escaped = false;
        g_allocations_left = allowed;
        try {
            result = MQExportFile(0, output.c_str(), &doc);
        } catch (...) {
            escaped = true;
        }
        const bool limit_reached = g_allocations_left.load() < 0;
        g_allocations_left = -1;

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
                         testing::Values(Refusal::kBadAlloc, Refusal::kLengthError, Refusal::kForeign),
                         [](const testing::TestParamInfo<Refusal> &param) {
                             switch (param.param) {
                                 case Refusal::kBadAlloc:
                                     return std::string("bad_alloc");
                                 case Refusal::kLengthError:
                                     return std::string("length_error");
                                 case Refusal::kForeign:
                                     return std::string("foreign");
                             }
                             return std::string();
                         });

}  // namespace
