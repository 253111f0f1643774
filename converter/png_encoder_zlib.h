// A PNG encoder on zlib alone, for builds where libpng is not available (the
// Windows cross-build). It writes the very bytes that libpng's simplified
// writer writes for an 8-bit RGB image (IHDR, sRGB, IDAT chunks of 8192 bytes,
// IEND; libpng's per-row filter choice and zlib settings), so a file converted
// on Windows is identical to one converted on Linux.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/plugin_texture.h"

namespace ovx_converter {

// Replaces `png` with the PNG file of `image` (8 bits per channel, no alpha).
// False, with `png` unspecified, when the image is empty, its pixel count does
// not match its size, it is too large for a PNG, or memory runs out.
bool EncodePngWithZlib(const RgbImage &image, std::vector<std::uint8_t> *png);

}  // namespace ovx_converter
