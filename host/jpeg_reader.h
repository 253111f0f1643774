// JPEG files to the two blocks the host hands to plug-ins. The decoder behind
// this contract is the platform's choice (libjpeg where it is available).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/standin_api.h"
#include "image/image_limits.h"

namespace standin {

// True when `data` (`size` bytes) starts with a JPEG start-of-image marker.
STANDIN_API bool IsJpegFile(const std::uint8_t *data, std::size_t size);

// Decodes the JPEG file held in `data` into a top-down header block and pixel
// block (fixed local memory; the receiver frees both with LocalFree): greys as
// 8 bits with a grey ramp, colour as 24 bits (blue, green, red). A size beyond
// `options`, counting the whole-picture buffer a progressive file needs while
// it decodes, is refused before anything is allocated for the picture. A
// truncated file is refused, or with options.accept_truncated read as far as
// it goes (the decoder fills the rest), with `*error` saying so and true
// returned. False, with nothing allocated and `*error` set, for a damaged or
// truncated file, a colour space other than grey or colour (CMYK), one beyond
// the limits, or exhausted memory.
STANDIN_API bool ReadJpegImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options,
                               void **header, void **pixels, std::string *error);

}  // namespace standin
