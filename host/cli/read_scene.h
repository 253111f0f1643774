// The stage that reads the scene into the stand-in host's document.
#pragma once

#include <filesystem>

#include "host/cli/command_line.h"
#include "host/document.h"
#include "host/obj_reader.h"
#include "host/scene_import.h"

namespace cli {

// Reads `scene` with the reading options of `command`, printing its warnings
// unless quiet, and a progress line for a big file when `show_progress`.
// False when it cannot be read; report.messages.error then says why. Textures
// the file carries inside itself land in `embedded`, which must outlive the export.
bool ReadScene(const ExportCommand &command, const std::filesystem::path &scene, bool show_progress,
               standin::Document &doc, standin::ObjReadReport *report, standin::EmbeddedTextures *embedded);

}  // namespace cli
