// The texture pass: every material texture written as a 256 x 256, 24-bit TGA.
#pragma once

#include "plugin/host_types.h"

// Converts the texture of every material of `doc` and writes it at the texture's
// name with ".tga" in place of its extension. False when a TGA write failed, a
// TGA path would not fit, or memory ran out; the TGA files already written stay.
bool ConvertTextures(MQDocument doc);
