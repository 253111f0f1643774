/*
 * Checks the Local and Global memory calls. A fixed block is its own handle and locks to itself. A
 * moveable handle locks to an address that LocalHandle or GlobalHandle maps back to the handle.
 * Freeing returns null on success.
 */
#include "platform/local_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(LocalMemory, FixedBlockIsItsOwnHandleAndFrees) {
    HLOCAL block = LocalAlloc(LMEM_FIXED, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LocalLock(block), static_cast<void *>(block));
    std::memset(block, 0xAB, 64);
    EXPECT_EQ(LocalFree(block), nullptr);
}

#ifndef _WIN32
TEST(LocalMemory, MallocBlockFromAnotherModuleIsFreedAsFixed) {
    void *block = std::malloc(16);
    ASSERT_NE(block, nullptr);
    // A block from plain malloc, never made by LocalAlloc, is still accepted by LocalFree as a
    // fixed block.
    EXPECT_EQ(LocalFree(static_cast<HLOCAL>(block)), nullptr);
}

TEST(LocalMemory, ForeignPointerHasNoHandle) {
    int on_stack = 0;
    void *fixed = LocalAlloc(LMEM_FIXED, 8);
    EXPECT_EQ(LocalHandle(&on_stack), nullptr);
    // A fixed block gets null from LocalHandle, just as a stack address does; only the moveable
    // case below maps back to a handle.
    EXPECT_EQ(LocalHandle(fixed), nullptr);
    LocalFree(static_cast<HLOCAL>(fixed));
}
#endif

TEST(LocalMemory, MoveableHandleIsFoundFromItsLockedAddress) {
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, 32);
    ASSERT_NE(handle, nullptr);
    void *block = LocalLock(handle);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 32);
    // The lookup runs from the locked address back to the handle while the block is still locked.
    EXPECT_EQ(LocalHandle(block), handle);
    LocalUnlock(handle);
    EXPECT_EQ(LocalFree(handle), nullptr);
}

TEST(GlobalMemory, FixedAndMoveableBehaveLikeLocal) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void *>(fixed));
    EXPECT_EQ(GlobalFree(fixed), nullptr);

    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(moveable, nullptr);
    void *block = GlobalLock(moveable);
    EXPECT_EQ(GlobalHandle(block), moveable);
    GlobalUnlock(moveable);
    EXPECT_EQ(GlobalFree(moveable), nullptr);
}

}  // namespace
