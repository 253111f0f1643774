// The stage that reads the OBJ scene into the stand-in host's document.
#pragma once

#include <filesystem>

#include "host/cli/command_line.h"
#include "host/document.h"
#include "host/obj_reader.h"

namespace cli {

// Reads `scene` with the reading options of `command`, printing its warnings
// unless quiet, and a progress line for a big file when `show_progress`.
// False when it cannot be read; report.messages.error then says why.
bool ReadScene(const ExportCommand &command, const std::filesystem::path &scene, bool show_progress,
               standin::Document &doc, standin::ObjReadReport &report);

}  // namespace cli
