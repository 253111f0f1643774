/*
 * Prepare records an image's layout and keeps a pointer to its pixels rather than a copy, so the
 * image must keep those pixels until the unpacker is done. For palette depths it also builds two
 * 256-entry tables: each index's colour as a blue-green-red-alpha quad with alpha 255, and its
 * grey value. RowTo32 and RowToGrey then each turn one stored row into output. They use those
 * tables for 1-, 4- and 8-bit rows and per-pixel arithmetic for 16, 24 and 32 bits. Prepare must
 * succeed before either is called.
 */
#include "image/row_unpacker.h"

#include <cstdint>
#include <cstring>

#include "image/grey_value.h"

namespace {

// Palette index of pixel x of a 1-, 4- or 8-bit row: the leftmost pixel is the
// most significant bit or the high nibble.
inline std::uint8_t IndexAt(const std::uint8_t *row, std::uint32_t bits, std::uint32_t x) {
    switch (bits) {
        case 1:
            // Example: x = 10 reads byte 1 shifted right by 5, the third pixel of that byte.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        default:
            return row[x];
    }
}

// The three 8-bit channels of a 5-5-5 word, low three bits 0; bit 15 is ignored.
struct Rgb555 {
    std::uint8_t red, green, blue;
};
inline Rgb555 Expand555(const std::uint8_t *pixel) {
    const std::uint32_t word = pixel[0] | (std::uint32_t{pixel[1]} << 8);
    // Each field is shifted up by 3 without filling the low bits, so a full field of 31 gives 248,
    // not 255.
    return {static_cast<std::uint8_t>(((word >> 10) & 0x1F) << 3),
            static_cast<std::uint8_t>(((word >> 5) & 0x1F) << 3),
            static_cast<std::uint8_t>((word & 0x1F) << 3)};
}

}  // namespace

bool RowUnpacker::Prepare(const DibImage &image) {
    if (!image.HasReadableLayout()) return false;
    pixels_ = image.pixels;
    bits_ = image.header->biBitCount;
    width_ = static_cast<std::uint32_t>(image.header->biWidth);
    if (!AbsoluteHeight(image.header->biHeight, &rows_)) return false;
    stride_ = image.RowStride();
    if (bits_ <= 8) {
        // Indices past the palette's end read as black, so a stray index byte is harmless.
        RgbQuad palette[256];
        image.ExpandPalette(palette);
        for (int k = 0; k < 256; ++k) {
            opaque_[k][0] = palette[k].rgbBlue;
            opaque_[k][1] = palette[k].rgbGreen;
            opaque_[k][2] = palette[k].rgbRed;
            opaque_[k][3] = 255;
            // Grey is worked out once per index here, so the 1-, 4- and 8-bit paths of RowToGrey
            // need only one table lookup per pixel.
            grey_of_index_[k] = GreyValue(palette[k].rgbRed, palette[k].rgbGreen, palette[k].rgbBlue);
        }
    }
    return true;
}

void RowUnpacker::RowTo32(std::uint32_t y, std::uint8_t *out) const {
    // Rows start stride_ bytes apart, which covers any padding at the end of each row.
    const std::uint8_t *row = pixels_ + std::size_t{y} * stride_;
    switch (bits_) {
        case 1:
        case 4:
        case 8:
            for (std::uint32_t x = 0; x < width_; ++x, out += 4)
                std::memcpy(out, opaque_[IndexAt(row, bits_, x)], 4);
            break;
        case 16:
            for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
                const Rgb555 c = Expand555(row + 2 * x);
                out[0] = c.blue;
                out[1] = c.green;
                out[2] = c.red;
                out[3] = 255;
            }
            break;
        case 24:
            for (std::uint32_t x = 0; x < width_; ++x, out += 4, row += 3) {
                out[0] = row[0];
                out[1] = row[1];
                out[2] = row[2];
                out[3] = 255;
            }
            break;
        default:  // 32: alpha as stored
            if (width_ != 0) std::memcpy(out, row, std::size_t{width_} * 4);
            break;
    }
}

void RowUnpacker::RowToGrey(std::uint32_t y, std::uint8_t *out) const {
    const std::uint8_t *row = pixels_ + std::size_t{y} * stride_;
    switch (bits_) {
        case 1:
        case 4:
            for (std::uint32_t x = 0; x < width_; ++x) out[x] = grey_of_index_[IndexAt(row, bits_, x)];
            break;
        case 8:
            for (std::uint32_t x = 0; x < width_; ++x) out[x] = grey_of_index_[row[x]];
            break;
        case 16:
            for (std::uint32_t x = 0; x < width_; ++x) {
                const Rgb555 c = Expand555(row + 2 * x);
                out[x] = GreyValue(c.red, c.green, c.blue);
            }
            break;
        case 24:
            // Stored pixels are blue, green, red, so row[2] is the red byte.
            for (std::uint32_t x = 0; x < width_; ++x, row += 3) out[x] = GreyValue(row[2], row[1], row[0]);
            break;
        default:  // 32: the fourth byte is not part of the colour
            for (std::uint32_t x = 0; x < width_; ++x, row += 4) out[x] = GreyValue(row[2], row[1], row[0]);
            break;
    }
}
