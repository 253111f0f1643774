#include "host/cli/load_plugin.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/cli/run_environment.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"

namespace cli {

bool LoadPlugin(const ExportCommand &command, LoadedPlugin &plugin, std::string &problem) {
    if (command.plugin.empty()) {
        plugin.path = DefaultPluginPath().string();
    } else {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(command.plugin, error);
        plugin.path = error ? command.plugin : absolute.lexically_normal().string();
    }
    if (!plugin.module.Load(plugin.path, problem)) return false;
    plugin.identity = plugin.module.Identify();
    return true;
}

void PrintIdentity(const LoadedPlugin &plugin) {
    const PluginIdentity &identity = plugin.identity;
    std::printf("module     %s\n", plugin.path.c_str());
    std::printf("name       %s\n", identity.name.c_str());
    std::printf("version    %u (0x%x)\n", identity.version, identity.version);
    std::printf("product    0x%08x\n", identity.product);
    std::printf("plug-in    0x%08x\n", identity.id);
    std::printf("type       %d%s\n", identity.type, identity.type == 2 ? " (export)" : "");
    for (std::size_t i = 0; i < identity.file_types.size(); ++i) {
        std::printf("file type  %zu: %s, extension \"%s\"\n", i, identity.file_types[i].c_str(),
                    identity.file_extensions[i].c_str());
    }
}

int ChooseFileType(const LoadedPlugin &plugin, const std::string &output_path, std::string &problem) {
    if (plugin.identity.type != 2) {
        problem =
            plugin.path + " is not an export plug-in (type " + std::to_string(plugin.identity.type) + ")";
        return -1;
    }
    const int file_type = FindFileType(plugin.identity, output_path);
    if (file_type < 0) {
        std::string offered;
        for (const std::string &extension : plugin.identity.file_extensions) offered += " ." + extension;
        problem = "the plug-in writes no '" + std::filesystem::path(output_path).extension().string() +
                  "' files (it offers:" + offered + ")";
    }
    return file_type;
}

bool BindToHost(const LoadedPlugin &plugin, std::string &problem) {
    const std::string host_path = standin::HostModulePath();
    if (!plugin.module.Init(host_path)) {
        problem = "the plug-in could not bind the host functions of " + host_path;
        return false;
    }
    if (!BindHostFunctions(host_path.c_str())) {
        problem = "cannot bind the host functions of " + host_path;
        return false;
    }
    return true;
}

}  // namespace cli
