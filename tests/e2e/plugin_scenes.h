// Documents of the stand-in host that exercise every kind of SDF content the
// plug-in writes, and their export through the plug-in module.
#pragma once

#include <filesystem>
#include <string>

#include "host/document.h"

namespace testing_support {

// A 24-bit bottom-up BMP of `width` x `height`: left half red, right half blue,
// top row yellow, so that any mirror, flip or red/blue swap shows.
std::string MarkerBmp(int width, int height);

// A document with a textured smooth box, a flat triangle beside a 5-point face
// (exported as three triangles), an object without faces, an untextured material, a material
// whose texture is missing and a face with material -1. Its textures are
// written into `folder` under relative names, so export from there.
void BuildMixedDocument(standin::Document *doc, const std::filesystem::path &folder);

// A box of side 2 centred at the origin whose quads run clockwise seen from
// outside, as the modeller keeps them; u runs right and v down each face.
standin::Object &AddBox(standin::Document *doc, const std::string &name, int material);

// Runs the plug-in's whole export of `doc` to `out` (an .ovx path) with the
// working directory set to `folder` for the time of the call. Result of MQExportFile.
int ExportWithPlugin(standin::Document *doc, const std::filesystem::path &folder, const std::string &out);

}  // namespace testing_support
