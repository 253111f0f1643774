#include "tests/support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

// Allocations still allowed before the next one fails; negative: no limit.
std::atomic<long> g_allocations_left{-1};
std::atomic<bool> g_refused{false};
std::atomic<testing_support::AllocationFailure> g_failure{testing_support::AllocationFailure::kOutOfMemory};

bool AllocationRefused() {
    long left = g_allocations_left.load();
    while (left >= 0) {
        if (g_allocations_left.compare_exchange_weak(left, left - 1)) {
            if (left != 0) return false;
            g_refused = true;
            return true;
        }
    }
    return false;
}

}  // namespace

// Visible to the program's shared libraries, which the sanitizer build's
// runtime makes refer to these names too; the project hides symbols by default.
extern "C" {
void *__real_malloc(std::size_t bytes);
void *__real_calloc(std::size_t count, std::size_t bytes);
void *__real_realloc(void *block, std::size_t bytes);

__attribute__((visibility("default"))) void *__wrap_malloc(std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_malloc(bytes);
}
__attribute__((visibility("default"))) void *__wrap_calloc(std::size_t count, std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_calloc(count, bytes);
}
__attribute__((visibility("default"))) void *__wrap_realloc(void *block, std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_realloc(block, bytes);
}
}

namespace testing_support {

void FailAllocationAfter(long allowed, AllocationFailure how) {
    g_refused = false;
    g_failure = how;
    g_allocations_left = allowed;
}

bool EndAllocationLimit() {
    g_allocations_left = -1;
    return g_refused.exchange(false);
}

}  // namespace testing_support

// The program's own operator new, so that a chosen allocation can fail; it
// serves shared libraries loaded into the same process too.
void *operator new(std::size_t bytes) {
    if (AllocationRefused()) {
        switch (g_failure.load()) {
            case testing_support::AllocationFailure::kOutOfMemory:
                throw std::bad_alloc();
            case testing_support::AllocationFailure::kLengthError:
                throw std::length_error("refused by the test");
            case testing_support::AllocationFailure::kForeign:
                throw testing_support::ForeignAllocationError();
        }
    }
    if (void *block = __real_malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t bytes) {
    return operator new(bytes);
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept {
    return AllocationRefused() ? nullptr : __real_malloc(bytes == 0 ? 1 : bytes);
}
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept {
    return operator new(bytes, std::nothrow);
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
