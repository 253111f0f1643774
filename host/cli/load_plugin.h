// The stage that loads the exporter plug-in, asks for its identity and binds
// it to the stand-in host.
#pragma once

#include <string>

#include "host/cli/command_line.h"
#include "host/cli/exporter_module.h"

namespace cli {

struct LoadedPlugin {
    ExporterModule module;
    PluginIdentity identity;
    std::string path;  // where it was loaded from
};

// Loads the plug-in that `command` names (or the one beside the program) and
// asks for its identity. False with `problem` set when it cannot be loaded.
bool LoadPlugin(const ExportCommand &command, LoadedPlugin *plugin, std::string *problem);

// What --info prints: the module and everything it reports about itself.
void PrintIdentity(const LoadedPlugin &plugin);

// The index of the plug-in's file type for `output_path`: the one whose
// extension it has, or else the first (the file is the same whatever its
// name), with `note` set to say so. -1 with `problem` set when the plug-in
// does not export at all.
int ChooseFileType(const LoadedPlugin &plugin, const std::string &output_path, std::string *note,
                   std::string *problem);

// MQInit with the stand-in host's module, and the host's own table bound to
// it for the texture check. False with `problem` set when either fails.
bool BindToHost(const LoadedPlugin &plugin, std::string *problem);

}  // namespace cli
