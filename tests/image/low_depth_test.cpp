// Conversions to 1, 4, 8, 16 and 32 bits, and the unpack buffers they start from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/colour_cube.h"
#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/grey_value.h"
#include "tests/image/pixel_fixtures.h"

namespace {

using pixel_fixtures::Bgr;
using pixel_fixtures::MakeFilled24;
using pixel_fixtures::MakeImage24;
using pixel_fixtures::PaletteAt;
using pixel_fixtures::Row;
using pixel_fixtures::SameColour;

// Reads the pixel at column x of the row that Row returns as a 16-bit word, two bytes per pixel,
// low byte first.
std::uint16_t WordAt(const DibImage &image, std::uint32_t y, int x) {
    const std::uint8_t *p = Row(image, y) + 2 * x;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A 16-bit image whose stored words are `words`, row by row.
std::unique_ptr<DibImage> MakeImage16(std::int32_t width, std::int32_t height,
                                      const std::vector<std::uint16_t> &words) {
    // A failed Create gives nullptr, which every caller checks with ASSERT_TRUE before use.
    auto image = std::make_unique<DibImage>();
    if (!image->Create(width, height, 16)) return nullptr;
    // A negative height still stores that many rows, so -2 gives 2 rows; the words are filled in
    // stored-row order whatever the sign.
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each word is written low byte first, matching WordAt, and only 2 * width bytes of
            // each row are touched, so row padding keeps what Create left there.
            std::uint8_t *p = image->pixels + y * image->RowStride() + 2 * x;
            p[0] = static_cast<std::uint8_t>(words[y * width + x]);
            p[1] = static_cast<std::uint8_t>(words[y * width + x] >> 8);
        }
    }
    return image;
}

// Red alone gives 72 because 73 * 255 = 18615 and 18615 >> 8 = 72; white comes back as 255 only
// when the three weights total 256.
TEST(GreyValue, WeightsAddUpTo256) {
    EXPECT_EQ(GreyValue(255, 255, 255), 255);
    EXPECT_EQ(GreyValue(0, 0, 0), 0);
    EXPECT_EQ(GreyValue(255, 0, 0), 72);  // 73 x 255 >> 8
    EXPECT_EQ(GreyValue(0, 0, 255), 36);  // blue weighs least
}

// The method is read from the low 16 bits as a whole, so values such as 3 or 0x0101 fall back to
// Default, while the colour count, 40 here, sits above them.
TEST(DepthMode, MethodAndColourCountFromTheWord) {
    EXPECT_EQ(MethodOf(0), DepthMethod::Default);
    EXPECT_EQ(MethodOf(1), DepthMethod::Dither);
    EXPECT_EQ(MethodOf(2 | (40u << 16)), DepthMethod::MedianCut);
    EXPECT_EQ(MethodOf(3), DepthMethod::Default);
    EXPECT_EQ(MethodOf(0x0101), DepthMethod::Default);  // the method is the whole low half
    // Setting the top byte to all ones leaves the count at 200, so those bits do not leak into
    // ColourCountOf.
    EXPECT_EQ(ColourCountOf(MakeDepthMode(DepthMethod::MedianCut, 200) | 0xFF000000u), 200u);
}

// ---- 1 bit -------------------------------------------------------------------

struct OneBitCase {
    // Also the suffix of the generated test name.
    const char *name;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t grey;
    std::vector<std::uint8_t> first_bytes;  // first byte of each stored row
};

class ConvertTo1 : public testing::TestWithParam<OneBitCase> {};

// Rows are checked in stored order; 0xA0 for four grey-128 pixels is white, black, white, black
// packed from the top bit down, with the low nibble past the width left clear.
TEST_P(ConvertTo1, StuckiRowsMatch) {
    const OneBitCase &c = GetParam();
    auto image = MakeFilled24(c.width, c.height, {c.grey, c.grey, c.grey});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(1, 0));
    EXPECT_EQ(image->header->biBitCount, 1);
    EXPECT_EQ(image->header->biHeight, c.height);
    // Index 0 is black and index 1 white, so a set bit means a white pixel.
    EXPECT_TRUE(SameColour(PaletteAt(*image, 0), {0, 0, 0}));
    EXPECT_TRUE(SameColour(PaletteAt(*image, 1), {255, 255, 255}));
    for (std::size_t y = 0; y < c.first_bytes.size(); ++y) {
        EXPECT_EQ(Row(*image, static_cast<std::uint32_t>(y))[0], c.first_bytes[y]) << "row " << y;
        // Padding stays clear.
        for (std::uint32_t b = 1; b < image->RowStride(); ++b) EXPECT_EQ(Row(*image, y)[b], 0) << "row " << y;
    }
}

// Grey128Block and its top-down twin expect identical stored rows, so the diffusion runs in
// stored-row order; White at width 5 gives 0xF8, five set bits then three clear ones.
INSTANTIATE_TEST_SUITE_P(
    LowDepth, ConvertTo1,
    testing::Values(OneBitCase{"Grey100", 4, 1, 100, {0x20}}, OneBitCase{"Grey128", 4, 1, 128, {0xA0}},
                    OneBitCase{"Grey128Block", 8, 4, 128, {0xAA, 0x55, 0x95, 0xAA}},
                    OneBitCase{"Grey128BlockTopDown", 8, -4, 128, {0xAA, 0x55, 0x95, 0xAA}},
                    OneBitCase{"White", 5, 3, 255, {0xF8, 0xF8, 0xF8}},
                    OneBitCase{"Black", 5, 3, 0, {0x00, 0x00, 0x00}}),
    [](const testing::TestParamInfo<OneBitCase> &param_info) { return param_info.param.name; });

TEST(ConvertTo1Diffusion, ErrorReachesTheRowsBelow) {
    // A single grey-100 column: the first pixel stays black and hands 8/42 of its
    // error down, so further down the column a white pixel must appear.
    auto image = MakeFilled24(1, 5, {100, 100, 100});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(1, 0));
    int white = 0;
    // The single pixel of each row sits in the top bit of its byte, so shifting right by 7 counts
    // it as 1 when white.
    for (std::uint32_t y = 0; y < 5; ++y) white += Row(*image, y)[0] >> 7;
    EXPECT_EQ(Row(*image, 0)[0], 0x00);
    EXPECT_GE(white, 1);
}

// ---- 4 and 8 bits, grey --------------------------------------------------------

TEST(ConvertTo4, GreyIndexIsTheTopFourBitsAndOddWidthEndsInZero) {
    // Grey 200 maps to index 200 >> 4 = 12 and palette entry i is i * 17 (12 gives 204, 15 gives
    // 255); two pixels share a byte high nibble first, so three pixels give 0xCC then 0xC0.
    auto image = MakeFilled24(3, 2, {200, 200, 200});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(4, 0));
    EXPECT_EQ(image->header->biBitCount, 4);
    EXPECT_TRUE(SameColour(PaletteAt(*image, 12), {204, 204, 204}));
    EXPECT_TRUE(SameColour(PaletteAt(*image, 15), {255, 255, 255}));
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(Row(*image, y)[0], 0xCC);
        EXPECT_EQ(Row(*image, y)[1], 0xC0);
    }
}

// RgbQuad is filled blue, green, red, so entry 1 is pure red and entry 2 pure blue; they become
// greys 72 and 36 as GreyValue gives, and the new palette is a grey ramp where entry 72 is (72,
// 72, 72).
TEST(ConvertTo8, PalettedColourSourceBecomesGrey) {
    DibImage image;
    ASSERT_TRUE(image.Create(3, 1, 8));
    RgbQuad *palette = const_cast<RgbQuad *>(image.Palette());
    palette[1] = RgbQuad{0, 0, 255, 0};
    palette[2] = RgbQuad{255, 0, 0, 0};
    image.pixels[0] = 1;
    image.pixels[1] = 2;
    // Index 255 is expected to stay 255, so the palette Create gives reads as grey 255 at that
    // entry.
    image.pixels[2] = 255;
    ASSERT_TRUE(image.ConvertDepth(8, 0));
    EXPECT_EQ(image.pixels[0], 72);
    EXPECT_EQ(image.pixels[1], 36);
    EXPECT_EQ(image.pixels[2], 255);
    EXPECT_TRUE(SameColour(PaletteAt(image, 72), {72, 72, 72}));
}

// With biClrUsed cut to 4, index 3 is still read (white, grey 255) but index 200 lies past the
// used entries and reads as black, 0.
TEST(ConvertTo8, IndexPastAShortPaletteReadsAsBlack) {
    DibImage image;
    ASSERT_TRUE(image.Create(2, 1, 8));
    image.header->biClrUsed = 4;
    const_cast<RgbQuad *>(image.Palette())[3] = RgbQuad{255, 255, 255, 0};
    image.pixels[0] = 3;
    image.pixels[1] = 200;
    ASSERT_TRUE(image.ConvertDepth(8, 0));
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[1], 0);
}

// Five pixels at 4 bits fill three bytes, the last with a padding nibble, and the Dither method
// must give these byte for byte like the default.
TEST(ConvertTo4, DitherMethodActsAsDefault) {
    auto dithered = MakeFilled24(5, 1, {90, 150, 30});
    auto plain = MakeFilled24(5, 1, {90, 150, 30});
    ASSERT_TRUE(dithered && plain);
    ASSERT_TRUE(dithered->ConvertDepth(4, MakeDepthMode(DepthMethod::Dither, 0)));
    ASSERT_TRUE(plain->ConvertDepth(4, 0));
    EXPECT_EQ(std::memcmp(dithered->pixels, plain->pixels, 3), 0);
}

// ---- 8 bits, ordered dither ----------------------------------------------------

TEST(OrderedDither, Bayer51IsTheScaledBayerMatrix) {
    // The 8 x 8 Bayer index matrix, built by its recursion from the 2 x 2 one.
    int bayer[8][8] = {{0, 2}, {3, 1}};
    // Each pass scales the n by n block by 4 and fills the other three quadrants with +2, +3 and
    // +1, doubling n from 2 to 4 to 8; each top-left cell is read before its quadrant copies are
    // written.
    for (int n = 2; n < 8; n *= 2) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const int b = bayer[y][x] * 4;
                bayer[y][x] = b;
                bayer[y][x + n] = b + 2;
                bayer[y + n][x] = b + 3;
                bayer[y + n][x + n] = b + 1;
            }
        }
    }
    for (int y = 0; y < 8; ++y) {
        // kBayer51 holds each index times 51 / 64 rounded down, so thresholds run from 0 to 50 (63
        // * 51 / 64 = 50), below the step of 51 between cube levels.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(kBayer51[y][x], bayer[y][x] * 51 / 64) << y << "," << x;
    }
    // kCubeLevel and kCubeRemainder split a value by the step 51: 255 is level 5 remainder 0, and
    // 52 is level 1 remainder 1.
    EXPECT_EQ(kCubeLevel[255], 5);
    EXPECT_EQ(kCubeRemainder[255], 0);
    EXPECT_EQ(kCubeLevel[52], 1);
    EXPECT_EQ(kCubeRemainder[52], 1);
}

class OrderedDither52 : public testing::TestWithParam<std::int32_t> {};

// Grey 52 is level 1 with remainder 1 in each channel, and a pixel steps up only where the
// threshold is 0, the cells holding Bayer index 0 at (0, 0) and 1 at (4, 4) of each 8 by 8 tile.
// All channels at level 1 give index 36 + 6 + 1 = 43, at level 2 give 72 + 12 + 2 = 86; column and
// row 8 wrap to the tile origin.
TEST_P(OrderedDither52, StepsUpOnlyWhereTheThresholdIsZero) {
    const std::int32_t height = GetParam();
    auto image = MakeFilled24(9, height, {52, 52, 52});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(8, MakeDepthMode(DepthMethod::Dither, 0)));
    EXPECT_EQ(image->header->biHeight, height);
    for (std::uint32_t y = 0; y < 9; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            const bool zero_threshold = (x % 8 == 0 && y % 8 == 0) || (x % 8 == 4 && y % 8 == 4);
            EXPECT_EQ(Row(*image, y)[x], zero_threshold ? 86 : 43) << x << "," << y;
        }
    }
}

// The tile starts at the first stored row whatever the row order.
INSTANTIATE_TEST_SUITE_P(LowDepth, OrderedDither52, testing::Values(9, -9));

// The cube index is 36 * blue level + 6 * green level + red level, as blue 255 alone gives 180 and
// red 255 alone gives 5; level k is 51 * k, so entry 51 holds blue 51, green 102, red 153. Entry
// 215 is white and entry 216, past the cube, holds grey 216.
TEST(OrderedDither, CubeLevelsAndPalette) {
    auto image = MakeImage24(4, 1, {{51, 51, 51}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(8, MakeDepthMode(DepthMethod::Dither, 0)));
    EXPECT_EQ(Row(*image, 0)[0], 43);
    EXPECT_EQ(Row(*image, 0)[1], 180);  // blue 5
    EXPECT_EQ(Row(*image, 0)[2], 30);   // green 5
    EXPECT_EQ(Row(*image, 0)[3], 5);    // red 5
    EXPECT_TRUE(SameColour(PaletteAt(*image, 36 * 1 + 6 * 2 + 3), {51, 102, 153}));
    EXPECT_TRUE(SameColour(PaletteAt(*image, 215), {255, 255, 255}));
    EXPECT_TRUE(SameColour(PaletteAt(*image, 216), {216, 216, 216}));
}

// ---- 16 bits -------------------------------------------------------------------

struct SixteenBitCase {
    const char *name;
    std::int32_t width;
    std::int32_t height;
    Bgr colour;
    std::uint32_t mode;
    std::vector<std::uint16_t> words;  // in storage order, across rows
};

class ConvertTo16 : public testing::TestWithParam<SixteenBitCase> {};

// Word i of the expected list lies in stored row i / width at column i % width.
TEST_P(ConvertTo16, WordsInStorageOrder) {
    const SixteenBitCase &c = GetParam();
    auto image = MakeFilled24(c.width, c.height, c.colour);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(16, c.mode));
    EXPECT_EQ(image->header->biBitCount, 16);
    EXPECT_EQ(image->header->biHeight, c.height);
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        EXPECT_EQ(WordAt(*image, static_cast<std::uint32_t>(i / c.width), static_cast<int>(i % c.width)),
                  c.words[i])
            << "pixel " << i;
    }
}

const std::uint32_t kDither16 = MakeDepthMode(DepthMethod::Dither, 0);

// Blue 4 is 0 at five bits with 4 carried, so the next pixel's 8 gives 1 and nothing left; the
// third pixel's carry makes the next row's first pixel 1. Blue 12 alternates 1 (carry 4) and 2 (16
// >> 3). White stays 31 per field despite any carry, and Truncation packs blue 12 >> 3 = 1, green
// 100 >> 3 = 12 and red 255 >> 3 = 31 into bits 10 to 14.
INSTANTIATE_TEST_SUITE_P(
    LowDepth, ConvertTo16,
    testing::Values(
        // The carry of a row's last pixel reaches the first pixel of the next row.
        SixteenBitCase{"Blue4CarriesAcrossRows", 3, 2, {4, 0, 0}, kDither16, {0, 1, 0, 1, 0, 1}},
        SixteenBitCase{"Blue12", 4, 1, {12, 0, 0}, kDither16, {1, 2, 1, 2}},
        SixteenBitCase{"Blue4TopDown", 3, -2, {4, 0, 0}, kDither16, {0, 1, 0, 1, 0, 1}},
        SixteenBitCase{"WhiteStaysWhite", 3, 1, {255, 255, 255}, kDither16, {0x7FFF, 0x7FFF, 0x7FFF}},
        SixteenBitCase{"Truncation",
                       3,
                       1,
                       {12, 100, 255},
                       0,
                       {0x7C00 | (12 << 5) | 1, 0x7C00 | (12 << 5) | 1, 0x7C00 | (12 << 5) | 1}},
        // Method 2 means nothing at 16 bits: it truncates like the default.
        SixteenBitCase{
            "MedianCutActsAsDefault", 2, 1, {4, 0, 0}, MakeDepthMode(DepthMethod::MedianCut, 8), {0, 0}}),
    [](const testing::TestParamInfo<SixteenBitCase> &param_info) { return param_info.param.name; });

// Fields in bits 0 to 14 pass through unchanged and only bit 15 is dropped: 0xFFFF becomes 0x7FFF
// and 0x8421 becomes 0x0421.
TEST(ConvertTo16, SixteenBitSourceKeepsItsFieldsAndClearsBit15) {
    auto image = MakeImage16(3, 1, {0xFFFF, 0x8421, 0x1234});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(16, 0));
    EXPECT_EQ(WordAt(*image, 0, 0), 0x7FFF);
    EXPECT_EQ(WordAt(*image, 0, 1), 0x0421);
    EXPECT_EQ(WordAt(*image, 0, 2), 0x1234);
}

// ---- UnpackToGrey8 ---------------------------------------------------------------

TEST(UnpackToGrey8, EverySourceDepthGivesTheSameGreys) {
    // Red, white, blue and black in each depth; greys 72, 255, 36, 0 (16 bits: 248 per channel).
    DibImage one;
    ASSERT_TRUE(one.Create(4, 1, 1));
    // Entry 1 becomes red; entry 0 is expected to read as black.
    const_cast<RgbQuad *>(one.Palette())[1] = RgbQuad{0, 0, 255, 0};
    one.pixels[0] = 0xA0;  // 1, 0, 1, 0: red, black, red, black
    DibImage four;
    ASSERT_TRUE(four.Create(3, 1, 4));
    RgbQuad *palette = const_cast<RgbQuad *>(four.Palette());
    // Index 0 is red, 1 white and 2 blue; byte 0x01 holds index 0 then 1, and 0x20 holds index 2
    // in its high nibble.
    palette[0] = RgbQuad{0, 0, 255, 0};
    palette[1] = RgbQuad{255, 255, 255, 0};
    palette[2] = RgbQuad{255, 0, 0, 0};
    four.pixels[0] = 0x01;
    four.pixels[1] = 0x20;  // odd width: the low nibble is padding
    // 0x7C00 is red 31 and 0x7FFF is 31 in every field; each five-bit field widens to 31 << 3 =
    // 248, hence the greys of 248-valued channels.
    auto sixteen = MakeImage16(2, 1, {0x7C00, 0x7FFF});
    auto twenty_four = MakeImage24(3, 1, {{0, 0, 255}, {255, 255, 255}, {255, 0, 0}});
    DibImage thirty_two;
    ASSERT_TRUE(thirty_two.Create(2, 1, 32));
    // Stored bytes are blue, green, red, alpha: red then blue, with alpha 9 that must not change
    // the grey.
    const std::uint8_t stored[8] = {0, 0, 255, 9, 255, 0, 0, 9};
    std::memcpy(thirty_two.pixels, stored, 8);
    ASSERT_TRUE(sixteen && twenty_four);

    const struct {
        const DibImage *image;
        std::vector<std::uint8_t> greys;
    } cases[] = {
        {&one, {72, 0, 72, 0}},
        {&four, {72, 255, 36}},
        {sixteen.get(), {GreyValue(248, 0, 0), GreyValue(248, 248, 248)}},
        {twenty_four.get(), {72, 255, 36}},
        {&thirty_two, {72, 36}},
    };
    // Only as many bytes as the expected greys are compared, one row here.
    for (const auto &c : cases) {
        GlobalBuffer grey = c.image->UnpackToGrey8();
        ASSERT_TRUE(grey) << c.image->header->biBitCount << " bits";
        EXPECT_EQ(std::vector<std::uint8_t>(grey.get(), grey.get() + c.greys.size()), c.greys)
            << c.image->header->biBitCount << " bits";
    }
}

// ---- 32 bits and UnpackTo32 ------------------------------------------------------

TEST(UnpackTo32, FromSixteenBits) {
    // Each five-bit field becomes value << 3 in blue, green, red order with alpha 255: 0x7FFF
    // gives 248 three times, 0x8000 has only bit 15 and gives black, and 0x001F is blue 248.
    auto image = MakeImage16(3, 1, {0x7FFF, 0x8000, 0x001F});
    ASSERT_TRUE(image);
    GlobalBuffer buffer = image->UnpackTo32();
    ASSERT_TRUE(buffer);
    const std::uint8_t expected[12] = {248, 248, 248, 255, 0, 0, 0, 255, 248, 0, 0, 255};
    EXPECT_EQ(std::memcmp(buffer.get(), expected, 12), 0);
}

TEST(UnpackTo32, FromTwentyFourBitsWithOpaqueAlpha) {
    // Odd width: the source rows carry padding that must not reach the buffer.
    auto image =
        MakeImage24(3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}});
    ASSERT_TRUE(image);
    GlobalBuffer buffer = image->UnpackTo32();
    ASSERT_TRUE(buffer);
    // Pixel i sits at 4 * i with no gap between rows, its three stored bytes copied in order and
    // alpha set to 255; source rows are 9 bytes padded to 12.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buffer[4 * i + 0], 3 * i + 1);
        EXPECT_EQ(buffer[4 * i + 1], 3 * i + 2);
        EXPECT_EQ(buffer[4 * i + 2], 3 * i + 3);
        EXPECT_EQ(buffer[4 * i + 3], 255);
    }
}

// A 32-bit source is copied byte for byte, alpha included, so the second pixel keeps alpha 0.
TEST(UnpackTo32, FromThirtyTwoBitsKeepsAlpha) {
    DibImage image;
    ASSERT_TRUE(image.Create(2, -1, 32));
    const std::uint8_t stored[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    std::memcpy(image.pixels, stored, 8);
    GlobalBuffer buffer = image.UnpackTo32();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(std::memcmp(buffer.get(), stored, 8), 0);
}

// Ten pixels span two bytes: 0xA0 sets pixels 0 and 2, and 0x40 sets bit 6 of the second byte,
// pixel 9. Set pixels take entry 1, clear ones read as black, and the palette's reserved byte 99
// gives way to alpha 255.
TEST(UnpackTo32, FromOneBitPaletteWithOpaqueAlpha) {
    DibImage image;
    ASSERT_TRUE(image.Create(10, 1, 1));
    const_cast<RgbQuad *>(image.Palette())[1] = RgbQuad{10, 20, 30, 99};
    image.pixels[0] = 0xA0;
    image.pixels[1] = 0x40;
    GlobalBuffer buffer = image.UnpackTo32();
    ASSERT_TRUE(buffer);
    const int set[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(buffer[4 * x + 0], set[x] ? 10 : 0) << x;
        EXPECT_EQ(buffer[4 * x + 2], set[x] ? 30 : 0) << x;
        EXPECT_EQ(buffer[4 * x + 3], 255) << x;
    }
}

// The header must report 32 bits, no palette and both blocks as GlobalFixed; the stride is 3 * 4 =
// 12 with no padding, height -2 is kept, and stored row 1 starts with the fourth pixel's blue, 10,
// with alpha 255.
TEST(ConvertTo32, AdoptsTheUnpackBufferAsItsPixelBlock) {
    auto image =
        MakeImage24(3, -2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(32, 0));
    EXPECT_EQ(image->header->biBitCount, 32);
    EXPECT_EQ(image->header->biHeight, -2);
    EXPECT_EQ(image->header->biClrUsed, 0u);
    EXPECT_EQ(image->headerKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(image->pixelKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(image->RowStride(), 12u);
    EXPECT_EQ(Row(*image, 1)[0], 10);
    EXPECT_EQ(Row(*image, 1)[3], 255);
}

// ---- refusals ------------------------------------------------------------------

struct TargetCase {
    const char *name;
    std::uint32_t bits;
    std::uint32_t mode;
};

// One entry per depth and method pair, so every conversion path meets the same refusal and shape
// checks.
const TargetCase kTargets[] = {
    {"To1", 1, 0},
    {"To4Grey", 4, 0},
    {"To4MedianCut", 4, MakeDepthMode(DepthMethod::MedianCut, 0)},
    {"To8Grey", 8, 0},
    {"To8Dither", 8, MakeDepthMode(DepthMethod::Dither, 0)},
    {"To8MedianCut", 8, MakeDepthMode(DepthMethod::MedianCut, 0)},
    {"To16", 16, 0},
    {"To16Dither", 16, MakeDepthMode(DepthMethod::Dither, 0)},
    {"To32", 32, 0},
};

class EveryTarget : public testing::TestWithParam<TargetCase> {};

// A header built by hand and adopted, as a foreign loader would hand it over.
struct AdoptedHeader {
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;
    std::uint32_t clr_used;
};

// Builds a 40-byte header followed by 1024 zeroed bytes of palette room and a separate zeroed
// 64-byte pixel block, both GlobalFixed from AllocBlock, and hands them to Attach; the pixel block
// stays 64 bytes whatever the header says.
void Adopt(DibImage &image, const AdoptedHeader &h) {
    auto *block = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::GlobalFixed, 40 + 1024));
    std::memset(block, 0, 40 + 1024);
    BitmapInfoHeader info{};
    info.biSize = 40;
    info.biWidth = h.width;
    info.biHeight = h.height;
    info.biPlanes = 1;
    info.biBitCount = h.bits;
    info.biClrUsed = h.clr_used;
    std::memcpy(block, &info, sizeof info);
    void *pixels = AllocBlock(MemoryKind::GlobalFixed, 64);
    std::memset(pixels, 0, 64);
    // ASSERT_TRUE in a void helper only returns from the helper, so the caller goes on after a
    // failed Attach.
    ASSERT_TRUE(image.Attach(block, MemoryKind::GlobalFixed, pixels, MemoryKind::GlobalFixed));
}

// For each target, every refused header must make ConvertDepth return false and leave the header
// pointer, pixel pointer and bit count untouched.
TEST_P(EveryTarget, RefusesHeadersThatCannotBeRightAndKeepsTheImage) {
    const AdoptedHeader refused[] = {
        {0, 4, 24, 0},   // no column
        {4, 0, 24, 0},   // no row
        {4, 2, 8, 300},  // more colours than any palette
        {4, 2, 4, 17},   // more colours than 4 bits can index
        {4, 2, 1, 3},    // more colours than 1 bit can index
        {4, 2, 12, 0},   // no such depth
    };
    for (const AdoptedHeader &h : refused) {
        DibImage image;
        Adopt(image, h);
        const BitmapInfoHeader *header = image.header;
        const std::uint8_t *pixels = image.pixels;
        EXPECT_FALSE(image.ConvertDepth(GetParam().bits, GetParam().mode))
            << h.width << "x" << h.height << " " << h.bits << " bits, " << h.clr_used << " colours";
        EXPECT_EQ(image.header, header);
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.header->biBitCount, h.bits);
    }
}

// Both row orders must keep width 5 and the signed height, and biSizeImage must equal three rows
// at the new stride.
TEST_P(EveryTarget, KeepsWidthAndSignedHeight) {
    for (std::int32_t height : {3, -3}) {
        auto image = MakeImage24(5, height, std::vector<Bgr>(15, Bgr{30, 120, 250}));
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->ConvertDepth(GetParam().bits, GetParam().mode));
        EXPECT_EQ(image->header->biBitCount, GetParam().bits);
        EXPECT_EQ(image->header->biWidth, 5);
        EXPECT_EQ(image->header->biHeight, height);
        EXPECT_EQ(image->header->biSizeImage, 3 * image->RowStride());
    }
}

struct TooLargeCase {
    const char *name;
    std::uint32_t bits;
    std::uint32_t mode;
    std::int32_t width;  // of a 1-bit source 10000 rows high, whose picture at `bits` passes 4 GiB
};

class TargetTooLarge : public testing::TestWithParam<TooLargeCase> {};

// The new picture cannot be made, and the image is still the one it was. The
// source's pixel block is far shorter than its header claims: a conversion
// that read a row before making sure of the new picture would be caught.
TEST_P(TargetTooLarge, FailsBeforeReadingAndKeepsTheImage) {
    const TooLargeCase &c = GetParam();
    DibImage image;
    // At 1 bit the source rows are only width / 8 bytes, while its pixel block holds just 64
    // bytes.
    Adopt(image, {c.width, 10000, 1, 0});
    const BitmapInfoHeader *header = image.header;
    const std::uint8_t *pixels = image.pixels;
    EXPECT_FALSE(image.ConvertDepth(c.bits, c.mode));
    EXPECT_EQ(image.header, header);
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.header->biBitCount, 1);
}

// Each width pushes the new picture past 4 GiB: 1000000 pixels at 4 bits are 500000 bytes a row,
// times 10000 rows 5e9 bytes; 16 bits at 250000 and 32 bits at 150000 give 5e9 and 6e9.
INSTANTIATE_TEST_SUITE_P(
    LowDepth, TargetTooLarge,
    testing::Values(TooLargeCase{"To4Grey", 4, 0, 1000000}, TooLargeCase{"To8Grey", 8, 0, 500000},
                    TooLargeCase{"To8Dither", 8, MakeDepthMode(DepthMethod::Dither, 0), 500000},
                    TooLargeCase{"To8MedianCut", 8, MakeDepthMode(DepthMethod::MedianCut, 0), 500000},
                    TooLargeCase{"To16", 16, 0, 250000}, TooLargeCase{"To32", 32, 0, 150000}),
    [](const testing::TestParamInfo<TooLargeCase> &param_info) { return param_info.param.name; });

INSTANTIATE_TEST_SUITE_P(LowDepth, EveryTarget, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<TargetCase> &param_info) {
                             return param_info.param.name;
                         });

}  // namespace

namespace {

// Stucki diffusion written plainly from its description, for comparison.
std::vector<std::uint8_t> ReferenceStucki(const std::vector<std::uint8_t> &grey, int width, int height) {
    // Errors are kept at 42 times their value, the total of the weights including the 1 two right
    // and two down, so a / 42 is the whole share a pixel takes and the rest stays as a remainder.
    std::vector<std::int32_t> error(static_cast<std::size_t>(width) * (height + 2), 0);
    std::vector<std::uint8_t> white(grey.size(), 0);
    // Rows are the current one and the two below; column dx + 2 covers two left to two right, and
    // the 0 at the bottom right is the weight-1 slot filled by the leftover.
    const int weights[3][5] = {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 0}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::int32_t a = error[y * width + x];
            // Division truncates toward zero, so an accumulated -50 adds -1 to the pixel and
            // leaves -8 as remainder.
            const std::int32_t q = a / 42;
            std::int32_t v = grey[y * width + x] + q;
            // At 128 and above the pixel turns white and v becomes the signed error v - 255; below
            // it, v itself is the error.
            if (v >= 128) {
                white[y * width + x] = 1;
                v -= 255;
            }
            // e starts as the remainder plus 42 times the error, the total still to hand on; each
            // neighbour's share is taken out of it.
            std::int32_t e = a - 42 * q + 42 * v;
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dy == 2 && dx == 2) continue;
                    if (weights[dy][dx + 2] == 0) continue;
                    const int cx = x + dx;
                    // Shares for neighbours off either side or below the last row are skipped and
                    // so stay in e.
                    if (cx < 0 || cx >= width || y + dy >= height) continue;
                    error[(y + dy) * width + cx] += weights[dy][dx + 2] * v;
                    e -= weights[dy][dx + 2] * v;
                }
            }
            // What is left, the remainder, the weight-1 share and any skipped shares, goes two
            // right and two down, or is dropped when that pixel lies outside.
            if (x + 2 < width && y + 2 < height) error[(y + 2) * width + x + 2] += e;
        }
    }
    return white;
}

class StuckiAgainstReference : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StuckiAgainstReference, EveryPixelMatches) {
    const auto [width, height] = GetParam();
    std::vector<Bgr> colours;
    std::vector<std::uint8_t> greys;
    // A linear congruential generator seeded by the width gives each size its own picture; its top
    // byte is the grey, used in all three channels so the grey read back is that byte.
    std::uint32_t state = 99u + width;
    for (int i = 0; i < width * height; ++i) {
        state = state * 1664525u + 1013904223u;
        const auto v = static_cast<std::uint8_t>(state >> 24);
        colours.push_back({v, v, v});
        greys.push_back(v);
    }
    auto image = MakeImage24(width, height, colours);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(1, 0));
    const std::vector<std::uint8_t> expected = ReferenceStucki(greys, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel x lies in byte x >> 3 at bit 7 - (x & 7), the first pixel in the top bit.
            EXPECT_EQ((Row(*image, y)[x >> 3] >> (7 - (x & 7))) & 1, expected[y * width + x])
                << x << "," << y;
        }
    }
}

// Widths 1 and 2 leave most neighbours off the edges, a single row drops every share below, and 13
// and 40 span several bytes.
INSTANTIATE_TEST_SUITE_P(LowDepth, StuckiAgainstReference,
                         testing::Values(std::make_pair(1, 7), std::make_pair(2, 3), std::make_pair(5, 1),
                                         std::make_pair(13, 11), std::make_pair(40, 9)));

}  // namespace
