// One table of BMP files, one of each kind the image library reads: every depth
// in both row orders, run-length 8 and 4 bits, bit fields in a short and a long
// header, a long header with a palette, a gap before the pixels. Small, odd
// widths (rows carry padding), rows that differ, red that differs from blue.
// Every reader of BMP files is checked against all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"

namespace testing_support {

struct BmpVariant {
    std::string name;  // also a test name: letters and digits only
    std::string bytes;
};

// Three pixels wide, two rows, every byte of the rows distinct, with a palette
// of `entries` colours where the depth has one.
inline BmpFields OddRows(std::uint16_t bits, bool top_down, std::size_t entries) {
    BmpFields spec;
    spec.width = 3;
    spec.height = top_down ? -2 : 2;
    spec.bits = bits;
    const std::uint32_t stride = (bits * 3u + 31) / 32 * 4;
    for (std::uint32_t r = 0; r < 2; ++r)
        for (std::uint32_t i = 0; i < stride; ++i)
            spec.pixels.push_back(static_cast<std::uint8_t>(17 * r + 3 * i + 1));
    if (bits <= 8) {
        spec.clr_used = static_cast<std::uint32_t>(entries);
        for (std::size_t i = 0; i < (entries == 0 ? std::size_t{1} << bits : entries); ++i)
            spec.palette.push_back({static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(100 + i),
                                    static_cast<std::uint8_t>(200 - i)});
    }
    return spec;
}

inline std::vector<BmpVariant> BmpVariants() {
    std::vector<BmpVariant> variants;
    for (const std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        for (const bool top_down : {false, true}) {
            // 1 bit: the full palette (clr_used 0); 4 and 8 bits: a short one.
            const std::size_t entries = bits == 1 ? 0 : bits == 4 ? 5 : 7;
            variants.push_back({"Depth" + std::to_string(bits) + (top_down ? "TopDown" : "BottomUp"),
                                BuildBmp(OddRows(bits, top_down, entries))});
        }
    }
    // Run-length 8 bits, 6 x 3: runs, an absolute run, a delta, line ends, the end code.
    BmpFields rle8;
    rle8.width = 6;
    rle8.height = 3;
    rle8.bits = 8;
    rle8.compression = 1;
    rle8.clr_used = 12;
    for (std::uint8_t i = 0; i < 12; ++i)
        rle8.palette.push_back({i, static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(255 - i)});
    rle8.pixels = {3, 7, 0, 3, 2, 9, 5, 0, 0, 0, 2, 4, 0, 2, 2, 1, 1, 8, 0, 1};
    variants.push_back({"RunLength8", BuildBmp(rle8)});
    // Run-length 4 bits, 6 x 2: alternating nibbles, an absolute run cut at the edge.
    BmpFields rle4;
    rle4.width = 6;
    rle4.height = 2;
    rle4.bits = 4;
    rle4.compression = 2;
    for (std::uint8_t i = 0; i < 16; ++i)
        rle4.palette.push_back({i, static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(250 - i)});
    rle4.pixels = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 1, 0x60, 0, 1};
    variants.push_back({"RunLength4", BuildBmp(rle4)});
    // Bit fields naming the stored layouts, after a 40-byte header and inside a 124-byte one.
    BmpFields fields16 = OddRows(16, false, 0);
    fields16.compression = 3;
    fields16.masks = {0x7C00, 0x03E0, 0x001F};
    variants.push_back({"BitFields16", BuildBmp(fields16)});
    BmpFields fields32 = OddRows(32, true, 0);
    fields32.info_size = 124;
    fields32.compression = 3;
    fields32.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    variants.push_back({"BitFields32LongHeader", BuildBmp(fields32)});
    BmpFields long_header = OddRows(8, false, 7);
    long_header.info_size = 108;
    variants.push_back({"LongHeaderPalette", BuildBmp(long_header)});
    BmpFields gap = OddRows(24, false, 0);
    gap.pixel_offset = 200;
    variants.push_back({"GapBeforePixels", BuildBmp(gap)});
    return variants;
}

}  // namespace testing_support
