// The exporter plug-in module, loaded and questioned the way the modeller does.
#pragma once

#include <string>
#include <vector>

#include "hostapi/host_types.h"
#include "platform/dynamic_library.h"

namespace cli {

// What the plug-in reports about itself before MQInit.
struct PluginIdentity {
    unsigned version = 0;
    unsigned product = 0, id = 0;
    int type = 0;
    std::string name;
    std::vector<std::string> file_types, file_extensions;
};

class ExporterModule {
public:
    ExporterModule() = default;
    ExporterModule(const ExporterModule &) = delete;
    ExporterModule &operator=(const ExporterModule &) = delete;
    ~ExporterModule();

    // Loads the module at `path` and resolves the eight entry points. False
    // with `problem` set when it cannot be loaded or lacks one of them.
    bool Load(const std::string &path, std::string *problem);
    // Calls the identity functions in the modeller's order: MQCheckVersion,
    // MQGetPlugInID, MQGetPlugInType, MQGetPlugInName, then MQEnumFileType and
    // MQEnumFileExt from index 0 until either returns null.
    PluginIdentity Identify() const;
    // MQInit with the path of the module that exports the host functions.
    bool Init(const std::string &host_path) const;
    // MQExportFile; 1 when the plug-in reports success.
    int Export(int index, const char *path, MQDocument doc) const;

private:
    HMODULE module_ = nullptr;
    int (*init_)(const char *) = nullptr;
    unsigned (*check_version_)(unsigned) = nullptr;
    void (*get_id_)(unsigned *, unsigned *) = nullptr;
    const char *(*get_name_)() = nullptr;
    int (*get_type_)() = nullptr;
    const char *(*enum_type_)(int) = nullptr;
    const char *(*enum_ext_)(int) = nullptr;
    int (*export_file_)(int, const char *, MQDocument) = nullptr;
};

// The index of the file type whose extension matches `output_path`'s (without
// regard to case); -1 when none does.
int FindFileType(const PluginIdentity &identity, const std::string &output_path);

}  // namespace cli
