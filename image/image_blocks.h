// The two blocks an image reader hands over (info header with palette, pixel
// rows), built up by the reader and released to the receiver only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/bitmap_header.h"
#include "image/image_limits.h"

class ImageBlocks {
public:
    ImageBlocks() = default;
    ImageBlocks(const ImageBlocks &) = delete;
    ImageBlocks &operator=(const ImageBlocks &) = delete;
    // Frees whatever was not released.
    ~ImageBlocks();

    // Allocates, as fixed local memory, a header of `width` x `height`
    // (negative = top-down) at `bits` per pixel with the depth's full palette
    // (zeroed; biClrUsed 0), and zeroed rows. False, with nothing held and
    // `*error` set (when not null), for a depth the bitmap header has no layout for, a size
    // CheckAnnouncedImageSize refuses under `options` (with `working_bytes`
    // the decoder needs besides the rows), or exhausted memory.
    bool Allocate(std::int32_t width, std::int32_t height, std::uint32_t bits,
                  const ImageReadOptions &options, std::string *error, std::uint64_t working_bytes = 0);

    BitmapInfoHeader &info() { return *reinterpret_cast<BitmapInfoHeader *>(header_); }
    // The palette entries (2^bits of them up to 8 bits, none above).
    RgbQuad *palette() { return reinterpret_cast<RgbQuad *>(header_ + kInfoHeaderSize); }
    std::uint32_t palette_entries() const { return palette_entries_; }
    // Stored row `index` (0 = first in the block), row_stride() bytes.
    std::uint8_t *row(std::uint32_t index) { return pixels_ + std::size_t{index} * stride_; }
    std::uint32_t row_stride() const { return stride_; }
    std::uint32_t rows() const { return rows_; }

    // Gives the 8-bit palette a grey ramp (entry i = grey i).
    void SetGreyPalette();

    // Hands both blocks over; the receiver frees them with LocalFree.
    void Detach(void **header, void **pixels);

private:
    std::uint8_t *header_ = nullptr;
    std::uint8_t *pixels_ = nullptr;
    std::uint32_t palette_entries_ = 0, stride_ = 0, rows_ = 0;
};

// The two blocks a reader has handed over, owned until this object goes and
// then freed as the host's receiver frees them (LocalFree).
struct HandedOverBlocks {
    void *header = nullptr;
    void *pixels = nullptr;

    HandedOverBlocks() = default;
    HandedOverBlocks(const HandedOverBlocks &) = delete;
    HandedOverBlocks &operator=(const HandedOverBlocks &) = delete;
    ~HandedOverBlocks();

    const BitmapInfoHeader &info() const { return *static_cast<const BitmapInfoHeader *>(header); }
};
