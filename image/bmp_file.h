// BMP files: the one reader (every depth, either row order, RLE4 and RLE8, the
// bit fields of the stored layouts) and the one writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/dib_image.h"
#include "image/image_limits.h"

// True when `data` (`size` bytes) starts like a BMP file ("BM" and room for the
// 14-byte file header).
bool IsBmpFile(const std::uint8_t *data, std::size_t size);

// Reads the BMP file held in `data` (`size` bytes) into a header block and a
// pixel block, both fixed local memory (LocalAlloc(LMEM_FIXED)) that the
// receiver frees with LocalFree:
// - uncompressed rows of 1, 4, 8 (with their palettes), 16 (5-5-5), 24 or 32
//   bits, bottom-up or top-down, kept as stored; 16- and 32-bit files may name
//   bit fields when those are the stored layout (5-5-5; blue, green, red bytes).
//   The header block is a 40-byte info header (biSize 40, the file's width,
//   signed height and depth, biCompression 0, biSizeImage the pixel bytes,
//   biClrUsed the palette entries for depths up to 8 and 0 above) and the
//   file's palette.
// - run-length rows (RLE8 at 8 bits, RLE4 at 4 bits), bottom-up, decoded to
//   plain rows of their own depth with the depth's full palette (the file's
//   entries first, the rest zero). Pixels the runs skip (deltas, early ends of
//   line) are index 0; runs past the right edge are cut there.
// A size beyond `options` is refused before its pixels are allocated. Data
// that ends before the picture does (rows missing; runs without the
// end-of-picture code) is refused, or with options.accept_truncated read as
// far as it goes, the rest zero, with `*error` saying so and true returned.
// False, with nothing allocated and `*error` set, for a header that is not of
// these kinds or cannot be right, a size beyond the limits, or exhausted memory.
bool ReadBmpFile(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                 void **pixels, std::string *error);

// Writes `image` to `path` (created or truncated): the 14-byte file header, then
// the header block as biSize bytes plus its palette, then the pixel block as
// |biHeight| rows of the row stride. False, with `error` set, for an image
// whose header cannot be right, a file larger than 4 GiB, or a failed open,
// write or close.
bool WriteBmpFile(const std::string &path, const DibImage &image, std::string *error);
