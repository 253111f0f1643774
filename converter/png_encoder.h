// Compresses an RGB image into the bytes of a PNG file.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/plugin_texture.h"

namespace ovx_converter {

// Replaces `png` with the PNG file of `image` (8 bits per channel, no alpha).
// False when the image cannot be encoded.
bool EncodePng(const RgbImage &image, std::vector<std::uint8_t> *png);

}  // namespace ovx_converter
