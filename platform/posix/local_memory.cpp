#include "platform/local_memory.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

// A moveable block's handle is a record that owns the block. The registry maps
// each live block address to its record, so that LocalHandle can answer for an
// address and LocalFree can tell a moveable handle from a fixed block's address.
struct PlatformMemoryHandle {
    void *block;
    int locks;
};

namespace {

class MoveableRegistry {
public:
    HLOCAL Allocate(std::size_t bytes) {
        void *block = std::malloc(bytes == 0 ? 1 : bytes);
        if (block == nullptr) return nullptr;
        auto *handle = new (std::nothrow) PlatformMemoryHandle{block, 0};
        if (handle == nullptr) {
            std::free(block);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            by_block_.emplace(block, handle);
            handles_.insert(handle);
        } catch (...) {
            by_block_.erase(block);
            delete handle;
            std::free(block);
            return nullptr;
        }
        return handle;
    }

    HLOCAL Find(const void *block) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = by_block_.find(block);
        return it == by_block_.end() ? nullptr : it->second;
    }

    bool IsMoveable(HLOCAL handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        return handles_.count(handle) != 0;
    }

    // True when `handle` was a moveable handle and has now been freed.
    bool FreeIfMoveable(HLOCAL handle) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A fixed block's address is never a record: ask before dereferencing.
            if (handles_.erase(handle) == 0) return false;
            by_block_.erase(handle->block);
        }
        std::free(handle->block);
        delete handle;
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void *, PlatformMemoryHandle *> by_block_;
    std::unordered_set<const PlatformMemoryHandle *> handles_;
};

MoveableRegistry &Registry() {
    static MoveableRegistry registry;
    return registry;
}

// Handles are only dereferenced once the registry has vouched for them, since
// a fixed handle is a plain block address whose bytes mean nothing here.
PlatformMemoryHandle *AsMoveable(HLOCAL handle) {
    return handle != nullptr && Registry().IsMoveable(handle) ? handle : nullptr;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    if (flags & LMEM_MOVEABLE) return Registry().Allocate(bytes);
    return static_cast<HLOCAL>(std::malloc(bytes == 0 ? 1 : bytes));
}

void *LocalLock(HLOCAL handle) {
    if (handle == nullptr) return nullptr;
    if (PlatformMemoryHandle *moveable = AsMoveable(handle)) {
        ++moveable->locks;
        return moveable->block;
    }
    return handle;
}

HLOCAL LocalHandle(const void *block) {
    if (block == nullptr) return nullptr;
    return Registry().Find(block);
}

BOOL LocalUnlock(HLOCAL handle) {
    PlatformMemoryHandle *moveable = AsMoveable(handle);
    if (moveable == nullptr || moveable->locks == 0) return FALSE;
    --moveable->locks;
    return moveable->locks > 0 ? TRUE : FALSE;
}

HLOCAL LocalFree(HLOCAL handle) {
    if (handle == nullptr) return nullptr;
    if (!Registry().FreeIfMoveable(handle)) std::free(handle);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    return LocalAlloc(flags, bytes);
}
void *GlobalLock(HGLOBAL handle) {
    return LocalLock(handle);
}
HGLOBAL GlobalHandle(const void *block) {
    return LocalHandle(block);
}
BOOL GlobalUnlock(HGLOBAL handle) {
    return LocalUnlock(handle);
}
HGLOBAL GlobalFree(HGLOBAL handle) {
    return LocalFree(handle);
}
