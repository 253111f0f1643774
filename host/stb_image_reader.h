// PNG and JPEG files to the two blocks the host hands to plug-ins, decoded by
// stb_image (header-only, so it builds for Windows too, where Debian has no
// libpng or libjpeg).
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// Decodes the PNG or JPEG file held in `data` (`size` bytes) into a top-down
// header block and pixel block (fixed local memory; the receiver frees both
// with LocalFree): one channel as 8-bit grey with a grey ramp, grey with alpha
// laid on black as 8-bit grey, colour as 24 bits (blue, green, red), colour
// with alpha as 32 bits (blue, green, red, alpha) when `keep_alpha`, else as 24
// bits. A paletted PNG arrives expanded to colour. Sixteen-bit channels keep
// their high byte. False, with nothing allocated, for a damaged or truncated
// file, one larger than the host takes, or exhausted memory.
bool ReadImageWithStb(const std::uint8_t *data, std::size_t size, bool keep_alpha, void **header,
                      void **pixels);

}  // namespace standin
