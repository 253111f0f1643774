/*
 * Builds and checks the info headers of device-independent bitmaps, doing all size arithmetic in
 * 32 bits through the checked helpers, so that an overflow returns false instead of wrapping.
 * InitInfoHeader and IsReadableHeader both get the row stride and row count from ComputeRowStride
 * and AbsoluteHeight before multiplying them.
 */
#include "image/bitmap_header.h"

#include "platform/checked_size.h"

bool ComputeRowStride(std::uint32_t bits, std::int32_t width, std::uint32_t *stride) {
    if (width < 0) return false;
    std::uint32_t row_bits = 0;
    if (!CheckedMultiplyAdd(bits, static_cast<std::uint32_t>(width), 31u, &row_bits)) return false;
    *stride = row_bits / 32 * 4;
    return true;
}

bool AbsoluteHeight(std::int32_t height, std::uint32_t *rows) {
    if (height == INT32_MIN) return false;
    *rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    return true;
}

std::uint32_t PaletteEntryCount(std::uint32_t bits, std::uint32_t clr_used) {
    if (bits > 8) return 0;
    return clr_used != 0 ? clr_used : 1u << bits;
}

bool InitInfoHeader(BitmapInfoHeader *info, std::int32_t width, std::int32_t height, std::uint32_t bits) {
    info->biSize = kInfoHeaderSize;
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = static_cast<std::uint16_t>(bits);
    info->biCompression = kBiRgb;
    switch (bits) {
        case 1:
            info->biClrUsed = 2;
            break;
        case 4:
            info->biClrUsed = 16;
            break;
        case 8:
            info->biClrUsed = 256;
            break;
        case 16:
        case 24:
        case 32:
            info->biClrUsed = 0;
            break;
        default:
            return false;
    }
    info->biXPelsPerMeter = 0;
    info->biYPelsPerMeter = 0;
    info->biClrImportant = 0;
    std::uint32_t stride = 0;
    std::uint32_t rows = 0;
    if (!ComputeRowStride(bits, width, &stride) || !AbsoluteHeight(height, &rows)) return false;
    return CheckedMultiply(rows, stride, &info->biSizeImage);
}

bool IsReadableHeader(const BitmapInfoHeader &info) {
    if (info.biSize < kInfoHeaderSize) return false;
    const std::uint32_t bits = info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (info.biCompression != kBiRgb && info.biCompression != kBiBitfields) return false;
    if (bits <= 8 && info.biClrUsed > (1u << bits)) return false;
    std::uint32_t stride = 0;
    std::uint32_t rows = 0;
    std::uint32_t bytes = 0;
    if (!ComputeRowStride(bits, info.biWidth, &stride) || !AbsoluteHeight(info.biHeight, &rows)) return false;
    if (!CheckedMultiply(rows, stride, &bytes)) return false;
    // `bytes` first only proves that the pixel size fits. It is then overwritten with the
    // palette's end, entries x 4 + biSize: 256 entries after a 40-byte header end at 1064.
    return CheckedMultiplyAdd(PaletteEntryCount(bits, info.biClrUsed), 4u, info.biSize, &bytes);
}
