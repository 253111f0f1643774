// The 6 x 6 x 6 colour cube of the 8-bit ordered dither and its tables.
#pragma once

#include <array>
#include <cstdint>

// Levels of the cube per channel: 0, 51, 102, 153, 204, 255.
constexpr int kCubeStep = 51;
// Entries 0 ... 215 of the palette; entry 36 b + 6 g + r is (51 b, 51 g, 51 r).
constexpr int kCubeEntries = 216;

// Entry v: v / 51, the cube level at or below v.
inline constexpr std::array<std::uint8_t, 256> kCubeLevel = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v / kCubeStep);
    return table;
}();

// Entry v: v mod 51, how far v lies above its level.
inline constexpr std::array<std::uint8_t, 256> kCubeRemainder = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v % kCubeStep);
    return table;
}();

// Thresholds 0 ... 50: the 8 x 8 Bayer index matrix scaled by 51 / 64 (rounded
// down). Row y mod 8 of the stored rows, column x mod 8.
inline constexpr std::uint8_t kBayer51[8][8] = {
    {0, 25, 6, 31, 1, 27, 7, 33},      // y mod 8 = 0
    {38, 12, 44, 19, 39, 14, 46, 20},  // y mod 8 = 1
    {9, 35, 3, 28, 11, 36, 4, 30},     // y mod 8 = 2
    {47, 22, 41, 15, 49, 23, 43, 17},  // y mod 8 = 3
    {2, 27, 8, 34, 0, 26, 7, 32},      // y mod 8 = 4
    {40, 15, 47, 21, 39, 13, 45, 19},  // y mod 8 = 5
    {11, 37, 5, 31, 10, 35, 3, 29},    // y mod 8 = 6
    {50, 24, 43, 18, 48, 23, 42, 16},  // y mod 8 = 7
};
