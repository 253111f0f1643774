// The mode word of DibImage::ConvertDepth: bits 0-15 choose the method, bits
// 16-23 the colour count of a median-cut palette (0 = the target's default),
// bits 24-31 are not used.
#pragma once

#include <cstdint>

enum class DepthMethod : std::uint32_t {
    Default = 0,    // grey at 1, 4 and 8 bits; truncation at 16 bits
    Dither = 1,     // ordered dither onto the colour cube at 8 bits; carried low bits at 16 bits
    MedianCut = 2,  // a median-cut palette at 4 and 8 bits
};

// The method that `mode` asks for; any method value other than 1 and 2 is Default.
constexpr DepthMethod MethodOf(std::uint32_t mode) {
    switch (mode & 0xFFFFu) {
        case 1:
            return DepthMethod::Dither;
        case 2:
            return DepthMethod::MedianCut;
        default:
            return DepthMethod::Default;
    }
}

// The colour count of `mode`, 0 to 255; 0 asks for the target's default.
constexpr std::uint32_t ColourCountOf(std::uint32_t mode) {
    return (mode >> 16) & 0xFFu;
}

// The mode word for `method` and `colours` (0 to 255; 0 = the target's default).
constexpr std::uint32_t MakeDepthMode(DepthMethod method, std::uint32_t colours) {
    return static_cast<std::uint32_t>(method) | ((colours & 0xFFu) << 16);
}
