// Small hand-made images for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "image/dib_image.h"

namespace pixel_fixtures {

struct Bgr {
    std::uint8_t blue, green, red;
};

// A 24-bit image of `width` x `height` (negative = top-down) whose stored rows
// hold `colours` in storage order, row by row.
inline std::unique_ptr<DibImage> MakeImage24(std::int32_t width, std::int32_t height,
                                             const std::vector<Bgr> &colours) {
    auto image = std::make_unique<DibImage>();
    if (!image->Create(width, height, 24)) return nullptr;
    const std::uint32_t stride = image->RowStride();
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    std::memset(image->pixels, 0xEE, std::size_t{stride} * rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const Bgr &c = colours[y * width + x];
            std::uint8_t *p = image->pixels + y * stride + x * 3;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }
    return image;
}

// A 24-bit image of one colour.
inline std::unique_ptr<DibImage> MakeFilled24(std::int32_t width, std::int32_t height, Bgr colour) {
    const std::size_t count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height < 0 ? -height : height);
    return MakeImage24(width, height, std::vector<Bgr>(count, colour));
}

// Stored row `y` of `image`.
inline const std::uint8_t *Row(const DibImage &image, std::uint32_t y) {
    return image.pixels + std::size_t{y} * image.RowStride();
}

// Palette entry k of `image`.
inline RgbQuad PaletteAt(const DibImage &image, int k) {
    return image.Palette()[k];
}

inline bool SameColour(RgbQuad a, Bgr b) {
    return a.rgbBlue == b.blue && a.rgbGreen == b.green && a.rgbRed == b.red && a.rgbReserved == 0;
}

}  // namespace pixel_fixtures
