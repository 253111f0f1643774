// Run-length BMP files (RLE8, RLE4) to the two blocks the host hands to plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/standin_api.h"

namespace standin {

// True when `data` (`size` bytes) is a BMP file whose rows are run-length
// encoded (compression 1 with 8 bits or 2 with 4 bits per pixel).
STANDIN_API bool IsRunLengthBmpFile(const std::uint8_t *data, std::size_t size);

// Decodes a run-length BMP into plain rows of its own depth (8 or 4 bits),
// bottom-up like the file, with its palette: the header block is a 40-byte
// info header (biCompression 0) and the depth's full palette, the file's
// entries first and the rest zero. Pixels that the runs skip (deltas, early
// ends of line or of the picture) are index 0; runs that reach past the
// right edge are cut there; data that ends without an end-of-picture code
// leaves the rest of the picture at index 0. Both blocks are fixed local
// memory that the receiver frees with LocalFree. False, with nothing allocated,
// for a header that lies about sizes, palette or offsets, or exhausted memory.
STANDIN_API bool ReadRunLengthBmpImage(const std::uint8_t *data, std::size_t size, void **header,
                                       void **pixels);

}  // namespace standin
