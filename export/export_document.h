// The export driver: the work of one export once the SDF path is known.
#pragma once

#include <string>
#include <vector>

#include "hostapi/host_types.h"

// The record the dialog is shown with: cleared, then its size, the exporter's
// name and the three axis codes 1, 2, 4 (each axis as it is) set.
FileDialogInfo DefaultDialogRecord();

// Runs the texture pass, writes the SDF scene of `doc` at `sdf_path` and closes
// it. Returns 1 when the whole file reached the disk, 0 when the export stopped:
// a failed texture pass (no SDF file is then created), an SDF file that cannot be
// opened, a write or close error, exhausted memory or any other exception (the
// partial SDF file is then removed, so the converter never sees a truncated
// scene). Nothing is thrown.
// `written_textures`, when given, receives the TGA paths the texture pass wrote.
int ExportDocument(const char *sdf_path, MQDocument doc,
                   std::vector<std::string> *written_textures = nullptr);
