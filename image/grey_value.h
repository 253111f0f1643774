// The one grey value of the low-depth conversions.
#pragma once

#include <cstdint>

// (73 R + 146 G + 37 B) >> 8: the weights add up to 256, so white stays 255 and
// black 0, in integer arithmetic only.
constexpr std::uint8_t GreyValue(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((73 * red + 146 * green + 37 * blue) >> 8);
}
