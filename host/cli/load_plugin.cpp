/*
 * Runs the first stage of an export. LoadPlugin fills a LoadedPlugin with the module and its
 * identity, PrintIdentity and ChooseFileType read that identity, and BindToHost, which calls
 * MQInit, is called by main only after the file type and output folder are checked.
 */
#include "host/cli/load_plugin.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/cli/run_environment.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"

namespace cli {

bool LoadPlugin(const ExportCommand &command, LoadedPlugin *plugin, std::string *problem) {
    if (command.plugin.empty()) {
        plugin->path = DefaultPluginPath().string();
    } else {
        std::error_code error;
        // A plug-in path is made absolute and normalised; if that fails, the path is used as
        // typed.
        const std::filesystem::path absolute = std::filesystem::absolute(command.plugin, error);
        plugin->path = error ? command.plugin : absolute.lexically_normal().string();
    }
    if (!plugin->module.Load(plugin->path, problem)) return false;
    plugin->identity = plugin->module.Identify();
    return true;
}

void PrintIdentity(const LoadedPlugin &plugin) {
    const PluginIdentity &identity = plugin.identity;
    std::printf("module     %s\n", plugin.path.c_str());
    std::printf("name       %s\n", identity.name.c_str());
    std::printf("version    %u (0x%x)\n", identity.version, identity.version);
    std::printf("product    0x%08x\n", identity.product);
    std::printf("plug-in    0x%08x\n", identity.id);
    // Type 2 is the one ChooseFileType accepts as an exporter.
    std::printf("type       %d%s\n", identity.type, identity.type == 2 ? " (export)" : "");
    for (std::size_t i = 0; i < identity.file_types.size(); ++i) {
        std::printf("file type  %zu: %s, extension \"%s\"\n", i, identity.file_types[i].c_str(),
                    identity.file_extensions[i].c_str());
    }
}

int ChooseFileType(const LoadedPlugin &plugin, const std::string &output_path, std::string *note,
                   std::string *problem) {
    const PluginIdentity &identity = plugin.identity;
    // Only type 2 is accepted, and a plug-in reporting no extension is refused too, since the
    // fallback below needs a first entry.
    if (identity.type != 2 || identity.file_extensions.empty()) {
        *problem = plugin.path + " is not an export plug-in (type " + std::to_string(identity.type) + ")";
        return -1;
    }
    const int file_type = FindFileType(identity, output_path);
    // With no matching extension, index 0 is used; for example out.bin against a single type "ovx"
    // gives 0 and a note. The message is built ending in a newline, which pop_back drops.
    if (file_type >= 0) return file_type;
    *note = output_path + " does not end in ." + identity.file_extensions.front() +
            "; the plug-in writes it all the same, as its " + identity.file_types.front() + " file\n";
    note->pop_back();
    return 0;
}

bool BindToHost(const LoadedPlugin &plugin, std::string *problem) {
    const std::string host_path = standin::HostModulePath();
    // The plug-in's MQInit runs before the host binds its own table, and both are given the same
    // module path.
    if (!plugin.module.Init(host_path)) {
        *problem = "the plug-in could not bind the host functions of " + host_path;
        return false;
    }
    if (!BindHostFunctions(host_path.c_str())) {
        *problem = "cannot bind the host functions of " + host_path;
        return false;
    }
    return true;
}

}  // namespace cli
