// Reads back a glTF binary file for tests: its JSON and the data of its accessors and images.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

struct GlbFile {
    nlohmann::json json;
    std::string binary;

    // Parses the container; false (with a gtest failure) when it is malformed.
    bool Parse(const std::string &bytes);
    // The accessor's components as doubles, count * components entries.
    std::vector<double> AccessorValues(std::size_t accessor) const;
    // The bytes of the image's buffer view.
    std::string ImageBytes(std::size_t image) const;
};

// Decodes PNG bytes to RGB rows, top row first; false when they are not a PNG.
bool DecodePng(const std::string &png, std::uint32_t *width, std::uint32_t *height,
               std::vector<std::uint8_t> *rgb);

}  // namespace testing_support
