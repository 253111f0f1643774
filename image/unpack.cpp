// The grey and the 32-bit unpack buffers that the low-depth conversions start from.
#include <cstdint>

#include "image/dib_image.h"
#include "image/row_unpacker.h"
#include "platform/checked_size.h"

namespace {

// The whole picture, row after row without padding, `bytes_per_pixel` a pixel.
template <typename UnpackRow>
GlobalBuffer UnpackAll(const DibImage &image, std::uint32_t bytes_per_pixel, UnpackRow &&unpack_row) {
    RowUnpacker rows;
    if (!rows.Prepare(image)) return nullptr;
    std::uint32_t bytes = 0;
    if (!CheckedMultiply3(rows.width(), rows.rows(), bytes_per_pixel, &bytes)) return nullptr;
    // A zero-pixel image still gets a distinct block, as the packed 24-bit buffer does.
    GlobalBuffer buffer(static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, bytes)));
    if (!buffer) return nullptr;
    const std::size_t out_stride = std::size_t{rows.width()} * bytes_per_pixel;
    for (std::uint32_t y = 0; y < rows.rows(); ++y) unpack_row(rows, y, buffer.get() + y * out_stride);
    return buffer;
}

}  // namespace

GlobalBuffer DibImage::UnpackToGrey8() const {
    return UnpackAll(*this, 1, [](const RowUnpacker &rows, std::uint32_t y, std::uint8_t *out) {
        rows.RowToGrey(y, out);
    });
}

GlobalBuffer DibImage::UnpackTo32() const {
    return UnpackAll(
        *this, 4, [](const RowUnpacker &rows, std::uint32_t y, std::uint8_t *out) { rows.RowTo32(y, out); });
}
