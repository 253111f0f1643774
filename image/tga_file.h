// TGA files: the one reader (colour-mapped, true-colour and grey, plain or
// run-length) and the one writer (uncompressed, as the plug-in writes its textures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/dib_image.h"
#include "image/image_limits.h"

constexpr std::size_t kTgaHeaderSize = 18;

// The fields of the 18-byte header, as the file holds them.
struct TgaHeader {
    std::uint8_t id_length, map_type, image_type;
    std::uint16_t map_first, map_length;
    std::uint8_t map_entry_bits;
    std::uint16_t width, height;
    std::uint8_t pixel_bits, descriptor;

    bool top_down() const { return (descriptor & 0x20) != 0; }
    bool right_to_left() const { return (descriptor & 0x10) != 0; }
};

// The header at the start of `data` (`size` bytes); false when it is shorter than 18 bytes.
bool ParseTgaHeader(const std::uint8_t *data, std::size_t size, TgaHeader *header);

// True when `data` (`size` bytes) starts with a TGA header the reader takes:
// colour-mapped (8-bit indices), true-colour (15, 16, 24, 32 bits) or grey
// (8 bits), plain or run-length. TGA has no signature, so the header's fields
// are what tells it; try it after the formats that have one.
bool IsTgaFile(const std::uint8_t *data, std::size_t size);

// Reads the TGA file held in `data` at its own depth into a header block and a
// pixel block, both fixed local memory that the receiver frees with LocalFree:
// colour-mapped as 8 bits with its colour map as the palette, grey as 8 bits
// with a grey ramp, 15 and 16 bits as 16-bit 5-5-5, 24 and 32 bits with their
// bytes as stored (blue, green, red [, alpha] in the usual order). Rows keep the
// file's order: bottom-up files give a positive height, top-down ones a
// negative one; right-to-left rows are turned round.
// A size beyond `options` is refused before its pixels are allocated, and so is
// a file too short to hold the pixels its header announces (uncompressed), or
// whose run-length data could not expand to them, unless
// options.accept_truncated: then it is read as far as it goes, the rest zero,
// with `*error` saying so and true returned. False, with nothing allocated
// and `*error` set, for a header of another kind or one that lies, data that
// ends early, or exhausted memory.
bool ReadTgaFile(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                 void **pixels, std::string *error);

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
