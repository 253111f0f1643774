#include "tests/support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still allowed before the next one fails; negative: no limit.
std::atomic<long> g_allocations_left{-1};
std::atomic<bool> g_refused{false};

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

extern "C" {
void *__real_malloc(std::size_t bytes);
void *__real_calloc(std::size_t count, std::size_t bytes);
void *__real_realloc(void *block, std::size_t bytes);

void *__wrap_malloc(std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_malloc(bytes);
}
void *__wrap_calloc(std::size_t count, std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_calloc(count, bytes);
}
void *__wrap_realloc(void *block, std::size_t bytes) {
    return AllocationRefused() ? nullptr : __real_realloc(block, bytes);
}
}

namespace testing_support {

void FailAllocationAfter(long allowed) {
    g_refused = false;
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
    if (!AllocationRefused()) {
        if (void *block = __real_malloc(bytes == 0 ? 1 : bytes)) return block;
    }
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
