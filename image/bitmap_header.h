// The in-memory bitmap header layouts: the 40-byte info header and the 4-byte
// palette entry, as device-independent bitmaps store them (little-endian).
#pragma once

#include <cstdint>

// The info header at the start of every header block; the palette follows at
// block start + biSize.
struct BitmapInfoHeader {
    std::uint32_t biSize;          // bytes from block start to the palette; 40 for blocks built here
    std::int32_t biWidth;          // pixels per row
    std::int32_t biHeight;         // rows; positive = bottom-up, negative = top-down
    std::uint16_t biPlanes;        // 1
    std::uint16_t biBitCount;      // 1, 4, 8, 16, 24 or 32
    std::uint32_t biCompression;   // kBiRgb when written here
    std::uint32_t biSizeImage;     // pixel block bytes, or 0
    std::int32_t biXPelsPerMeter;  // written as 0, never read
    std::int32_t biYPelsPerMeter;  // written as 0, never read
    std::uint32_t biClrUsed;       // palette entries; 0 = the depth's full count (none above 8 bits)
    std::uint32_t biClrImportant;  // written as 0, never read
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the info header is 40 bytes");

// One palette entry: blue, green, red, reserved.
struct RgbQuad {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RgbQuad) == 4, "a palette entry is 4 bytes");

constexpr std::uint32_t kInfoHeaderSize = 40;

// biCompression values.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

// Fills `info` for a new image of `width` x `height` (negative height = top-down)
// at `bits` per pixel: biSize 40, one plane, kBiRgb, biClrUsed 2/16/256 for
// 1/4/8 bits and 0 for 16/24/32, resolutions and biClrImportant 0, biSizeImage
// |height| x row stride. False for any other depth, and for sizes whose stride
// or byte count do not fit 32 bits or a negative width; `info` is then unspecified.
bool InitInfoHeader(BitmapInfoHeader *info, std::int32_t width, std::int32_t height, std::uint32_t bits);

// Bytes per stored row, ((bits x width + 31) / 32) x 4, into `stride`. False
// when the width is negative or the stride does not fit 32 bits.
bool ComputeRowStride(std::uint32_t bits, std::int32_t width, std::uint32_t *stride);

// |height| without the overflow of negating the most negative value: false for it.
bool AbsoluteHeight(std::int32_t height, std::uint32_t *rows);

// Palette entries a header of `bits` per pixel with `clr_used` holds: clr_used,
// or 2^bits when it is 0, for depths up to 8; 0 above 8 bits.
std::uint32_t PaletteEntryCount(std::uint32_t bits, std::uint32_t clr_used);

// True when `info` describes pixel rows that the library can read: biSize at
// least 40, depth 1/4/8/16/24/32, width >= 0, a height other than INT32_MIN,
// biCompression kBiRgb or kBiBitfields (run-length and embedded streams are
// not rows), biClrUsed within the depth's entries, and the row bytes and the
// palette's end within 32 bits.
bool IsReadableHeader(const BitmapInfoHeader &info);
