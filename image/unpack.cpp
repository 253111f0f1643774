// The grey and the 32-bit unpack buffers that the low-depth conversions start from.
#include <cstdint>
#include <cstring>

#include "image/checked_size.h"
#include "image/dib_image.h"
#include "image/grey_value.h"

namespace {

// Width, row count and stride of a readable image, and the buffer size for
// `bytes_per_pixel`; false when that size does not fit 32 bits.
struct UnpackLayout {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint32_t stride = 0;
    std::uint32_t buffer_bytes = 0;
};

bool MeasureUnpack(const DibImage &image, std::uint32_t bytes_per_pixel, UnpackLayout &layout) {
    if (!image.HasReadableLayout()) return false;
    layout.width = static_cast<std::uint32_t>(image.header->biWidth);
    if (!AbsoluteHeight(image.header->biHeight, layout.rows)) return false;
    layout.stride = image.RowStride();
    return CheckedMultiply3(layout.width, layout.rows, bytes_per_pixel, layout.buffer_bytes);
}

GlobalBuffer NewBuffer(std::uint32_t bytes) {
    // A zero-pixel image still gets a distinct block, as the packed 24-bit buffer does.
    return GlobalBuffer(static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, bytes)));
}

// Palette index of pixel x of a 1-, 4- or 8-bit row: the leftmost pixel is the
// most significant bit or the high nibble.
inline std::uint8_t IndexAt(const std::uint8_t *row, std::uint32_t bits, std::uint32_t x) {
    switch (bits) {
        case 1:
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
    return {static_cast<std::uint8_t>(((word >> 10) & 0x1F) << 3),
            static_cast<std::uint8_t>(((word >> 5) & 0x1F) << 3), static_cast<std::uint8_t>((word & 0x1F) << 3)};
}

}  // namespace

GlobalBuffer DibImage::UnpackToGrey8() const {
    UnpackLayout layout;
    if (!MeasureUnpack(*this, 1, layout)) return nullptr;
    GlobalBuffer buffer = NewBuffer(layout.buffer_bytes);
    if (!buffer) return nullptr;

    const std::uint32_t bits = header->biBitCount;
    // Indices past the palette's end read as black, so a stray index byte is harmless.
    std::uint8_t grey_of_index[256] = {};
    if (bits <= 8) {
        RgbQuad palette[256];
        ExpandPalette(palette);
        for (int k = 0; k < 256; ++k) {
            grey_of_index[k] = GreyValue(palette[k].rgbRed, palette[k].rgbGreen, palette[k].rgbBlue);
        }
    }

    for (std::uint32_t y = 0; y < layout.rows; ++y) {
        const std::uint8_t *row = pixels + std::size_t{y} * layout.stride;
        std::uint8_t *out = buffer.get() + std::size_t{y} * layout.width;
        switch (bits) {
            case 1:
            case 4:
                for (std::uint32_t x = 0; x < layout.width; ++x) out[x] = grey_of_index[IndexAt(row, bits, x)];
                break;
            case 8:
                for (std::uint32_t x = 0; x < layout.width; ++x) out[x] = grey_of_index[row[x]];
                break;
            case 16:
                for (std::uint32_t x = 0; x < layout.width; ++x) {
                    const Rgb555 c = Expand555(row + 2 * x);
                    out[x] = GreyValue(c.red, c.green, c.blue);
                }
                break;
            case 24:
                for (std::uint32_t x = 0; x < layout.width; ++x, row += 3) out[x] = GreyValue(row[2], row[1], row[0]);
                break;
            default:  // 32: the fourth byte is not part of the colour
                for (std::uint32_t x = 0; x < layout.width; ++x, row += 4) out[x] = GreyValue(row[2], row[1], row[0]);
                break;
        }
    }
    return buffer;
}

GlobalBuffer DibImage::UnpackTo32() const {
    UnpackLayout layout;
    if (!MeasureUnpack(*this, 4, layout)) return nullptr;
    GlobalBuffer buffer = NewBuffer(layout.buffer_bytes);
    if (!buffer) return nullptr;

    const std::uint32_t bits = header->biBitCount;
    // Palette entries as stored pixels: the reserved byte gives way to alpha 255.
    std::uint8_t opaque[256][4] = {};
    if (bits <= 8) {
        RgbQuad palette[256];
        ExpandPalette(palette);
        for (int k = 0; k < 256; ++k) {
            opaque[k][0] = palette[k].rgbBlue;
            opaque[k][1] = palette[k].rgbGreen;
            opaque[k][2] = palette[k].rgbRed;
            opaque[k][3] = 255;
        }
    }

    const std::size_t out_stride = std::size_t{layout.width} * 4;
    for (std::uint32_t y = 0; y < layout.rows; ++y) {
        const std::uint8_t *row = pixels + std::size_t{y} * layout.stride;
        std::uint8_t *out = buffer.get() + std::size_t{y} * out_stride;
        switch (bits) {
            case 1:
            case 4:
            case 8:
                for (std::uint32_t x = 0; x < layout.width; ++x, out += 4) {
                    std::memcpy(out, opaque[IndexAt(row, bits, x)], 4);
                }
                break;
            case 16:
                for (std::uint32_t x = 0; x < layout.width; ++x, out += 4) {
                    const Rgb555 c = Expand555(row + 2 * x);
                    out[0] = c.blue;
                    out[1] = c.green;
                    out[2] = c.red;
                    out[3] = 255;
                }
                break;
            case 24:
                for (std::uint32_t x = 0; x < layout.width; ++x, out += 4, row += 3) {
                    out[0] = row[0];
                    out[1] = row[1];
                    out[2] = row[2];
                    out[3] = 255;
                }
                break;
            default:  // 32: alpha as stored
                if (out_stride != 0) std::memcpy(out, row, out_stride);
                break;
        }
    }
    return buffer;
}
