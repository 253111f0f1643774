/*
 * Splits a glTF binary file held in a string into its parsed JSON and its binary chunk, then reads
 * accessor values and embedded images back out for tests of exported files; DecodePng turns an
 * embedded PNG into packed RGB bytes. Parse must succeed before AccessorValues or ImageBytes are
 * called, since both index into json and binary as Parse left them. Header problems are recorded
 * as non-fatal test failures and give false.
 */
#include "tests/support/glb_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace testing_support {

namespace {

// Reads four bytes as a little-endian unsigned value: bytes 01 02 00 00 give 0x0201. The caller
// must leave four bytes past offset.
std::uint32_t Word(const std::string &bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

}  // namespace

bool GlbFile::Parse(const std::string &bytes) {
    // The header must carry the expected magic word, version 2 and a total length equal to the
    // bytes given.
    if (bytes.size() < 20 || Word(bytes, 0) != 0x46546C67 || Word(bytes, 4) != 2 ||
        Word(bytes, 8) != bytes.size()) {
        ADD_FAILURE() << "not a glTF binary file";
        return false;
    }
    const std::uint32_t json_length = Word(bytes, 12);
    // The chunk type word must be the JSON one, and its content must fit inside the file.
    if (Word(bytes, 16) != 0x4E4F534A || 20 + std::size_t{json_length} > bytes.size()) {
        ADD_FAILURE() << "bad JSON chunk";
        return false;
    }
    json = nlohmann::json::parse(bytes.substr(20, json_length));
    const std::size_t bin_at = 20 + json_length;
    // Cleared first, so parsing a file without a binary chunk leaves binary empty even after an
    // earlier parse.
    binary.clear();
    if (bin_at < bytes.size()) {
        const std::uint32_t bin_length = Word(bytes, bin_at);
        EXPECT_EQ(Word(bytes, bin_at + 4), 0x004E4942u);
        // The binary chunk's 8-byte header holds its length and type; substr stops at the end of
        // the file if the length overshoots.
        binary = bytes.substr(bin_at + 8, bin_length);
    }
    return true;
}

std::vector<double> GlbFile::AccessorValues(std::size_t index) const {
    const auto &accessor = json["accessors"][index];
    const auto &view = json["bufferViews"][accessor["bufferView"].get<std::size_t>()];
    const std::string type = accessor["type"];
    // Any type other than SCALAR, VEC2 or VEC3 is read as four components.
    const std::size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const unsigned component_type = accessor["componentType"];
    const std::size_t size = component_type == 5123 ? 2 : 4;
    // Without byteStride, elements are packed: a VEC3 of floats steps 3 × 4 = 12 bytes.
    const std::size_t stride = view.value("byteStride", components * size);
    const std::size_t base =
        view.value("byteOffset", std::size_t{0}) + accessor.value("byteOffset", std::size_t{0});
    const std::size_t count = accessor["count"];
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < components; ++c) {
            // For that VEC3, element 2 component 1 sits at base + 2 × 12 + 1 × 4 = base + 28.
            const char *at = binary.data() + base + i * stride + c * size;
            // 5126 is copied as a float and 5125 as a 32-bit unsigned; every other type is read as
            // 16 bits, matching the size chosen above.
            if (component_type == 5126) {
                float f;
                std::memcpy(&f, at, 4);
                values.push_back(f);
            } else if (component_type == 5125) {
                std::uint32_t u;
                std::memcpy(&u, at, 4);
                values.push_back(u);
            } else {
                std::uint16_t u;
                std::memcpy(&u, at, 2);
                values.push_back(u);
            }
        }
    }
    // Flattened into count × components values, all widened to double.
    return values;
}

std::string GlbFile::ImageBytes(std::size_t image) const {
    const auto &view = json["bufferViews"][json["images"][image]["bufferView"].get<std::size_t>()];
    return binary.substr(view.value("byteOffset", std::size_t{0}), view["byteLength"].get<std::size_t>());
}

bool DecodePng(const std::string &png, std::uint32_t *width, std::uint32_t *height,
               std::vector<std::uint8_t> *rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    image.format = PNG_FORMAT_RGB;
    // PNG_FORMAT_RGB asks for three bytes per pixel; a row stride of 0 below means rows are
    // packed.
    rgb->resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
    *width = image.width;
    *height = image.height;
    png_image_free(&image);
    return ok;
}

}  // namespace testing_support
