// The process-wide table of host functions, bound by name from the host module.
#pragma once

#include "hostapi/host_types.h"

struct HostFunctionTable {
#define MQ_HOST_FUNCTION(return_type, name, parameters) return_type(MQAPI *name) parameters = nullptr;
#include "hostapi/host_function_list.h"
#undef MQ_HOST_FUNCTION
};

// The table every part of the plug-in calls the host through. Null entries until
// BindHostFunctions succeeds; written by nothing else.
HostFunctionTable &Host();

// Loads the module at `exe_path`, resolves every host name in list order into
// the table and drops the module reference again (the host stays loaded for
// the life of the process). Returns 1 when all names resolved, 0 when the
// module cannot be loaded or a name is missing; entries resolved before the
// missing one keep their values.
int BindHostFunctions(const char *exe_path);
