// The plug-in module, loaded and bound the way the modeller does it.
#pragma once

#include <string>

#include "hostapi/host_types.h"
#include "platform/dynamic_library.h"

namespace testing_support {

struct PluginEntryPoints {
    int (*MQInit)(const char *) = nullptr;
    unsigned (*MQCheckVersion)(unsigned) = nullptr;
    void (*MQGetPlugInID)(unsigned *, unsigned *) = nullptr;
    const char *(*MQGetPlugInName)() = nullptr;
    int (*MQGetPlugInType)() = nullptr;
    const char *(*MQEnumFileType)(int) = nullptr;
    const char *(*MQEnumFileExt)(int) = nullptr;
    int (*MQExportFile)(int, const char *, MQDocument) = nullptr;
};

class PluginModule {
public:
    // Loads the plug-in built beside the tests; check loaded() before use.
    PluginModule();
    explicit PluginModule(const std::string &path);
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;
    ~PluginModule();

    bool loaded() const { return module_ != nullptr && entry_.MQExportFile != nullptr; }
    const PluginEntryPoints &operator*() const { return entry_; }
    const PluginEntryPoints *operator->() const { return &entry_; }

private:
    HMODULE module_ = nullptr;
    PluginEntryPoints entry_;
};

// Path of a module built into the binary folder, by its target name.
std::string BuiltModulePath(const std::string &name);

}  // namespace testing_support
