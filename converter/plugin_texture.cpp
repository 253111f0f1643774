/*
 * Decodes the plug-in's TGA textures into RGB images stored top row first. DecodePluginTga checks
 * the header itself and refuses, with its own reason, any file other than the one accepted kind.
 * It then lets ReadTgaFile decode the pixels into a header block and a pixel block, and copies the
 * rows out of them. ReadPluginTga only loads the file's bytes and passes them to DecodePluginTga.
 */
#include "converter/plugin_texture.h"

#include <cstring>

#include "image/bitmap_header.h"
#include "image/image_blocks.h"
#include "image/tga_file.h"
#include "platform/checked_size.h"
#include "platform/local_memory.h"
#include "platform/whole_file.h"

namespace ovx_converter {

namespace {}  // namespace

bool DecodePluginTga(const std::uint8_t *bytes, std::size_t size, RgbImage *image, std::string *problem) {
    TgaHeader tga{};
    if (!ParseTgaHeader(bytes, size, &tga)) {
        *problem = "shorter than a TGA header";
        return false;
    }
    // Only the one kind of file the plug-in writes is accepted, each other kind
    // with its own reason.
    if (tga.map_type != 0 || tga.image_type != 2) {
        *problem = "not an uncompressed true-colour TGA (image type " + std::to_string(tga.image_type) + ")";
        return false;
    }
    if (tga.pixel_bits != 24) {
        *problem = "a TGA of " + std::to_string(tga.pixel_bits) + " bits per pixel, not 24";
        return false;
    }
    if (tga.right_to_left()) {
        *problem = "a TGA whose rows run right to left";
        return false;
    }
    if (tga.width == 0 || tga.height == 0) {
        *problem = "a TGA without pixels";
        return false;
    }
    std::size_t row_bytes = 0, pixel_bytes = 0, needed = 0;
    // Any overflow counts as a short file. Example: width 5 and height 2 give 15 bytes per row and
    // 30 pixel bytes; the file must hold those, the header and id_length bytes more.
    if (!CheckedMultiply<std::size_t>(tga.width, 3, &row_bytes) ||
        !CheckedMultiply<std::size_t>(row_bytes, tga.height, &pixel_bytes) ||
        !CheckedAdd<std::size_t>(pixel_bytes, kTgaHeaderSize + tga.id_length, &needed) || needed > size) {
        *problem = "shorter than its header announces";
        return false;
    }
    HandedOverBlocks blocks;
    if (!ReadTgaFile(bytes, size, ImageReadOptions{}, &blocks.header, &blocks.pixels, problem)) return false;
    const auto &info = *static_cast<const BitmapInfoHeader *>(blocks.header);
    const auto *rows = static_cast<const std::uint8_t *>(blocks.pixels);
    // Decoded rows are padded to a multiple of 4 bytes, so a 15-byte row lies 16 bytes apart.
    const std::size_t stride = (row_bytes + 3) / 4 * 4;
    image->width = tga.width;
    image->height = tga.height;
    image->pixels.resize(pixel_bytes);
    // Rows come in the file's order: bottom-up unless the height is negative.
    const bool top_first = info.biHeight < 0;
    for (std::size_t y = 0; y < tga.height; ++y) {
        // Bottom-up with height 2: output row 0 is copied from stored row 1.
        const std::size_t stored = top_first ? y : tga.height - 1 - y;
        std::memcpy(image->pixels.data() + y * row_bytes, rows + stored * stride, row_bytes);
    }
    return true;
}

bool ReadPluginTga(const std::string &path, RgbImage *image, std::string *problem) {
    // The whole file is read so that every offset is checked against the bytes present.
    FileBytes file;
    if (!ReadWholeFile(path, &file, problem)) return false;
    return DecodePluginTga(file.bytes(), file.size, image, problem);
}

}  // namespace ovx_converter
