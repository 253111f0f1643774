// The stage that has the plug-in export the document, as the modeller does
// when the user picks the plug-in's file type.
#pragma once

#include <string>

#include "host/cli/command_line.h"
#include "host/cli/load_plugin.h"
#include "host/cli/prepare_outputs.h"
#include "host/document.h"

namespace cli {

// Sets the dialog's settings from `command` and calls MQExportFile with the
// output's name, from the output folder (the current one). On failure removes
// what the export made and returns false with `problem` set; under --keep-sdf
// gives the SDF file back its name.
bool ExportScene(const ExportCommand &command, const LoadedPlugin &plugin, int file_type,
                 const OutputFiles &files, standin::Document &doc, bool show_progress, std::string *problem);

}  // namespace cli
