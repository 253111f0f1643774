// PNG files to the two blocks the host hands to plug-ins. The decoder behind
// this contract is the platform's choice (libpng where it is available).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/standin_api.h"

namespace standin {

// True when `data` (`size` bytes) starts with the PNG signature.
STANDIN_API bool IsPngFile(const std::uint8_t *data, std::size_t size);

// Decodes the PNG file held in `data` into a top-down header block and pixel
// block (fixed local memory; the receiver frees both with LocalFree):
// a paletted file as 8 bits with its palette (entries past the file's are
// zero), greys as 8 bits with a grey ramp, colour as 24 bits (blue, green, red)
// and colour with alpha as 32 bits (blue, green, red, alpha). Sixteen-bit
// channels are reduced to 8. False, with nothing allocated, for a damaged or
// truncated file, one larger than the host takes, or exhausted memory.
STANDIN_API bool ReadPngImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels);

}  // namespace standin
