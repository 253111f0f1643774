/*
 * Decodes the one TGA form the plug-in writes (uncompressed true-colour, 24 bits per pixel, rows
 * left to right) into an RgbImage stored top row first, with pixel bytes kept as stored.
 * ReadPluginTga loads the whole file and hands its bytes to DecodePluginTga. DecodePluginTga
 * checks the header and every size against the bytes present before copying a row. Each failure
 * leaves its reason in `problem`.
 */
#include "converter/tga_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "converter/checked_size.h"

namespace ovx_converter {

namespace {

constexpr std::size_t kHeaderSize = 18;

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

}  // namespace

bool DecodePluginTga(const std::uint8_t *bytes, std::size_t size, RgbImage *image, std::string *problem) {
    if (size < kHeaderSize) {
        *problem = "shorter than a TGA header";
        return false;
    }
    const std::size_t id_length = bytes[0];
    const unsigned map_type = bytes[1], image_type = bytes[2], depth = bytes[16], descriptor = bytes[17];
    // Header fields are little-endian: bytes 0x00, 0x02 give a width of 512.
    const unsigned width = bytes[12] | (bytes[13] << 8);
    const unsigned height = bytes[14] | (bytes[15] << 8);
    // Only the one kind of file the plug-in writes is accepted, each other kind
    // with its own reason.
    if (map_type != 0 || image_type != 2) {
        *problem = "not an uncompressed true-colour TGA (image type " + std::to_string(image_type) + ")";
        return false;
    }
    if (depth != 24) {
        *problem = "a TGA of " + std::to_string(depth) + " bits per pixel, not 24";
        return false;
    }
    if ((descriptor & 0x10) != 0) {
        *problem = "a TGA whose rows run right to left";
        return false;
    }
    if (width == 0 || height == 0) {
        *problem = "a TGA without pixels";
        return false;
    }
    std::size_t row_bytes = 0, pixel_bytes = 0, needed = 0;
    // A 2 by 2 image with no id field gives row_bytes 6, pixel_bytes 12 and needed 30. Bytes
    // beyond `needed`, such as a footer, are allowed.
    if (!CheckedMultiplyAdd(width, 3, 0, &row_bytes) ||
        !CheckedMultiplyAdd(row_bytes, height, 0, &pixel_bytes) ||
        !CheckedMultiplyAdd(1, pixel_bytes, kHeaderSize + id_length, &needed) || needed > size) {
        *problem = "shorter than its header announces";
        return false;
    }
    // The image is written only once every check has passed.
    image->width = width;
    image->height = height;
    image->pixels.resize(pixel_bytes);
    const std::uint8_t *rows = bytes + kHeaderSize + id_length;
    // Without bit 0x20 the file stores the bottom row first. With a height of 3, output row 0 then
    // comes from stored row 2.
    const bool top_first = (descriptor & 0x20) != 0;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t stored = top_first ? y : height - 1 - y;
        std::memcpy(image->pixels.data() + y * row_bytes, rows + stored * row_bytes, row_bytes);
    }
    return true;
}

bool ReadPluginTga(const std::string &path, RgbImage *image, std::string *problem) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *problem = std::strerror(errno);
        return false;
    }
    // Textures are small; the whole file is read so that every offset is
    // checked against the bytes actually present.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read ends the loop at the end of the file or on an error, and ferror below tells
        // them apart.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) {
        *problem = "cannot be read";
        return false;
    }
    return DecodePluginTga(bytes.data(), bytes.size(), image, problem);
}

}  // namespace ovx_converter
