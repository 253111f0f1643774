// JPEG files to the two blocks the host hands to plug-ins. The decoder behind
// this contract is the platform's choice (libjpeg where it is available).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/standin_api.h"

namespace standin {

// True when `data` (`size` bytes) starts with a JPEG start-of-image marker.
STANDIN_API bool IsJpegFile(const std::uint8_t *data, std::size_t size);

// Decodes the JPEG file held in `data` into a top-down header block and pixel
// block (fixed local memory; the receiver frees both with LocalFree): greys as
// 8 bits with a grey ramp, colour as 24 bits (blue, green, red). False, with
// nothing allocated, for a damaged or truncated file, a colour space other
// than grey or colour (CMYK), one larger than the host takes, or exhausted memory.
STANDIN_API bool ReadJpegImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels);

}  // namespace standin
