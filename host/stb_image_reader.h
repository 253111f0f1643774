// PNG and JPEG files to the two blocks the host hands to plug-ins, decoded by
// stb_image (header-only, so it builds for Windows too, where Debian has no
// libpng or libjpeg).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_limits.h"

namespace standin {

// Decodes the PNG or JPEG file held in `data` (`size` bytes) into a top-down
// header block and pixel block (fixed local memory; the receiver frees both
// with LocalFree): one channel as 8-bit grey with a grey ramp, grey with alpha
// laid on black as 8-bit grey, colour as 24 bits (blue, green, red), colour
// with alpha as 32 bits (blue, green, red, alpha) when `keep_alpha`, else as 24
// bits. A paletted PNG arrives expanded to colour. Sixteen-bit channels keep
// their high byte. A size beyond `options`, counting stb_image's own decoded
// copy (and a progressive JPEG's coefficients), is refused before it decodes.
// A JPEG without its end marker is truncated: refused, or with
// options.accept_truncated decoded as far as it goes, with `*error` saying so
// and true returned; stb_image cannot read a truncated PNG at all. False, with
// nothing allocated and `*error` set, for a damaged or truncated file, one
// beyond the limits, or exhausted memory.
bool ReadImageWithStb(const std::uint8_t *data, std::size_t size, bool keep_alpha,
                      const ImageReadOptions &options, void **header, void **pixels, std::string *error);
}  // namespace standin
