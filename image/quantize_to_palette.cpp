// The median-cut drivers: a palette of at most 16 or 256 colours built from the
// image's own pixels, every pixel mapped through the tree of cuts.
#include <cstdint>
#include <memory>
#include <new>

#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/median_cut.h"
#include "image/picture_size.h"
#include "image/row_unpacker.h"

namespace {

// The colours the mode word asks for: its count, where 0 or a count beyond the
// depth's palette means the full palette.
int RequestedColours(std::uint32_t mode, int palette_size) {
    const int n = static_cast<int>(ColourCountOf(mode));
    return (n == 0 || n >= palette_size) ? palette_size : n;
}

bool QuantizeToPalette(DibImage &image, std::uint32_t mode, std::uint32_t bits) {
    const int palette_size = 1 << bits;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(image, &width, &height, &rows)) return false;
    RowUnpacker source;
    if (!source.Prepare(image)) return false;
    const std::size_t w = static_cast<std::size_t>(width);
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[w * 4]);
    if (!row) return false;

    // The palette, from every pixel at once. Running out of memory for the grid,
    // a bucket or a node leaves the image as it was.
    std::unique_ptr<MedianCutQuantizer> quantizer(new (std::nothrow) MedianCutQuantizer);
    if (!quantizer) return false;
    {
        GlobalBuffer colours = image.UnpackTo24();
        if (!colours) return false;
        if (!quantizer->Build(colours.get(), width, static_cast<std::int32_t>(rows),
                              RequestedColours(mode, palette_size))) {
            return false;
        }
    }

    // The new picture is written while the old one is read, so the image stays
    // as it was until it is complete.
    DibImage target;
    if (!target.Create(width, height, bits)) return false;
    // Entries beyond the boxes are black; biClrUsed stays the full count.
    RgbQuad *palette = WritablePalette(target);
    for (int k = 0; k < palette_size; ++k) {
        if (k < quantizer->box_count()) {
            const PaletteColour c = quantizer->PaletteEntry(k);
            palette[k] = RgbQuad{c.blue, c.green, c.red, c.reserved};
        } else {
            palette[k] = RgbQuad{0, 0, 0, 0};
        }
    }

    const std::uint32_t stride = target.RowStride();
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Blue, green, red first in each pixel, `step` bytes apart; 24- and 32-bit rows are read in place.
        std::size_t step = 0;
        const std::uint8_t *in = source.ColourRow(y, row.get(), &step);
        std::uint8_t *out = target.pixels + std::size_t{y} * stride;
        if (bits == 8) {
            for (std::size_t x = 0; x < w; ++x, in += step) out[x] = quantizer->LookupFromCell(in);
            continue;
        }
        // Two pixels a byte, the left one high; an odd width leaves the last low nibble 0.
        std::size_t x = 0;
        for (; x + 1 < w; x += 2, in += 2 * step) {
            const std::uint8_t left = quantizer->LookupFromCell(in);
            const std::uint8_t right = quantizer->LookupFromCell(in + step);
            *out++ = static_cast<std::uint8_t>((left << 4) | (right & 0x0F));
        }
        if (x < w) *out = static_cast<std::uint8_t>(quantizer->LookupFromCell(in) << 4);
    }
    MoveBlocks(target, image);
    return true;
}

}  // namespace

bool DibImage::QuantizeTo4(std::uint32_t mode) {
    return QuantizeToPalette(*this, mode, 4);
}

bool DibImage::QuantizeTo8(std::uint32_t mode) {
    return QuantizeToPalette(*this, mode, 8);
}
