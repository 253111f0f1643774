// TGA files to the two blocks the host hands to plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/standin_api.h"

namespace standin {

// True when `data` (`size` bytes) starts with a TGA header the reader takes:
// colour-mapped (8-bit indices), true-colour (15, 16, 24, 32 bits) or grey
// (8 bits), plain or run-length. TGA has no signature, so the header's fields
// are what tells it; try it after the formats that have one.
STANDIN_API bool IsTgaFile(const std::uint8_t *data, std::size_t size);

// Reads the TGA file held in `data` at its own depth: colour-mapped as 8 bits
// with its colour map as the palette, grey as 8 bits with a grey ramp, 15 and
// 16 bits as 16-bit 5-5-5, 24 and 32 bits as they are (blue, green, red
// [, alpha]). Rows keep the file's order: bottom-up files give a positive
// height, top-down ones a negative one; right-to-left rows are turned round.
// Both blocks are fixed local memory that the receiver frees with LocalFree.
// False, with nothing allocated, for a header that lies, data that ends
// before the picture does, or exhausted memory.
STANDIN_API bool ReadTgaImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels);

}  // namespace standin
