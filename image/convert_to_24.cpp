/*
 * Expands an image of any supported depth into blue-green-red bytes. UnpackTo24 builds a buffer of
 * rows exactly width × 3 bytes long, with no padding, in stored row order, and picks a row
 * unpacker by depth. ConvertTo24 then copies those rows into new 24-bit blocks padded to the row
 * stride and attaches them in place of the old ones.
 */
#include <cstring>

#include "image/dib_image.h"
#include "platform/checked_size.h"

namespace {

// Writes one palette entry as blue, green, red.
inline std::uint8_t *PutEntry(std::uint8_t *out, const RgbQuad &entry) {
    out[0] = entry.rgbBlue;
    out[1] = entry.rgbGreen;
    out[2] = entry.rgbRed;
    return out + 3;
}

void UnpackRow1(const std::uint8_t *row, std::uint32_t width, const RgbQuad *palette, std::uint8_t *out) {
    for (std::uint32_t x = 0; x < width; ++x) {
        // One bit per pixel, most significant bit first. For example, x = 9 reads byte 1 under
        // mask 0x40.
        const bool set = (row[x >> 3] & (0x80u >> (x & 7))) != 0;
        out = PutEntry(out, palette[set ? 1 : 0]);
    }
}

void UnpackRow4(const std::uint8_t *row, std::uint32_t width, const RgbQuad *palette, std::uint8_t *out) {
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t byte = row[x >> 1];
        // Two pixels per byte, high nibble first: x = 3 reads the low nibble of byte 1.
        out = PutEntry(out, palette[(x & 1) == 0 ? byte >> 4 : byte & 0x0F]);
    }
}

void UnpackRow8(const std::uint8_t *row, std::uint32_t width, const RgbQuad *palette, std::uint8_t *out) {
    for (std::uint32_t x = 0; x < width; ++x) out = PutEntry(out, palette[row[x]]);
}

void UnpackRow16(const std::uint8_t *row, std::uint32_t width, std::uint8_t *out) {
    for (std::uint32_t x = 0; x < width; ++x, row += 2, out += 3) {
        // Each pixel is a little-endian 16-bit word with blue in bits 0 to 4, green in bits 5 to 9
        // and red in bits 10 to 14.
        const std::uint32_t v = row[0] | static_cast<std::uint32_t>(row[1]) << 8;
        // Each 5-bit channel moves to the top of its byte: 31 becomes 248, not 255.
        out[0] = static_cast<std::uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
        out[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
    }
}

void UnpackRow32(const std::uint8_t *row, std::uint32_t width, std::uint8_t *out) {
    for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 3) {
        // The fourth byte of each 32-bit pixel is dropped.
        out[0] = row[0];
        out[1] = row[1];
        out[2] = row[2];
    }
}

}  // namespace

GlobalBuffer DibImage::UnpackTo24() const {
    if (!HasReadableLayout()) return nullptr;
    const std::uint32_t width = static_cast<std::uint32_t>(header->biWidth);
    std::uint32_t rows = 0;
    std::uint32_t out_stride = 0;
    std::uint32_t bytes = 0;
    // out_stride is width × 3 with no padding. For example, width 5 gives 15 bytes, while a stored
    // 24-bit row of width 5 takes 16.
    if (!AbsoluteHeight(header->biHeight, &rows) || !CheckedMultiply(width, 3u, &out_stride) ||
        !CheckedMultiply(out_stride, rows, &bytes))
        return nullptr;
    GlobalBuffer buffer(static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, bytes)));
    if (buffer == nullptr) return nullptr;

    const std::uint32_t bits = header->biBitCount;
    // Indices past the palette the block holds read the black of the padded table.
    RgbQuad palette[256];
    // Depths above 8 bits never index the table, so it is filled only when rows hold indices.
    if (bits <= 8) ExpandPalette(palette);
    const std::uint32_t stride = RowStride();
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t *row = pixels + static_cast<std::size_t>(r) * stride;
        std::uint8_t *out = buffer.get() + static_cast<std::size_t>(r) * out_stride;
        switch (bits) {
            case 1:
                UnpackRow1(row, width, palette, out);
                break;
            case 4:
                UnpackRow4(row, width, palette, out);
                break;
            case 8:
                UnpackRow8(row, width, palette, out);
                break;
            case 16:
                UnpackRow16(row, width, out);
                break;
            case 24:
                // Only the first width × 3 bytes of the stored row are taken, so its padding is
                // dropped.
                std::memcpy(out, row, out_stride);
                break;
            case 32:
                UnpackRow32(row, width, out);
                break;
        }
    }
    return buffer;
}

bool DibImage::ConvertTo24(std::uint32_t) {
    // Empty pictures are refused before anything is allocated.
    if (!HasReadableLayout() || header->biWidth == 0 || header->biHeight == 0) return false;
    GlobalBuffer buffer = UnpackTo24();
    if (buffer == nullptr) return false;
    const std::int32_t width = header->biWidth;
    const std::int32_t height = header->biHeight;
    // The new blocks are made before the old ones go, so that running out of
    // memory leaves the image as it was.
    BitmapInfoHeader *new_header = NewHeaderBlock(width, height, 24);
    std::uint8_t *new_pixels = new_header != nullptr ? NewPixelBlock(*new_header) : nullptr;
    if (new_pixels == nullptr) {
        FreeBlock(new_header, MemoryKind::GlobalFixed);
        return false;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    std::uint32_t stride = 0;
    ComputeRowStride(24, width, &stride);  // NewPixelBlock has checked it
    // For example, a height of -7, a top-down image, gives 7 rows. The new header keeps the sign,
    // so the row order is unchanged.
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    for (std::uint32_t r = 0; r < rows; ++r)
        std::memcpy(new_pixels + static_cast<std::size_t>(r) * stride, buffer.get() + r * row_bytes,
                    row_bytes);
    // Attach frees the old blocks by their kinds (blocks adopted from the host
    // go here) and refuses only a null block.
    Attach(new_header, MemoryKind::GlobalFixed, new_pixels, MemoryKind::GlobalFixed);
    return true;
}
