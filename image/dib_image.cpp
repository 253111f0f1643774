#include "image/dib_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/checked_size.h"

DibImage::~DibImage() {
    Release();
}

void DibImage::Release() {
    ReleaseHeader();
    ReleasePixels();
}

void DibImage::ReleaseHeader() {
    if (header == nullptr) return;
    FreeBlock(header, headerKind);
    // The image forgets the block even when its kind freed nothing.
    header = nullptr;
    headerKind = MemoryKind::None;
}

void DibImage::ReleasePixels() {
    if (pixels == nullptr) return;
    FreeBlock(pixels, pixelKind);
    pixels = nullptr;
    pixelKind = MemoryKind::None;
}

bool DibImage::Attach(void *header_block, MemoryKind header_kind, void *pixel_block, MemoryKind pixel_kind) {
    if (header_block == nullptr || pixel_block == nullptr) return false;
    Release();
    header = static_cast<BitmapInfoHeader *>(header_block);
    headerKind = header_kind;
    pixels = static_cast<std::uint8_t *>(pixel_block);
    pixelKind = pixel_kind;
    return true;
}

BitmapInfoHeader *DibImage::NewHeaderBlock(std::int32_t width, std::int32_t height, std::uint32_t bits) {
    BitmapInfoHeader info{};
    if (!InitInfoHeader(&info, width, height, bits)) return nullptr;
    // biClrUsed is at most 256 here, so the block size cannot overflow.
    auto *block = static_cast<std::uint8_t *>(
        AllocBlock(MemoryKind::GlobalFixed, kInfoHeaderSize + 4 * info.biClrUsed));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &info, sizeof info);
    auto *palette = reinterpret_cast<RgbQuad *>(block + kInfoHeaderSize);
    if (bits == 1) {
        palette[0] = RgbQuad{0, 0, 0, 0};
        palette[1] = RgbQuad{255, 255, 255, 0};
    } else if (bits == 8) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<std::uint8_t>(i);
            palette[i] = RgbQuad{grey, grey, grey, 0};
        }
    }
    // A 4-bit palette stays unwritten: the 4-bit conversion fills it.
    return reinterpret_cast<BitmapInfoHeader *>(block);
}

std::uint8_t *DibImage::NewPixelBlock(const BitmapInfoHeader &info) {
    std::uint32_t stride = 0;
    std::uint32_t rows = 0;
    std::uint32_t bytes = 0;
    if (!ComputeRowStride(info.biBitCount, info.biWidth, &stride) || !AbsoluteHeight(info.biHeight, &rows) ||
        !CheckedMultiply(rows, stride, &bytes) || bytes == 0)
        return nullptr;
    // Zeroed, so that the bytes padding each row to its stride (which no
    // conversion writes) never carry leftover heap bytes into a file.
    auto *block = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, bytes));
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

bool DibImage::Create(std::int32_t width, std::int32_t height, std::uint32_t bits) {
    Release();
    BitmapInfoHeader *new_header = NewHeaderBlock(width, height, bits);
    if (new_header == nullptr) return false;
    header = new_header;
    headerKind = MemoryKind::GlobalFixed;
    std::uint8_t *new_pixels = NewPixelBlock(*new_header);
    if (new_pixels == nullptr) {
        ReleaseHeader();
        return false;
    }
    pixels = new_pixels;
    pixelKind = MemoryKind::GlobalFixed;
    return true;
}

std::unique_ptr<DibImage> DibImage::Clone() const {
    std::unique_ptr<DibImage> copy(new (std::nothrow) DibImage);
    if (copy == nullptr) return nullptr;
    if (header == nullptr) return copy;
    if (!IsReadableHeader(*header)) return nullptr;

    // The copy is compact: its 40-byte header is followed at once by the
    // palette, which a longer source header keeps further on (at biSize).
    const std::uint32_t entries = PaletteCount();
    auto *header_copy =
        static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, kInfoHeaderSize + 4 * entries));
    if (header_copy == nullptr) return nullptr;
    std::memcpy(header_copy, header, kInfoHeaderSize);
    std::memcpy(header_copy + kInfoHeaderSize, Palette(), 4 * entries);
    copy->header = reinterpret_cast<BitmapInfoHeader *>(header_copy);
    copy->headerKind = MemoryKind::GlobalFixed;
    copy->header->biSize = kInfoHeaderSize;

    if (pixels != nullptr) {
        // The rows are copied by their own size, not by biSizeImage: a header
        // that claims more or less would make the copy read past the source or
        // leave rows short for every later reader.
        std::uint32_t rows = 0;
        AbsoluteHeight(header->biHeight, &rows);
        const std::uint32_t bytes = rows * RowStride();  // bounded by IsReadableHeader
        auto *pixel_copy = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, bytes));
        if (pixel_copy == nullptr) return nullptr;
        std::memcpy(pixel_copy, pixels, bytes);
        copy->pixels = pixel_copy;
        copy->pixelKind = MemoryKind::GlobalFixed;
    }
    return copy;
}

std::uint32_t DibImage::RowStride() const {
    // Unsigned 32-bit as the layout defines it; headers that would wrap are
    // refused by HasReadableLayout before any row is walked.
    const std::uint32_t bits = header->biBitCount;
    return (bits * static_cast<std::uint32_t>(header->biWidth) + 31) / 32 * 4;
}

void DibImage::SetRowOrder(bool top_down) {
    if (pixels == nullptr || !HasReadableLayout()) return;
    if ((top_down && header->biHeight < 0) || (!top_down && header->biHeight > 0)) return;
    const std::uint32_t stride = RowStride();
    const std::uint32_t rows =
        static_cast<std::uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[stride == 0 ? 1 : stride]);
    if (scratch == nullptr) return;
    for (std::uint32_t i = 0; i < rows / 2; ++i) {
        std::uint8_t *upper = pixels + static_cast<std::size_t>(i) * stride;
        std::uint8_t *lower = pixels + static_cast<std::size_t>(rows - 1 - i) * stride;
        std::memcpy(scratch.get(), upper, stride);
        std::memcpy(upper, lower, stride);
        std::memcpy(lower, scratch.get(), stride);
    }
    header->biHeight = -header->biHeight;
}

bool DibImage::SwapRedBlue() {
    // Three-byte steps over any other depth would run past the row: only 24-bit
    // images are swapped.
    if (!HasReadableLayout() || header->biBitCount != 24) return true;
    const std::uint32_t stride = RowStride();
    const std::uint32_t rows =
        static_cast<std::uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    const std::uint32_t width = static_cast<std::uint32_t>(header->biWidth);
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint8_t *pixel = pixels + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::uint8_t blue = pixel[0];
            pixel[0] = pixel[2];
            pixel[2] = blue;
        }
    }
    return true;
}

void DibImage::FillGreyPalette() {
    if (header == nullptr || header->biSize < kInfoHeaderSize) return;
    std::uint32_t entries = 0;
    std::uint32_t step = 0;
    switch (header->biBitCount) {
        case 1:
            entries = 2, step = 255;
            break;
        case 4:
            entries = 16, step = 17;
            break;
        case 8:
            entries = 256, step = 1;
            break;
        default:
            return;
    }
    // Never past the entries the block holds, whatever the depth asks for.
    if (header->biClrUsed != 0 && header->biClrUsed < entries) entries = header->biClrUsed;
    auto *palette = reinterpret_cast<RgbQuad *>(reinterpret_cast<std::uint8_t *>(header) + header->biSize);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * step);
        palette[i] = RgbQuad{grey, grey, grey, 0};
    }
}

bool DibImage::HasReadableLayout() const {
    return header != nullptr && pixels != nullptr && IsReadableHeader(*header);
}

std::uint32_t DibImage::PaletteCount() const {
    return PaletteEntryCount(header->biBitCount, header->biClrUsed);
}

const RgbQuad *DibImage::Palette() const {
    return reinterpret_cast<const RgbQuad *>(reinterpret_cast<const std::uint8_t *>(header) + header->biSize);
}

void DibImage::ExpandPalette(RgbQuad (&table)[256]) const {
    std::uint32_t entries = PaletteCount();
    if (entries > 256) entries = 256;
    std::memcpy(table, Palette(), 4 * entries);
    std::memset(table + entries, 0, 4 * (256 - entries));
}
