// The two blocks an image reader hands over (info header with palette, pixel
// rows), built up by the reader and released to the receiver only when whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/bitmap_header.h"

namespace standin {

// The most pixel bytes a texture file may ask for: far above any texture the
// modeller handles, and far below what would exhaust a machine's memory.
constexpr std::uint32_t kMostImagePixelBytes = std::uint32_t{1} << 29;
// The longest side a texture file may claim.
constexpr std::int32_t kLongestImageSide = 32768;

class DibBlocks {
public:
    DibBlocks() = default;
    DibBlocks(const DibBlocks &) = delete;
    DibBlocks &operator=(const DibBlocks &) = delete;
    // Frees whatever was not released.
    ~DibBlocks();

    // Allocates, as fixed local memory, a header of `width` x `height`
    // (negative = top-down) at `bits` per pixel with the depth's full palette
    // (zeroed; biClrUsed 0), and zeroed rows. False, with nothing held, for a
    // depth the bitmap header has no layout for, a side of 0 or beyond
    // kLongestImageSide, more than kMostImagePixelBytes, or exhausted memory.
    bool Allocate(std::int32_t width, std::int32_t height, std::uint32_t bits);

    BitmapInfoHeader &info() { return *reinterpret_cast<BitmapInfoHeader *>(header_); }
    // The palette entries (2^bits of them up to 8 bits, none above).
    RgbQuad *palette() { return reinterpret_cast<RgbQuad *>(header_ + kInfoHeaderSize); }
    std::uint32_t palette_entries() const { return palette_entries_; }
    // Stored row `index` (0 = first in the block), row_stride() bytes.
    std::uint8_t *row(std::uint32_t index) { return pixels_ + std::size_t{index} * stride_; }
    std::uint32_t row_stride() const { return stride_; }
    std::uint32_t rows() const { return rows_; }

    // Hands both blocks over; the receiver frees them with LocalFree.
    void Release(void **header, void **pixels);

private:
    std::uint8_t *header_ = nullptr;
    std::uint8_t *pixels_ = nullptr;
    std::uint32_t palette_entries_ = 0, stride_ = 0, rows_ = 0;
};

}  // namespace standin
