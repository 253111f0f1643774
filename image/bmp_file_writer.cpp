/*
 * Writes an image's header and pixel blocks to a BMP file. It sizes the file with checked 32-bit
 * arithmetic, fills the 14-byte file header with the total size and the pixel offset, then writes
 * the file header, the header block with its palette, and the pixel rows in that order.
 */
#include <cstdint>
#include <cstdio>
#include <memory>

#include "image/bmp_file.h"
#include "platform/checked_size.h"

namespace {

void PutLittleEndian(std::uint8_t *out, std::uint32_t value, int bytes) {
    // Least significant byte first, as BMP fields are stored.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct FileCloser {
    // Closes the file on every early return. The normal path releases the file and closes it
    // itself so the result can be checked.
    void operator()(std::FILE *file) const { std::fclose(file); }
};

}  // namespace

bool WriteBmpFile(const std::string &path, const DibImage &image, std::string *error) {
    std::string ignored;
    std::string &message = error != nullptr ? *error : ignored;
    if (!image.HasReadableLayout()) {
        message = "the image cannot be written: its header is not a readable bitmap header";
        return false;
    }
    std::uint32_t rows = 0;
    std::uint32_t palette_bytes = 0;
    std::uint32_t header_bytes = 0;
    std::uint32_t pixel_bytes = 0;
    std::uint32_t offset = 0;
    std::uint32_t file_bytes = 0;
    constexpr std::uint32_t kFileHeaderSize = 14;
    // Any overflow refuses the image, because the size field is only 32 bits. For example, a
    // 40-byte header with 256 entries gives 1024 palette bytes, 1064 header bytes and a pixel
    // offset of 1078.
    if (!AbsoluteHeight(image.header->biHeight, &rows) ||
        !CheckedMultiply(image.PaletteCount(), 4u, &palette_bytes) ||
        !CheckedAdd(image.header->biSize, palette_bytes, &header_bytes) ||
        !CheckedMultiply(rows, image.RowStride(), &pixel_bytes) ||
        !CheckedAdd(kFileHeaderSize, header_bytes, &offset) ||
        !CheckedAdd(offset, pixel_bytes, &file_bytes)) {
        message = "the image is too large for a BMP file";
        return false;
    }

    std::uint8_t file_header[kFileHeaderSize] = {'B', 'M'};
    PutLittleEndian(file_header + 2, file_bytes, 4);
    PutLittleEndian(file_header + 6, 0, 4);  // two reserved words
    PutLittleEndian(file_header + 10, offset, 4);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        message = "cannot create the file";
        return false;
    }
    // The writes stop at the first short write. The header block is written as one run of biSize
    // plus palette bytes, so the palette must follow the header in that block.
    const bool written = std::fwrite(file_header, 1, kFileHeaderSize, file.get()) == kFileHeaderSize &&
                         std::fwrite(image.header, 1, header_bytes, file.get()) == header_bytes &&
                         std::fwrite(image.pixels, 1, pixel_bytes, file.get()) == pixel_bytes;
    // A full disk may show itself only when the buffer is flushed on close.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        message = "cannot write the file";
        return false;
    }
    return true;
}
