/*
 * AllocBlock and FreeBlock work in pairs keyed by MemoryKind. A block must be freed with the same
 * kind it was allocated with, because each kind takes its own release path. Moveable kinds are
 * allocated, locked and handed out as the locked address. Their handle is not kept; FreeBlock
 * recovers it from that address. Fixed kinds hand out the handle itself as the address.
 */
#include "image/memory_block.h"

#include <cstdlib>

#include "platform/local_memory.h"

void *AllocBlock(MemoryKind kind, std::uint32_t bytes) {
    switch (kind) {
        case MemoryKind::HeapBlock:
            // malloc(0) may answer null; a zero-byte block is still a block.
            return std::malloc(bytes == 0 ? 1 : bytes);
        case MemoryKind::LocalMoveable: {
            HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, bytes);
            // Locking gives the address callers use, and the block stays locked until FreeBlock
            // unlocks it.
            return handle == nullptr ? nullptr : LocalLock(handle);
        }
        case MemoryKind::GlobalMoveable: {
            HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
            return handle == nullptr ? nullptr : GlobalLock(handle);
        }
        case MemoryKind::LocalFixed:
            // A fixed allocation's handle is its address, so no lock is needed.
            return reinterpret_cast<void *>(LocalAlloc(LMEM_FIXED, bytes));
        case MemoryKind::GlobalFixed:
            return reinterpret_cast<void *>(GlobalAlloc(GMEM_FIXED, bytes));
        default:
            return nullptr;
    }
}

void FreeBlock(void *block, MemoryKind kind) {
    if (block == nullptr) return;
    switch (kind) {
        case MemoryKind::HeapBlock:
            std::free(block);
            return;
        case MemoryKind::LocalMoveable:
            // A pointer whose handle cannot be found is left alone: freeing it
            // as anything else could release memory that belongs to someone else.
            if (HLOCAL handle = LocalHandle(block)) {
                LocalUnlock(handle);
                LocalFree(handle);
            }
            return;
        case MemoryKind::GlobalMoveable:
            if (HGLOBAL handle = GlobalHandle(block)) {
                GlobalUnlock(handle);
                GlobalFree(handle);
            }
            return;
        case MemoryKind::LocalFixed:
            LocalFree(reinterpret_cast<HLOCAL>(block));
            return;
        case MemoryKind::GlobalFixed:
            GlobalFree(reinterpret_cast<HGLOBAL>(block));
            return;
        default:
            return;
    }
}
