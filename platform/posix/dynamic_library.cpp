/*
 * Maps library loading, symbol lookup and unloading onto dlopen, dlsym and dlclose, and fails a
 * null argument before it reaches the loader.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

HMODULE LoadLibraryA(const char *path) {
    if (path == nullptr) return nullptr;
    return static_cast<HMODULE>(dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, const char *name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return CastProcAddress<FARPROC>(reinterpret_cast<FARPROC>(dlsym(module, name)));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) return FALSE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}
