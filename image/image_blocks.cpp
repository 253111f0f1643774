/*
 * Builds the two blocks an image reader fills and hands over: Allocate checks the announced size,
 * then allocates and zeroes a 40-byte-or-more info header with the depth's full palette and the
 * padded pixel rows. The reader then writes through info(), palette() and row(), and Detach passes
 * both blocks on. After Detach the receiver owns them, and HandedOverBlocks frees them with
 * LocalFree as that receiver would.
 */
#include "image/image_blocks.h"

#include <cstring>

#include "platform/checked_size.h"
#include "platform/local_memory.h"

namespace {

// Nulls the pointer after freeing, so a later call on the same member (the destructor after a
// failed Allocate or after Detach) frees nothing twice.
void FreeBlock(std::uint8_t *&block) {
    if (block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(block));
    block = nullptr;
}

}  // namespace

ImageBlocks::~ImageBlocks() {
    FreeBlock(header_);
    FreeBlock(pixels_);
}

bool ImageBlocks::Allocate(std::int32_t width, std::int32_t height, std::uint32_t bits,
                           const ImageReadOptions &options, std::string *error, std::uint64_t working_bytes) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    // Blocks from an earlier Allocate go first, so every failure below returns with nothing held.
    FreeBlock(header_);
    FreeBlock(pixels_);
    BitmapInfoHeader info{};
    std::uint32_t rows = 0, stride = 0, pixel_bytes = 0;
    if (width <= 0 || !AbsoluteHeight(height, &rows)) {
        problem = "announces " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    if (!CheckAnnouncedImageSize(static_cast<std::uint32_t>(width), rows, bits, working_bytes, options,
                                 &problem))
        return false;
    if (!InitInfoHeader(&info, width, height, bits) || !ComputeRowStride(bits, width, &stride) ||
        !CheckedMultiply(rows, stride, &pixel_bytes)) {
        // A depth without a bitmap layout, or rows beyond the 32-bit size a bitmap header holds.
        problem = std::to_string(width) + " x " + std::to_string(rows) + " pixels at " +
                  std::to_string(bits) + " bits, which a bitmap cannot hold";
        return false;
    }
    // The full count for the depth with biClrUsed 0; at 8 bits that is 256 entries, a header of 40
    // + 4 x 256 = 1064 bytes.
    palette_entries_ = PaletteEntryCount(bits, 0);
    info.biClrUsed = 0;
    const std::size_t header_bytes = kInfoHeaderSize + 4 * std::size_t{palette_entries_};
    header_ = static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, header_bytes)));
    pixels_ = static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, pixel_bytes)));
    // Both are requested before either is checked, so either failing frees the other too.
    if (header_ == nullptr || pixels_ == nullptr) {
        FreeBlock(header_);
        FreeBlock(pixels_);
        problem = "not enough memory for its " + std::to_string(pixel_bytes) + " bytes of pixels";
        return false;
    }
    // Zeroing the whole block first leaves every palette entry black (0, 0, 0, 0) until the reader
    // writes it.
    std::memset(header_, 0, header_bytes);
    std::memcpy(header_, &info, sizeof info);
    std::memset(pixels_, 0, pixel_bytes);
    stride_ = stride;
    rows_ = rows;
    return true;
}

void ImageBlocks::SetGreyPalette() {
    for (std::uint32_t i = 0; i < palette_entries_; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        palette()[i] = {grey, grey, grey, 0};
    }
}

void ImageBlocks::Detach(void **header, void **pixels) {
    *header = header_;
    *pixels = pixels_;
    // The members forget the blocks, so the destructor never frees what the receiver now owns.
    header_ = nullptr;
    pixels_ = nullptr;
}

HandedOverBlocks::~HandedOverBlocks() {
    if (header != nullptr) LocalFree(static_cast<HLOCAL>(header));
    if (pixels != nullptr) LocalFree(static_cast<HLOCAL>(pixels));
}
