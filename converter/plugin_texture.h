// Reads the texture files the plug-in writes: uncompressed true-colour TGA of
// 24 bits per pixel whose bytes run red, green, blue (not the usual blue, green,
// red), rows from the bottom up unless the header says otherwise. The image
// library's TGA reader reads them; this refuses every other kind with its reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovx_converter {

// Pixels as red, green, blue bytes, top row first, width * 3 bytes per row.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes a whole TGA file held in memory. False, with `problem` set, for a
// file that is not such an image or is shorter than its header announces.
bool DecodePluginTga(const std::uint8_t *bytes, std::size_t size, RgbImage *image, std::string *problem);

// Reads and decodes the regular file at `path`. False, with `problem` set,
// when it cannot be read or decoded.
bool ReadPluginTga(const std::string &path, RgbImage *image, std::string *problem);

}  // namespace ovx_converter
