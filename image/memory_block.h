// The five ways an image block is allocated, and the rule by which each is freed.
#pragma once

#include <cstdint>
#include <memory>

// How a block was allocated, and so how it is freed. Values are fixed: they are
// what callers pass across the library's boundary.
enum class MemoryKind : std::uint32_t {
    None = 0,            // no block; nothing is freed
    HeapBlock = 1,       // malloc / free
    LocalMoveable = 2,   // LocalAlloc(LMEM_MOVEABLE) + LocalLock; freed through LocalHandle
    GlobalMoveable = 3,  // GlobalAlloc(GMEM_MOVEABLE) + GlobalLock; freed through GlobalHandle
    LocalFixed = 4,      // LocalAlloc(LMEM_FIXED) / LocalFree
    GlobalFixed = 5,     // GlobalAlloc(GMEM_FIXED) / GlobalFree
};

// A new block of `bytes` bytes of `kind` (contents unspecified), or null when
// memory is exhausted or the kind is not one of 1 to 5.
void *AllocBlock(MemoryKind kind, std::uint32_t bytes);

// Frees `block` by the rule of `kind`. A null block, an unknown kind, and a
// moveable block whose handle cannot be found from its address free nothing.
void FreeBlock(void *block, MemoryKind kind);

// Frees a GlobalFixed buffer; lets scratch buffers own their block.
struct GlobalFixedFree {
    void operator()(std::uint8_t *block) const { FreeBlock(block, MemoryKind::GlobalFixed); }
};

// A GlobalFixed byte buffer with its owner visible in the type. release() hands
// the block on (for instance to DibImage::Attach with MemoryKind::GlobalFixed).
using GlobalBuffer = std::unique_ptr<std::uint8_t[], GlobalFixedFree>;
