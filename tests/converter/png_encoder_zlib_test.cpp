// The zlib encoder that the Windows build uses in place of libpng must write
// the same file as libpng for every image the converter may meet.
#include "converter/png_encoder_zlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "converter/png_encoder.h"

namespace ovx_converter {
namespace {

enum class Pattern { kNoise, kGradient, kChecker, kFlat };

struct ImageCase {
    std::uint32_t width, height;
    Pattern pattern;
};

// Builds a deterministic image: the seed depends only on the size, so both encoders get the same
// bytes on every run. Each byte is one channel of one pixel, and x and y are recovered from the
// byte index.
RgbImage MakeImage(const ImageCase &c) {
    RgbImage image;
    image.width = c.width;
    image.height = c.height;
    // Widening to std::size_t before multiplying keeps width * height * 3 from wrapping in 32
    // bits.
    image.pixels.resize(std::size_t{c.width} * c.height * 3);
    std::uint32_t seed = c.width * 7919u + c.height;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The seed advances once per byte even for patterns that ignore it.
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t x = static_cast<std::uint32_t>(i / 3 % c.width);
        const std::uint32_t y = static_cast<std::uint32_t>(i / 3 / c.width);
        const std::uint32_t channel = static_cast<std::uint32_t>(i % 3);
        std::uint32_t value = 0;
        switch (c.pattern) {
            case Pattern::kNoise:
                value = seed >> 16;
                break;
            case Pattern::kGradient:
                // Values wrap to 0..255 at the cast; the green byte at x = 2, y = 1, for example,
                // is 6 + 5 + 40 = 51.
                value = x * 3 + y * 5 + channel * 40;
                break;
            case Pattern::kChecker:
                // Squares of 8 x 8 pixels alternating between 30 and 200, plus the channel number.
                value = ((x / 8 + y / 8) % 2 ? 200 : 30) + channel;
                break;
            case Pattern::kFlat:
                value = channel == 0 ? 255 : 7;
                break;
        }
        image.pixels[i] = static_cast<std::uint8_t>(value);
    }
    return image;
}

class PngEncoderZlibTest : public testing::TestWithParam<ImageCase> {};

// EncodePng is the reference: the zlib encoder's output must match it byte for byte.
TEST_P(PngEncoderZlibTest, WritesTheBytesLibpngWrites) {
    const RgbImage image = MakeImage(GetParam());
    std::vector<std::uint8_t> expected, actual;
    ASSERT_TRUE(EncodePng(image, &expected));
    ASSERT_TRUE(EncodePngWithZlib(image, &actual));
    EXPECT_EQ(actual, expected);
}

// Single rows and columns narrow the filters tried; images of up to 16 KiB of
// data shrink the zlib window; 256 x 256 is what every texture is; the largest
// spans many IDAT chunks.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PngEncoderZlibTest,
    testing::Values(ImageCase{1, 1, Pattern::kFlat}, ImageCase{1, 5, Pattern::kNoise},
                    ImageCase{5, 1, Pattern::kGradient}, ImageCase{5, 3, Pattern::kNoise},
                    ImageCase{7, 11, Pattern::kChecker}, ImageCase{33, 17, Pattern::kGradient},
                    ImageCase{70, 77, Pattern::kNoise}, ImageCase{71, 77, Pattern::kNoise},
                    ImageCase{256, 256, Pattern::kNoise}, ImageCase{256, 256, Pattern::kGradient},
                    ImageCase{256, 256, Pattern::kChecker}, ImageCase{256, 256, Pattern::kFlat},
                    ImageCase{641, 479, Pattern::kGradient}));

TEST(PngEncoderZlib, RefusesWhatLibpngRefuses) {
    std::vector<std::uint8_t> png;
    RgbImage empty;
    // A default RgbImage has no size and no pixels.
    EXPECT_FALSE(EncodePngWithZlib(empty, &png));
    RgbImage short_pixels = MakeImage({4, 4, Pattern::kFlat});
    // One byte fewer than width * height * 3.
    short_pixels.pixels.pop_back();
    EXPECT_FALSE(EncodePngWithZlib(short_pixels, &png));
    RgbImage too_wide;
    // Both encoders must refuse this width, so the reference is checked as well as the zlib one.
    too_wide.width = 1000001;
    too_wide.height = 1;
    too_wide.pixels.resize(std::size_t{too_wide.width} * 3);
    EXPECT_FALSE(EncodePng(too_wide, &png));
    EXPECT_FALSE(EncodePngWithZlib(too_wide, &png));
}

}  // namespace
}  // namespace ovx_converter
