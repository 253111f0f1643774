// Builds BMP files byte by byte for the tests of the host's loader and of the
// texture pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Colour {
    std::uint8_t blue, green, red;
};

struct BmpFields {
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative = top-down
    std::uint16_t bits = 24;
    std::uint32_t info_size = 40;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t clr_used = 0;
    std::vector<Colour> palette;       // written as 4-byte entries
    std::vector<std::uint32_t> masks;  // written after a 40-byte header, or inside a longer one
    std::vector<std::uint8_t> pixels;  // the stored rows, padding included
    std::int64_t pixel_offset = -1;    // -1: right after the palette
};

inline void PutU16(std::string &out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string &out, std::size_t at, std::uint32_t v) {
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

inline std::string BuildBmp(const BmpFields &spec) {
    // A header shorter than 40 bytes is still given room for every field.
    std::string out(14 + (spec.info_size < 40 ? 40 : spec.info_size), '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 14, spec.info_size);
    PutU32(out, 18, static_cast<std::uint32_t>(spec.width));
    PutU32(out, 22, static_cast<std::uint32_t>(spec.height));
    PutU16(out, 26, spec.planes);
    PutU16(out, 28, spec.bits);
    PutU32(out, 30, spec.compression);
    PutU32(out, 34, static_cast<std::uint32_t>(spec.pixels.size()));
    PutU32(out, 38, 2835);
    PutU32(out, 42, 2835);
    PutU32(out, 46, spec.clr_used);
    for (std::size_t i = 0; i < spec.masks.size(); ++i) {
        const std::size_t at = 54 + 4 * i;
        if (at + 4 > out.size()) out.resize(at + 4, '\0');
        PutU32(out, at, spec.masks[i]);
    }
    for (const Colour &c : spec.palette) {
        out.push_back(static_cast<char>(c.blue));
        out.push_back(static_cast<char>(c.green));
        out.push_back(static_cast<char>(c.red));
        out.push_back('\0');
    }
    const std::size_t offset =
        spec.pixel_offset < 0 ? out.size() : static_cast<std::size_t>(spec.pixel_offset);
    if (out.size() < offset) out.resize(offset, '\0');
    PutU32(out, 10, static_cast<std::uint32_t>(offset));
    out.resize(offset);
    out.append(spec.pixels.begin(), spec.pixels.end());
    PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace testing_support
