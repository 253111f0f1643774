// PNG files to the two blocks the host hands to plug-ins. The decoder behind
// this contract is the platform's choice (libpng where it is available).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/standin_api.h"
#include "image/image_limits.h"

namespace standin {

// True when `data` (`size` bytes) starts with the PNG signature.
STANDIN_API bool IsPngFile(const std::uint8_t *data, std::size_t size);

// Decodes the PNG file held in `data` into a top-down header block and pixel
// block (fixed local memory; the receiver frees both with LocalFree):
// a paletted file as 8 bits with its palette (entries past the file's are
// zero), greys as 8 bits with a grey ramp, colour as 24 bits (blue, green, red)
// and colour with alpha as 32 bits (blue, green, red, alpha). Sixteen-bit
// channels are reduced to 8. A size beyond `options` is refused before its
// pixels are allocated. A truncated file is refused, or with
// options.accept_truncated read as far as it goes (the rest zero), with
// `*error` saying so and true returned. False, with nothing allocated and
// `*error` set, for a damaged or truncated file, one beyond the limits, or
// exhausted memory.
STANDIN_API bool ReadPngImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options,
                              void **header, void **pixels, std::string *error);

}  // namespace standin
