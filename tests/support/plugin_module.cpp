/*
 * Finds modules in the build folder by target name and loads one, binding each entry point to the
 * export of the same name.
 */
#include "tests/support/plugin_module.h"

namespace testing_support {

std::string BuiltModulePath(const std::string &name) {
#if defined(_WIN32)
    return std::string(OVX_BINARY_DIR) + "/" + name + ".dll";
#else
    // Elsewhere a lib prefix is added unless the name already has it or is one of the two targets
    // named without it.
    const bool has_prefix = name.rfind("lib", 0) == 0 || name == "OVXExport" || name == "Orvane3D";
    return std::string(OVX_BINARY_DIR) + "/" + (has_prefix ? "" : "lib") + name + ".so";
#endif
}

PluginModule::PluginModule() : PluginModule(BuiltModulePath("OVXExport")) {}

PluginModule::PluginModule(const std::string &path) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) return;
// An absent export leaves its pointer null.
#define BIND(name) entry_.name = CastProcAddress<decltype(entry_.name)>(GetProcAddress(module_, #name))
    BIND(MQInit);
    BIND(MQCheckVersion);
    BIND(MQGetPlugInID);
    BIND(MQGetPlugInName);
    BIND(MQGetPlugInType);
    BIND(MQEnumFileType);
    BIND(MQEnumFileExt);
    BIND(MQExportFile);
#undef BIND
}

PluginModule::~PluginModule() {
    if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace testing_support
