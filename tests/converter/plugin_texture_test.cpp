/*
 * Checks DecodePluginTga, which turns a TGA byte buffer into an RgbImage or fills a problem
 * string. PluginTga builds files the way the plug-in writes them from two fixed rows, so the same
 * 3 x 2 picture can be stored either bottom row first or top row first. The first test requires
 * both storage orders to decode to identical pixels, top row first. The second feeds damaged or
 * unsupported variants and requires a false return and a problem text containing a given phrase.
 */
#include "converter/plugin_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ovx_converter::DecodePluginTga;
using ovx_converter::RgbImage;

// A 3 x 2 picture whose pixels all differ, red distinct from blue:
// top row red, green, blue; bottom row white, black, grey.
const std::uint8_t kTopRow[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
const std::uint8_t kBottomRow[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};

// The file the plug-in writes: 18-byte header, rows as stored, each pixel's
// bytes red, green, blue.
std::vector<std::uint8_t> PluginTga(std::uint8_t descriptor, std::uint8_t depth = 24, std::uint8_t type = 2) {
    std::vector<std::uint8_t> file = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, depth, descriptor};
    // Bit 0x20 of the descriptor marks a file stored top row first; without it the bottom row is
    // written first, so the stored bytes always describe the same picture.
    const bool top_first = (descriptor & 0x20) != 0;
    const std::uint8_t *first = top_first ? kTopRow : kBottomRow;
    const std::uint8_t *second = top_first ? kBottomRow : kTopRow;
    file.insert(file.end(), first, first + 9);
    file.insert(file.end(), second, second + 9);
    return file;
}

TEST(TgaReaderTest, RowsComeOutTopFirstInTheFilesOwnByteOrder) {
    // Descriptors 0 and 0x20 store the rows in opposite order, yet both must decode to the same
    // pixels, starting with red.
    for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}}) {
        const std::vector<std::uint8_t> file = PluginTga(descriptor);
        RgbImage image;
        std::string problem;
        ASSERT_TRUE(DecodePluginTga(file.data(), file.size(), &image, &problem)) << problem;
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        // The expected pixels are the top row followed by the bottom row, three bytes per pixel in
        // the order given, 18 bytes in all.
        const std::vector<std::uint8_t> expected = [] {
            std::vector<std::uint8_t> rows(kTopRow, kTopRow + 9);
            rows.insert(rows.end(), kBottomRow, kBottomRow + 9);
            return rows;
        }();
        EXPECT_EQ(image.pixels, expected) << "descriptor " << int{descriptor};
    }
}

struct BadTga {
    const char *what;
    std::vector<std::uint8_t> bytes;
    const char *problem;
};

TEST(TgaReaderTest, RefusesWhatThePluginNeverWrites) {
    std::vector<std::uint8_t> truncated = PluginTga(0);
    // One pixel byte short of what the header announces.
    truncated.pop_back();
    std::vector<std::uint8_t> huge = PluginTga(0);
    // Fills the width and height fields with 0xFF, so the rows the header announces far exceed the
    // 18 pixel bytes present.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    std::vector<std::uint8_t> no_pixels = PluginTga(0);
    // A zero width leaves an image with no pixels at all.
    no_pixels[12] = no_pixels[13] = 0;
    const BadTga cases[] = {
        {"short header", {0, 0, 2, 0}, "shorter than a TGA header"},
        {"truncated rows", truncated, "shorter than its header announces"},
        {"dimensions beyond the file", huge, "shorter than its header announces"},
        {"32 bits", PluginTga(8, 32), "32 bits per pixel"},
        {"run-length", PluginTga(0, 24, 10), "image type 10"},
        {"colour-mapped", PluginTga(0, 24, 1), "image type 1"},
        {"right to left", PluginTga(0x10), "right to left"},
        {"no pixels", no_pixels, "without pixels"},
    };
    // Each case must fail, and the problem text only has to contain the listed phrase, so the
    // message may carry more around it.
    for (const BadTga &c : cases) {
        RgbImage image;
        std::string problem;
        EXPECT_FALSE(DecodePluginTga(c.bytes.data(), c.bytes.size(), &image, &problem)) << c.what;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
}

}  // namespace
