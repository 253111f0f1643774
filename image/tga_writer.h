// Writes a DibImage as an uncompressed TGA file.
#pragma once

#include <cstdint>

#include "image/dib_image.h"

// Called after each row written with the fraction of rows done (0, 1/n, ...,
// (n-1)/n; never 1) and the caller's value unchanged; false stops the writing.
using ProgressCallback = bool (*)(float fraction, std::int32_t user_value);

// Writes `image` (read only; it must hold both blocks) to `path`, created or
// truncated, owner read/write: an 18-byte header, then for 8-bit images a
// colour map of PaletteCount() blue, green, red triples (colour-mapped, type 1),
// else true colour (type 2) at 16, 24 or 32 bits, 1- and 4-bit images first
// converted to 24 bits; then the rows bottom row first, each biWidth pixels
// with their bytes as stored and no padding, the fourth byte of 32-bit pixels
// inverted (255 - a). `callback` may be null.
// True when every row reached the file and it closed cleanly. False when the
// file cannot be opened, a write or the close fails, or the callback stops the
// writing; also, before anything is opened, when memory runs out, for an image
// whose blocks are missing or whose header cannot be right, or whose width
// exceeds 32767 or height 65535 (the header's 16-bit fields cannot hold them).
bool WriteTga(const char *path, const DibImage &image, ProgressCallback callback, std::int32_t user_value);
