// Stored rows of any readable depth expanded one at a time, for the unpack
// buffers and for the conversions that go row by row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/dib_image.h"

class RowUnpacker {
public:
    // Takes the layout and palette of `image`. False for an image whose pixels
    // cannot be read (HasReadableLayout()).
    bool Prepare(const DibImage &image);

    std::uint32_t width() const { return width_; }
    std::uint32_t rows() const { return rows_; }

    // Stored row `y` as width() pixels of blue, green, red, alpha (4 bytes
    // each): palette colours and 16-bit pixels get alpha 255, 32-bit pixels keep
    // theirs. A palette index past the palette's end reads as black.
    void RowTo32(std::uint32_t y, std::uint8_t *out) const;
    // Stored row `y` as width() pixels whose blue, green and red are their first
    // three bytes, `*step` bytes apart: 24- and 32-bit rows are read where they
    // are (step 3 or 4); other depths are unpacked into `scratch` (width() x 4
    // bytes) as RowTo32 does (step 4).
    const std::uint8_t *ColourRow(std::uint32_t y, std::uint8_t *scratch, std::size_t *step) const {
        if (bits_ == 24 || bits_ == 32) {
            *step = bits_ / 8;
            return pixels_ + std::size_t{y} * stride_;
        }
        *step = 4;
        RowTo32(y, scratch);
        return scratch;
    }
    // Stored row `y` as width() grey values (73 R + 146 G + 37 B) >> 8.
    void RowToGrey(std::uint32_t y, std::uint8_t *out) const;

private:
    const std::uint8_t *pixels_ = nullptr;
    std::uint32_t bits_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t rows_ = 0;
    std::uint32_t stride_ = 0;
    // Palette entries as stored 32-bit pixels and as grey values, for all 256 indices.
    std::uint8_t opaque_[256][4] = {};
    std::uint8_t grey_of_index_[256] = {};
};
