// Conversion to 4 and 8 bits: grey ramps, the ordered dither onto the colour
// cube, and the hand-over to the median cut.
//
// The conversions go row by row, writing the new picture while the old one is
// read: they cost little more than moving the pixels, hold no unpacked copy of
// the whole image, and leave the image as it was when memory runs out.
#include <cstdint>
#include <memory>
#include <new>

#include "image/colour_cube.h"
#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/picture_size.h"
#include "image/row_unpacker.h"

bool DibImage::ConvertTo4(std::uint32_t mode) {
    if (MethodOf(mode) == DepthMethod::MedianCut) return QuantizeTo4(mode);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(*this, &width, &height, &rows)) return false;
    RowUnpacker source;
    if (!source.Prepare(*this)) return false;
    const std::size_t w = static_cast<std::size_t>(width);
    std::unique_ptr<std::uint8_t[]> grey(new (std::nothrow) std::uint8_t[w]);
    if (!grey) return false;
    DibImage target;
    if (!target.Create(width, height, 4)) return false;
    target.FillGreyPalette();

    // The index is the grey value's top four bits; an odd width leaves the last
    // low nibble 0.
    const std::uint32_t stride = target.RowStride();
    for (std::uint32_t y = 0; y < rows; ++y) {
        source.RowToGrey(y, grey.get());
        const std::uint8_t *in = grey.get();
        std::uint8_t *out = target.pixels + std::size_t{y} * stride;
        std::size_t x = 0;
        for (; x + 1 < w; x += 2) *out++ = static_cast<std::uint8_t>((in[x] & 0xF0) | (in[x + 1] >> 4));
        if (x < w) *out = static_cast<std::uint8_t>(in[x] & 0xF0);
    }
    MoveBlocks(target, *this);
    return true;
}

bool DibImage::ConvertTo8(std::uint32_t mode) {
    const DepthMethod method = MethodOf(mode);
    if (method == DepthMethod::MedianCut) return QuantizeTo8(mode);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(*this, &width, &height, &rows)) return false;
    RowUnpacker source;
    if (!source.Prepare(*this)) return false;
    const std::size_t w = static_cast<std::size_t>(width);

    if (method != DepthMethod::Dither) {
        // The index is the grey value itself, written straight into the new rows.
        DibImage target;
        if (!target.Create(width, height, 8)) return false;
        target.FillGreyPalette();
        const std::uint32_t stride = target.RowStride();
        for (std::uint32_t y = 0; y < rows; ++y) source.RowToGrey(y, target.pixels + std::size_t{y} * stride);
        MoveBlocks(target, *this);
        return true;
    }

    std::unique_ptr<std::uint8_t[]> colours(new (std::nothrow) std::uint8_t[w * 4]);
    if (!colours) return false;
    DibImage target;
    if (!target.Create(width, height, 8)) return false;
    // Entries 216 ... 255 keep the grey ramp of the new header; no pixel uses them.
    RgbQuad *palette = WritablePalette(target);
    for (int b = 0; b < 6; ++b) {
        for (int g = 0; g < 6; ++g) {
            for (int r = 0; r < 6; ++r) {
                palette[36 * b + 6 * g + r] = RgbQuad{static_cast<std::uint8_t>(kCubeStep * b),
                                                      static_cast<std::uint8_t>(kCubeStep * g),
                                                      static_cast<std::uint8_t>(kCubeStep * r), 0};
            }
        }
    }
    const std::uint32_t stride = target.RowStride();
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::size_t step = 4;
        const std::uint8_t *in = source.ColourRow(y, colours.get(), &step);
        std::uint8_t *out = target.pixels + std::size_t{y} * stride;
        const std::uint8_t *thresholds = kBayer51[y & 7];
        for (std::size_t x = 0; x < w; ++x, in += step) {
            // A channel moves up a level where its remainder exceeds the threshold.
            const std::uint8_t t = thresholds[x & 7];
            const int blue = kCubeLevel[in[0]] + (kCubeRemainder[in[0]] > t);
            const int green = kCubeLevel[in[1]] + (kCubeRemainder[in[1]] > t);
            const int red = kCubeLevel[in[2]] + (kCubeRemainder[in[2]] > t);
            out[x] = static_cast<std::uint8_t>(36 * blue + 6 * green + red);
        }
    }
    MoveBlocks(target, *this);
    return true;
}
