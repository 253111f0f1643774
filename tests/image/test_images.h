// Small hand-made images for the image library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/dib_image.h"

inline bool operator==(const RgbQuad &a, const RgbQuad &b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
}

namespace image_testing {

using Bytes = std::vector<std::uint8_t>;

// A new image made by Create (GlobalFixed blocks); null when Create refuses.
inline std::unique_ptr<DibImage> NewImage(std::int32_t width, std::int32_t height, std::uint32_t bits) {
    auto image = std::make_unique<DibImage>();
    if (!image->Create(width, height, bits)) return nullptr;
    return image;
}

inline std::uint32_t RowCount(const DibImage &image) {
    const std::int32_t height = image.header->biHeight;
    return static_cast<std::uint32_t>(height < 0 ? -height : height);
}

// Stored row `r`, padding included.
inline Bytes StoredRow(const DibImage &image, std::uint32_t r) {
    const std::uint8_t *row = image.pixels + static_cast<std::size_t>(r) * image.RowStride();
    return Bytes(row, row + image.RowStride());
}

// The first `count` bytes of stored row `r`.
inline Bytes RowPrefix(const DibImage &image, std::uint32_t r, std::size_t count) {
    const std::uint8_t *row = image.pixels + static_cast<std::size_t>(r) * image.RowStride();
    return Bytes(row, row + count);
}

// Writes `bytes` at the start of stored row `r`; the rest of the row keeps its bytes.
inline void SetRow(DibImage &image, std::uint32_t r, const Bytes &bytes) {
    ASSERT_LE(bytes.size(), image.RowStride());
    std::memcpy(image.pixels + static_cast<std::size_t>(r) * image.RowStride(), bytes.data(), bytes.size());
}

// Fills every stored row, padding included, with `value`.
inline void FillPixels(DibImage &image, std::uint8_t value) {
    std::memset(image.pixels, value, static_cast<std::size_t>(image.RowStride()) * RowCount(image));
}

// Frees a few blocks of `bytes` filled with 0xAA, so that the next block of
// that size likely reuses one: a test then sees bytes a step forgot to write.
inline void DirtyTheHeap(std::size_t bytes) {
    std::vector<std::unique_ptr<std::uint8_t[]>> dirty;
    for (int k = 0; k < 8; ++k) {
        dirty.emplace_back(new std::uint8_t[bytes]);
        std::memset(dirty.back().get(), 0xAA, bytes);
    }
}

inline void SetPalette(DibImage &image, const std::vector<RgbQuad> &entries) {
    auto *palette =
        reinterpret_cast<RgbQuad *>(reinterpret_cast<std::uint8_t *>(image.header) + image.header->biSize);
    for (std::size_t i = 0; i < entries.size(); ++i) palette[i] = entries[i];
}

// A header block of `entries` palette entries and a pixel block for |height|
// rows, both fixed local memory, as the host's loader hands them over; the
// palette is filled with entry i = (i, 2i, 3i, 0) modulo 256.
struct LoadedBlocks {
    void *header;
    void *pixels;
};
inline LoadedBlocks NewLoadedBlocks(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                    std::uint32_t clr_used, std::uint32_t entries) {
    BitmapInfoHeader info{};
    InitInfoHeader(&info, width, height, bits);
    info.biClrUsed = clr_used;
    auto *header = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::LocalFixed, 40 + 4 * entries));
    std::memcpy(header, &info, sizeof info);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const RgbQuad entry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                            static_cast<std::uint8_t>(3 * i), 0};
        std::memcpy(header + 40 + 4 * i, &entry, 4);
    }
    void *pixels = AllocBlock(MemoryKind::LocalFixed, info.biSizeImage == 0 ? 1 : info.biSizeImage);
    std::memset(pixels, 0, info.biSizeImage == 0 ? 1 : info.biSizeImage);
    return {header, pixels};
}

}  // namespace image_testing
