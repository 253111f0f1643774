// Local and global memory blocks, fixed and moveable.
//
// Fixed blocks: the handle is the block's address. Off Windows a fixed block is a
// plain malloc block, so a host in the same process may hand over a block it got
// from malloc and the receiver may release it with LocalFree or GlobalFree.
// Moveable blocks: the handle is an opaque record; Lock yields the address, and
// Handle finds the record again from that address (null for any address that is
// not the start of a live moveable block).
// Local and global memory are the same heap; the two families are kept apart only
// for symmetry with Windows, where they are interchangeable too.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

#ifndef _WIN32
struct PlatformMemoryHandle;
using HLOCAL = PlatformMemoryHandle *;
using HGLOBAL = PlatformMemoryHandle *;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;

// Returns the handle of a new block of `bytes` bytes (contents unspecified), or
// null when memory is exhausted. A request of 0 bytes still yields a block.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// The block's address; for a moveable handle, also counts a lock.
void *LocalLock(HLOCAL handle);
// The handle of the moveable block that starts at `block`, or null.
HLOCAL LocalHandle(const void *block);
// Drops one lock; returns nonzero while locks remain.
BOOL LocalUnlock(HLOCAL handle);
// Releases the block; null on success, the handle itself on failure.
HLOCAL LocalFree(HLOCAL handle);

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void *GlobalLock(HGLOBAL handle);
HGLOBAL GlobalHandle(const void *block);
BOOL GlobalUnlock(HGLOBAL handle);
HGLOBAL GlobalFree(HGLOBAL handle);
#endif
