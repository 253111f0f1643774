// A host module that exports every host name and does nothing. Linked once per
// name with a linker script that leaves that one name out, so MQInit meets a
// real module lacking exactly one function.
#include <type_traits>

#include "hostapi/host_types.h"

namespace {

template <typename T>
T Nothing() {
    if constexpr (!std::is_void_v<T>) return T{};
}

}  // namespace

#define MQ_HOST_FUNCTION(return_type, name, parameters)                                   \
    extern "C" __attribute__((visibility("default"))) return_type MQAPI name parameters { \
        return Nothing<return_type>();                                                    \
    }
#include "hostapi/host_function_list.h"
#undef MQ_HOST_FUNCTION
