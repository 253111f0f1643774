// Many scenes at once: each scene is exported by a run of this program of its
// own, several side by side, each in a working folder of its own so that
// same-named textures of two scenes never meet; the results are then moved
// into the output folder: OUTDIR/<stem>.ovx, and its textures in
// OUTDIR/<stem>_textures/.
#pragma once

#include "host/cli/command_line.h"

namespace cli {

// True when `command` names more than one scene or a folder of scenes.
bool IsBatch(const ExportCommand &command);

// Exports every scene `command` names (the .obj files in the folders it names,
// their subfolders too with --recursive, which keep their place below the
// output folder), printing a line per scene as it finishes and a table at the
// end, and writing the JSON report when asked. Returns 0 when every scene was
// exported, 1 when any failed or nothing could start, and 130 or 143 when
// interrupted (the exports in progress then take back what they wrote).
int RunBatch(const ExportCommand &command);

}  // namespace cli
