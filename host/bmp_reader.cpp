#include "host/bmp_reader.h"

#include <cstring>

#include "image/bitmap_header.h"
#include "image/checked_size.h"
#include "platform/local_memory.h"

namespace standin {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Where the info header starts, and where the colour masks of a bit-field file
// lie: right after a 40-byte header, or inside a longer one at the same place.
constexpr std::size_t kInfoOffset = kFileHeaderSize;
constexpr std::size_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;

std::uint16_t ReadU16(const std::uint8_t *at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t ReadU32(const std::uint8_t *at) {
    return at[0] | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16 |
           static_cast<std::uint32_t>(at[3]) << 24;
}

// The info header versions that share the 40-byte layout at their start.
bool IsKnownInfoSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Bit fields are accepted only when they name the layout the rows hold anyway:
// 5-5-5 for 16 bits, blue-green-red bytes for 32 bits.
bool HasStoredLayoutMasks(const std::uint8_t *data, std::size_t size, std::uint32_t bits) {
    if (size < kMaskOffset + 12) return false;
    const std::uint32_t red = ReadU32(data + kMaskOffset);
    const std::uint32_t green = ReadU32(data + kMaskOffset + 4);
    const std::uint32_t blue = ReadU32(data + kMaskOffset + 8);
    if (bits == 16) return red == 0x7C00 && green == 0x03E0 && blue == 0x001F;
    if (bits == 32) return red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
    return false;
}

// What the headers say, checked, with the offsets of the palette and the rows.
struct BmpLayout {
    BitmapInfoHeader info;
    std::uint32_t palette_entries;
    std::size_t palette_offset;
    std::size_t pixel_offset;
    std::uint32_t row_stride;
    std::uint32_t rows;
    std::uint32_t pixel_bytes;
};

bool ReadLayout(const std::uint8_t *data, std::size_t size, BmpLayout &layout) {
    if (!IsBmpFile(data, size) || size < kInfoOffset + kInfoHeaderSize) return false;
    const std::uint32_t info_size = ReadU32(data + kInfoOffset);
    if (!IsKnownInfoSize(info_size) || size - kInfoOffset < info_size) return false;

    BitmapInfoHeader &info = layout.info;
    const std::uint8_t *at = data + kInfoOffset;
    info.biSize = kInfoHeaderSize;
    info.biWidth = static_cast<std::int32_t>(ReadU32(at + 4));
    info.biHeight = static_cast<std::int32_t>(ReadU32(at + 8));
    info.biPlanes = ReadU16(at + 12);
    info.biBitCount = ReadU16(at + 14);
    info.biCompression = ReadU32(at + 16);
    info.biSizeImage = ReadU32(at + 20);
    info.biXPelsPerMeter = static_cast<std::int32_t>(ReadU32(at + 24));
    info.biYPelsPerMeter = static_cast<std::int32_t>(ReadU32(at + 28));
    info.biClrUsed = ReadU32(at + 32);
    info.biClrImportant = ReadU32(at + 36);

    const std::uint32_t bits = info.biBitCount;
    if (info.biPlanes != 1 || info.biWidth <= 0 || info.biHeight == 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (info.biCompression) {
        case kBiRgb:
            break;
        case kBiBitfields:
            if (!HasStoredLayoutMasks(data, size, bits)) return false;
            break;
        // Run-length and embedded streams are not plain rows.
        default:
            return false;
    }
    // Depths above 8 bits may carry an advisory palette; the rows never index it.
    if (bits > 8) info.biClrUsed = 0;
    if (bits <= 8 && info.biClrUsed > (1u << bits)) return false;
    info.biCompression = kBiRgb;
    info.biClrImportant = 0;
    if (!ComputeRowStride(bits, info.biWidth, layout.row_stride) ||
        !AbsoluteHeight(info.biHeight, layout.rows) ||
        !CheckedMultiply(layout.rows, layout.row_stride, layout.pixel_bytes))
        return false;
    info.biSizeImage = layout.pixel_bytes;

    layout.palette_entries = PaletteEntryCount(bits, info.biClrUsed);
    layout.palette_offset = kInfoOffset + info_size;
    if (info_size == kInfoHeaderSize && ReadU32(data + kInfoOffset + 16) == kBiBitfields)
        layout.palette_offset += 12;
    // Palette, then rows, both inside the file and in that order.
    layout.pixel_offset = ReadU32(data + 10);
    const std::size_t palette_end = layout.palette_offset + 4 * std::size_t{layout.palette_entries};
    if (palette_end > layout.pixel_offset || layout.pixel_offset > size) return false;
    return layout.pixel_bytes <= size - layout.pixel_offset;
}

}  // namespace

bool IsBmpFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M';
}

bool ReadBmpImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels) {
    if (header == nullptr || pixels == nullptr) return false;
    BmpLayout layout{};
    if (!ReadLayout(data, size, layout)) return false;

    const std::size_t palette_bytes = 4 * std::size_t{layout.palette_entries};
    auto *header_block = static_cast<std::uint8_t *>(
        static_cast<void *>(LocalAlloc(LMEM_FIXED, kInfoHeaderSize + palette_bytes)));
    auto *pixel_block =
        static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, layout.pixel_bytes)));
    if (header_block == nullptr || pixel_block == nullptr) {
        if (header_block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(header_block));
        if (pixel_block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(pixel_block));
        return false;
    }
    std::memcpy(header_block, &layout.info, kInfoHeaderSize);
    std::memcpy(header_block + kInfoHeaderSize, data + layout.palette_offset, palette_bytes);
    std::memcpy(pixel_block, data + layout.pixel_offset, layout.pixel_bytes);
    *header = header_block;
    *pixels = pixel_block;
    return true;
}

}  // namespace standin
