#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_function_table.h"

namespace {

std::vector<std::string> HostNames() {
    return {
#define MQ_HOST_FUNCTION(return_type, name, parameters) #name,
#include "hostapi/host_function_list.h"
#undef MQ_HOST_FUNCTION
    };
}

std::string FakeHost(const std::string &omitted) {
    return std::string(OVX_FAKE_HOST_DIR) + "/without_" + omitted + ".so";
}

// After MQInit returns, its own reference to the module must be gone: a module
// nobody else holds is then no longer resident.
bool IsResident(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST(HostBinding, TheListHoldsEveryNameOnce) {
    const std::vector<std::string> names = HostNames();
    ASSERT_EQ(names.size(), 122u);
    EXPECT_EQ(names.front(), "MQ_GetWindowHandle");
    EXPECT_EQ(names.back(), "MQMat_SetBumpName");
    EXPECT_EQ(static_cast<int>(names.size()), OVX_HOST_NAME_COUNT);
}

TEST(HostBinding, CompleteHostBindsAndIsReleased) {
    Host() = HostFunctionTable{};
    const std::string path = FakeHost("complete");
    EXPECT_EQ(BindHostFunctions(path.c_str()), 1);
    EXPECT_NE(Host().MQ_GetWindowHandle, nullptr);
    EXPECT_NE(Host().MQMat_SetBumpName, nullptr);
    EXPECT_FALSE(IsResident(path));
}

TEST(HostBinding, AHostLackingAnySingleNameFailsAndIsReleased) {
    const std::vector<std::string> names = HostNames();
    for (std::size_t missing = 0; missing < names.size(); ++missing) {
        SCOPED_TRACE(names[missing]);
        Host() = HostFunctionTable{};
        const std::string path = FakeHost(names[missing]);
        EXPECT_EQ(BindHostFunctions(path.c_str()), 0);
        EXPECT_FALSE(IsResident(path));
        // Names before the missing one were bound; the missing one was not.
        EXPECT_EQ(Host().MQ_GetWindowHandle != nullptr, missing > 0);
    }
    // The last name in the list, one the plug-in never calls.
    Host() = HostFunctionTable{};
    EXPECT_EQ(BindHostFunctions(FakeHost("MQMat_SetBumpName").c_str()), 0);
    EXPECT_NE(Host().MQMat_SetAlphaName, nullptr);
    EXPECT_EQ(Host().MQMat_SetBumpName, nullptr);
}

TEST(HostBinding, UnloadableModuleFails) {
    EXPECT_EQ(BindHostFunctions("/no/such/host.so"), 0);
    EXPECT_EQ(BindHostFunctions(nullptr), 0);
}

}  // namespace
