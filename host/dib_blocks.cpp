/*
 * Holds the two blocks an image reader fills: the info header with its palette, and the pixel
 * rows. Both are allocated as fixed local memory, and only after the requested size passes every
 * range check. The reader allocates, writes through the accessors, then calls Release to hand both
 * blocks over. Whatever is not released is freed by the destructor.
 */
#include "host/dib_blocks.h"

#include <cstring>

#include "image/checked_size.h"
#include "platform/local_memory.h"

namespace standin {
namespace {

// Nulling the pointer stops a later call to Allocate or the destructor from freeing the same block
// twice.
void FreeBlock(std::uint8_t *&block) {
    if (block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(block));
    block = nullptr;
}

}  // namespace

DibBlocks::~DibBlocks() {
    FreeBlock(header_);
    FreeBlock(pixels_);
}

bool DibBlocks::Allocate(std::int32_t width, std::int32_t height, std::uint32_t bits) {
    // Calling Allocate again first drops whatever an earlier call held.
    FreeBlock(header_);
    FreeBlock(pixels_);
    BitmapInfoHeader info{};
    std::uint32_t rows = 0, stride = 0, pixel_bytes = 0;
    // CheckedMultiply rejects a rows x stride product that would overflow 32 bits before the byte
    // cap is compared.
    if (width <= 0 || width > kLongestImageSide || !AbsoluteHeight(height, rows) || rows == 0 ||
        rows > static_cast<std::uint32_t>(kLongestImageSide) || !InitInfoHeader(info, width, height, bits) ||
        !ComputeRowStride(bits, width, stride) || !CheckedMultiply(rows, stride, pixel_bytes) ||
        pixel_bytes > kMostImagePixelBytes) {
        return false;
    }
    palette_entries_ = PaletteEntryCount(bits, 0);
    info.biClrUsed = 0;
    // Each palette entry takes 4 bytes; at 8 bits, 256 entries add 1024 bytes after the info
    // header.
    const std::size_t header_bytes = kInfoHeaderSize + 4 * std::size_t{palette_entries_};
    header_ = static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, header_bytes)));
    pixels_ = static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, pixel_bytes)));
    // If either allocation fails, both blocks are freed so the object holds nothing.
    if (header_ == nullptr || pixels_ == nullptr) {
        FreeBlock(header_);
        FreeBlock(pixels_);
        return false;
    }
    std::memset(header_, 0, header_bytes);
    // The whole header is zeroed first, so the palette after the copied info starts as zeros.
    std::memcpy(header_, &info, sizeof info);
    std::memset(pixels_, 0, pixel_bytes);
    stride_ = stride;
    rows_ = rows;
    return true;
}

void DibBlocks::Release(void **header, void **pixels) {
    *header = header_;
    *pixels = pixels_;
    // Once the blocks are handed over, the destructor no longer frees them.
    header_ = nullptr;
    pixels_ = nullptr;
}

}  // namespace standin
