// The stb_image decoder that the Windows host uses in place of libpng must give
// the same pixels as the libpng reader for the PNG kinds textures come in.
#include "host/stb_image_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "host/jpeg_reader.h"
#include "host/png_reader.h"
#include "image/bitmap_header.h"
#include "image/image_blocks.h"
#include "platform/local_memory.h"

namespace standin {
namespace {

// Fifteen pixels in all, so every pixel can have its own palette entry in the paletted case.
constexpr std::uint32_t kWidth = 5, kHeight = 3;

using Blocks = HandedOverBlocks;

// Every pixel as blue, green, red, alpha (255 where the depth has none), top row first.
std::vector<std::array<std::uint8_t, 4>> Colours(const Blocks &blocks) {
    const BitmapInfoHeader &info = blocks.info();
    // The palette, when there is one, starts right after the info header, biSize bytes from the
    // header's start.
    const auto *palette =
        reinterpret_cast<const RgbQuad *>(static_cast<const std::uint8_t *>(blocks.header) + info.biSize);
    const std::uint32_t width = static_cast<std::uint32_t>(info.biWidth);
    // A negative height marks rows stored top first; the row count is its magnitude either way.
    const std::uint32_t rows = static_cast<std::uint32_t>(info.biHeight < 0 ? -info.biHeight : info.biHeight);
    // Rows are padded to whole four-byte words: 24-bit at width 5 needs 15 bytes, rounded to (120
    // + 31) / 32 * 4 = 16.
    const std::uint32_t stride = (info.biBitCount * width + 31) / 32 * 4;
    std::vector<std::array<std::uint8_t, 4>> colours;
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Bottom-first images are read from their last stored row, so both orders come out top row
        // first.
        const std::uint32_t stored = info.biHeight < 0 ? y : rows - 1 - y;
        const std::uint8_t *row = static_cast<const std::uint8_t *>(blocks.pixels) + stored * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Eight-bit images are read as palette indices, so grey comes out through its palette
            // too.
            if (info.biBitCount == 8) {
                const RgbQuad &entry = palette[row[x]];
                colours.push_back({entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 255});
            } else {
                // Deeper pixels are read as blue, green, red bytes, with a fourth alpha byte only
                // at 32 bits.
                const std::uint8_t *pixel = row + x * (info.biBitCount / 8);
                colours.push_back(
                    {pixel[0], pixel[1], pixel[2], info.biBitCount == 32 ? pixel[3] : std::uint8_t{255}});
            }
        }
    }
    return colours;
}

struct PngCase {
    // Also the test's name suffix, through the lambda given to INSTANTIATE_TEST_SUITE_P.
    const char *name;
    png_uint_32 format;
    int bits;  // what both readers hand over: 8, 24 or 32
};

// A 5 x 3 picture whose red differs from blue in every pixel, written by libpng.
std::vector<std::uint8_t> MakePng(png_uint_32 format) {
    png_image image;
    // The simplified libpng writer expects a zeroed png_image before version and size are set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = format;
    // One channel for grey and for the paletted format (an index per pixel), three for RGB and
    // four for RGBA.
    const std::uint32_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    std::vector<std::uint8_t> pixels(kWidth * kHeight * channels);
    std::vector<std::uint8_t> colormap(256 * 3);
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        if ((format & PNG_FORMAT_FLAG_COLORMAP) != 0) {
            // Pixel i uses entry i, whose bytes are 200 + i, 17i and 9i; for i = 14 that is 214,
            // 238, 126, so the first and third never match.
            pixels[i] = static_cast<std::uint8_t>(i);
            colormap[3 * i] = static_cast<std::uint8_t>(200 + i);
            colormap[3 * i + 1] = static_cast<std::uint8_t>(17 * i);
            colormap[3 * i + 2] = static_cast<std::uint8_t>(9 * i);
            continue;
        }
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Pixel 2 of an RGB picture is 32, 122, 212; alpha adds 7 and wraps in the cast, so
            // pixel 0's alpha is 277 - 256 = 21.
            pixels[i * channels + c] = static_cast<std::uint8_t>(i * 16 + c * 90 + (c == 3 ? 7 : 0));
        }
    }
    // Only the fifteen entries the pixels use are written into the palette.
    if ((format & PNG_FORMAT_FLAG_COLORMAP) != 0) image.colormap_entries = kWidth * kHeight;
    png_alloc_size_t size = 0;
    const void *map = (format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? colormap.data() : nullptr;
    // The first call, with no buffer, only reports the size needed; the second writes into a
    // buffer of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map));
    std::vector<std::uint8_t> png(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, map));
    // The second call stores the size it actually wrote, which the vector is trimmed to.
    png.resize(size);
    return png;
}

class StbImageReaderTest : public testing::TestWithParam<PngCase> {};

// The libpng reader is the reference; stb must match its colours, whatever row order and depth
// each hands over.
TEST_P(StbImageReaderTest, GivesTheColoursLibpngGives) {
    const std::vector<std::uint8_t> png = MakePng(GetParam().format);
    Blocks expected, actual;
    std::string problem;
    ASSERT_TRUE(ReadPngImage(png.data(), png.size(), {}, &expected.header, &expected.pixels, &problem));
    ASSERT_TRUE(ReadImageWithStb(png.data(), png.size(), true, {}, &actual.header, &actual.pixels, &problem));
    EXPECT_EQ(actual.info().biWidth, static_cast<std::int32_t>(kWidth));
    // A negative height: stb hands rows over top first.
    EXPECT_EQ(actual.info().biHeight, -static_cast<std::int32_t>(kHeight));
    EXPECT_EQ(actual.info().biBitCount, GetParam().bits);
    // Comparing through Colours hides row order and palette against direct pixels, leaving only
    // the colours themselves.
    EXPECT_EQ(Colours(actual), Colours(expected));
}

// A paletted PNG comes from stb as 24-bit colour, while grey stays at 8 bits.
INSTANTIATE_TEST_SUITE_P(Formats, StbImageReaderTest,
                         testing::Values(PngCase{"colour", PNG_FORMAT_RGB, 24},
                                         PngCase{"grey", PNG_FORMAT_GRAY, 8},
                                         PngCase{"colour_alpha", PNG_FORMAT_RGBA, 32},
                                         PngCase{"paletted", PNG_FORMAT_RGB_COLORMAP, 24}),
                         [](const testing::TestParamInfo<PngCase> &param_info) {
                             return param_info.param.name;
                         });

// The error manager comes first so libjpeg's err pointer can be cast back to the whole struct to
// reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr encoder) {
    // Jumps back into MakeJpeg instead of letting libjpeg's default error handling exit.
    std::longjmp(reinterpret_cast<JpegErrors *>(encoder->err)->jump, 1);
}

// A 16 x 8 picture, red growing to the right and blue downwards, written by libjpeg.
std::vector<std::uint8_t> MakeJpeg(bool grey) {
    constexpr int kJpegWidth = 16, kJpegHeight = 8;
    jpeg_compress_struct encoder{};
    JpegErrors errors{};
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns nonzero only when OnJpegError jumps back; the empty vector returned then is
    // what the test asserts against.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&encoder);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&encoder);
    // jpeg_mem_dest allocates the output buffer and sets size, which is why the buffer is released
    // with free.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = kJpegWidth;
    encoder.image_height = kJpegHeight;
    encoder.input_components = grey ? 1 : 3;
    encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    // High quality keeps the decoded colours close enough for kJpegTolerance.
    jpeg_set_quality(&encoder, 95, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> row(kJpegWidth * (grey ? 1 : 3));
    for (int y = 0; y < kJpegHeight; ++y) {
        for (int x = 0; x < kJpegWidth; ++x) {
            if (grey) {
                // Grey tops out at 15 * 15 + 7 * 2 = 239, within a byte.
                row[x] = static_cast<JSAMPLE>(x * 15 + y * 2);
            } else {
                // Red runs 40 to 235 across, blue 30 to 205 down, with green fixed, so a swap or
                // flip shows up as a large difference.
                row[x * 3] = static_cast<JSAMPLE>(40 + x * 13);
                row[x * 3 + 1] = 90;
                row[x * 3 + 2] = static_cast<JSAMPLE>(30 + y * 25);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // Copied out before the buffer is freed.
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// Two JPEG decoders may round differently; a swapped channel or a flipped
// picture would differ by far more than this.
constexpr int kJpegTolerance = 4;

class StbJpegTest : public testing::TestWithParam<bool> {};

TEST_P(StbJpegTest, StaysWithinRoundingOfLibjpeg) {
    const bool grey = GetParam();
    const std::vector<std::uint8_t> jpeg = MakeJpeg(grey);
    ASSERT_FALSE(jpeg.empty());
    Blocks expected, actual;
    std::string problem;
    ASSERT_TRUE(ReadJpegImage(jpeg.data(), jpeg.size(), {}, &expected.header, &expected.pixels, &problem));
    ASSERT_TRUE(
        ReadImageWithStb(jpeg.data(), jpeg.size(), false, {}, &actual.header, &actual.pixels, &problem));
    EXPECT_EQ(actual.info().biWidth, expected.info().biWidth);
    EXPECT_EQ(actual.info().biHeight, expected.info().biHeight);
    EXPECT_EQ(actual.info().biBitCount, grey ? 8 : 24);
    // Depth must match the libjpeg reader, not just the expected 8 or 24.
    EXPECT_EQ(actual.info().biBitCount, expected.info().biBitCount);
    const auto expected_colours = Colours(expected);
    const auto actual_colours = Colours(actual);
    ASSERT_EQ(actual_colours.size(), expected_colours.size());
    int largest = 0;
    // The largest difference over every pixel and all four channels; alpha is 255 on both sides.
    for (std::size_t i = 0; i < actual_colours.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(actual_colours[i][c] - expected_colours[i][c]));
    }
    EXPECT_LE(largest, kJpegTolerance);
}

// Runs the test once for colour and once for grey.
INSTANTIATE_TEST_SUITE_P(ColourAndGrey, StbJpegTest, testing::Bool());

TEST(StbImageReader, DropsAlphaWhenAskedTo) {
    const std::vector<std::uint8_t> png = MakePng(PNG_FORMAT_RGBA);
    Blocks with_alpha, without;
    std::string problem;
    ASSERT_TRUE(
        ReadImageWithStb(png.data(), png.size(), true, {}, &with_alpha.header, &with_alpha.pixels, &problem));
    ASSERT_TRUE(
        ReadImageWithStb(png.data(), png.size(), false, {}, &without.header, &without.pixels, &problem));
    // Without alpha the same RGBA file comes out at 24 bits.
    EXPECT_EQ(without.info().biBitCount, 24);
    std::vector<std::array<std::uint8_t, 4>> opaque = Colours(with_alpha);
    // Colours reports 255 for a depth without alpha, so forcing it here leaves only red, green and
    // blue to compare.
    for (auto &colour : opaque) colour[3] = 255;
    EXPECT_EQ(Colours(without), opaque);
}

TEST(StbImageReader, RefusesDamagedFilesAndHandsOverNothing) {
    const std::vector<std::uint8_t> png = MakePng(PNG_FORMAT_RGB);
    // Half a file: a valid start that breaks off partway.
    const std::vector<std::uint8_t> truncated(png.begin(),
                                              png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::uint8_t not_an_image[] = {'h', 'e', 'l', 'l', 'o'};
    Blocks blocks;
    std::string problem;
    EXPECT_FALSE(ReadImageWithStb(truncated.data(), truncated.size(), true, {}, &blocks.header,
                                  &blocks.pixels, &problem));
    EXPECT_FALSE(ReadImageWithStb(not_an_image, sizeof not_an_image, true, {}, &blocks.header, &blocks.pixels,
                                  &problem));
    // A valid pointer but a size of zero.
    EXPECT_FALSE(ReadImageWithStb(png.data(), 0, true, {}, &blocks.header, &blocks.pixels, &problem));
    // After all three refusals neither output has been set.
    EXPECT_EQ(blocks.header, nullptr);
    EXPECT_EQ(blocks.pixels, nullptr);
}

}  // namespace
}  // namespace standin
