// Conversion to 16 bits (5-5-5, bit 15 clear): truncation, or the cut-off low
// bits carried to the next pixel.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/picture_size.h"
#include "image/row_unpacker.h"

bool DibImage::ConvertTo16(std::uint32_t mode) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(*this, &width, &height, &rows)) return false;
    RowUnpacker source;
    if (!source.Prepare(*this)) return false;
    // The pixels go through one unpacked row at a time rather than a whole
    // unpacked copy: the new picture is written while the old one is read, which
    // keeps the conversion bound by memory speed and leaves the image as it was
    // when memory runs out.
    const std::size_t w = static_cast<std::size_t>(width);
    std::unique_ptr<std::uint8_t[]> colours(new (std::nothrow) std::uint8_t[w * 4]);
    if (!colours) return false;
    DibImage target;
    if (!target.Create(width, height, 16)) return false;

    const bool dither = MethodOf(mode) == DepthMethod::Dither;
    const std::uint32_t stride = target.RowStride();
    // The carries run through the whole image in storage order, across row ends.
    std::uint32_t blue_carry = 0;
    std::uint32_t green_carry = 0;
    std::uint32_t red_carry = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::size_t step = 4;
        const std::uint8_t *in = source.ColourRow(y, colours.get(), &step);
        std::uint8_t *out = target.pixels + std::size_t{y} * stride;
        for (std::size_t x = 0; x < w; ++x, in += step, out += 2) {
            std::uint32_t blue = in[0];
            std::uint32_t green = in[1];
            std::uint32_t red = in[2];
            if (dither) {
                // Clamped at 255, so white stays white and its carry is dropped.
                blue = std::min<std::uint32_t>(blue + blue_carry, 255);
                green = std::min<std::uint32_t>(green + green_carry, 255);
                red = std::min<std::uint32_t>(red + red_carry, 255);
                blue_carry = blue & 7;
                green_carry = green & 7;
                red_carry = red & 7;
            }
            const std::uint32_t word = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
            out[0] = static_cast<std::uint8_t>(word);
            out[1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
    MoveBlocks(target, *this);
    return true;
}
