/*
 * Binds the host's exported functions into the table that Host returns. ResolveAll walks the
 * shared function list in order, and Resolve stores each address it finds, stopping at the first
 * missing name.
 */
#include "hostapi/host_function_table.h"

#include "platform/dynamic_library.h"

HostFunctionTable &Host() {
    static HostFunctionTable table;
    return table;
}

namespace {

template <typename Function>
bool Resolve(HMODULE module, const char *name, Function &slot) {
    const FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) return false;
    slot = CastProcAddress<Function>(address);
    return true;
}

bool ResolveAll(HMODULE module, HostFunctionTable &table) {
#define MQ_HOST_FUNCTION(return_type, name, parameters) \
    if (!Resolve(module, #name, table.name)) return false;
#include "hostapi/host_function_list.h"
#undef MQ_HOST_FUNCTION
    return true;
}

}  // namespace

int BindHostFunctions(const char *exe_path) {
    const HMODULE module = LoadLibraryA(exe_path);
    if (module == nullptr) return 0;
    const bool bound = ResolveAll(module, Host());
    // This drops only the reference that LoadLibraryA took here.
    FreeLibrary(module);
    return bound ? 1 : 0;
}
