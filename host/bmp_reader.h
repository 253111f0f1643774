// BMP files to the two blocks the host hands to plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/standin_api.h"

namespace standin {

// True when `data` (`size` bytes) starts like a BMP file.
STANDIN_API bool IsBmpFile(const std::uint8_t *data, std::size_t size);

// Reads the BMP file held in `data` (`size` bytes): uncompressed rows of 1, 4, 8
// (with their palettes), 16 (5-5-5), 24 or 32 bits, bottom-up or top-down;
// 16- and 32-bit files may also name their masks when those are the layout
// stored. On success `*header` is a 40-byte info header (biSize 40, the file's
// width, signed height and depth, biCompression 0, biSizeImage the pixel
// bytes, biClrUsed the palette entries for depths up to 8 and 0 above) followed
// by the palette, and `*pixels` holds |height| rows of ((bits x width + 31) /
// 32) x 4 bytes in the file's row order; both are fixed local memory
// (LocalAlloc(LMEM_FIXED)) that the receiver frees with LocalFree.
// False, with nothing allocated, for a header that is not of that kind or
// cannot be right, data shorter than the header promises, or exhausted memory.
STANDIN_API bool ReadBmpImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels);

}  // namespace standin
