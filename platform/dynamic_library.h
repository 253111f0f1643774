// Loading a module and looking up its exports by name.
//   LoadLibraryA(path)       -> module handle, or null when the module cannot be loaded.
//   GetProcAddress(m, name)  -> the export's address, or null when the module lacks it.
//   FreeLibrary(m)           -> drops the reference LoadLibraryA took; nonzero on success.
// Each LoadLibraryA must be balanced by exactly one FreeLibrary.
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
struct PlatformModule;
using HMODULE = PlatformModule *;
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char *path);
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);
#endif

// Converts a looked-up address to a typed function pointer. The detour through
// void * keeps -Wcast-function-type quiet, as the conversion is intended.
template <typename Function>
Function CastProcAddress(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
}
