#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/dib_image.h"
#include "tests/image/test_images.h"

namespace {

using image_testing::Bytes;
using image_testing::LoadedBlocks;
using image_testing::NewImage;
using image_testing::NewLoadedBlocks;
using image_testing::RowPrefix;
using image_testing::SetPalette;
using image_testing::SetRow;

Bytes Unpacked(const DibImage &image) {
    GlobalBuffer buffer = image.UnpackTo24();
    if (buffer == nullptr) return {};
    const std::int32_t h = image.header->biHeight;
    const std::size_t size = static_cast<std::size_t>(image.header->biWidth) * 3 * (h < 0 ? -h : h);
    return Bytes(buffer.get(), buffer.get() + size);
}

// One source row per depth, red different from blue throughout.
struct UnpackCase {
    const char *name;
    std::uint32_t bits;
    std::int32_t width;
    Bytes row;
    Bytes expected;  // blue, green, red per pixel
};

class UnpackTo24Test : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackTo24Test, ExpandsEachSourceDepth) {
    const UnpackCase &c = GetParam();
    const auto image = NewImage(c.width, 1, c.bits);
    ASSERT_NE(image, nullptr);
    if (c.bits <= 8) {
        std::vector<RgbQuad> palette(256, RgbQuad{0, 0, 0, 0});
        palette[1] = {10, 20, 30, 99};
        palette[2] = {40, 50, 60, 99};
        palette[15] = {70, 80, 90, 99};
        palette[200] = {1, 2, 3, 4};
        palette.resize(image->PaletteCount());
        SetPalette(*image, palette);
    }
    SetRow(*image, 0, c.row);
    EXPECT_EQ(Unpacked(*image), c.expected);
}

const Bytes kBlack = {0, 0, 0};
const Bytes kOne = {10, 20, 30};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Depths, UnpackTo24Test,
    testing::Values(
        // 1, 0, 1, 0, 0, 0, 0, 0 | 0, 1
        UnpackCase{"OneBitTenWide",
                   1,
                   10,
                   {0xA0, 0x40},
                   Join({kOne, kBlack, kOne, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kOne})},
        UnpackCase{"FourBitHighNibbleFirst", 4, 3, {0x2F, 0x10}, {40, 50, 60, 70, 80, 90, 10, 20, 30}},
        UnpackCase{"EightBit", 8, 3, {2, 1, 200}, {40, 50, 60, 10, 20, 30, 1, 2, 3}},
        UnpackCase{
            "SixteenBit", 16, 3, {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x00}, {248, 248, 248, 0, 0, 0, 248, 0, 0}},
        UnpackCase{"SixteenBitChannels", 16, 2, {0xE0, 0x03, 0x00, 0x7C}, {0, 248, 0, 0, 0, 248}},
        UnpackCase{"TwentyFourBitCopied", 24, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        UnpackCase{"ThirtyTwoBitDropsTheFourth", 32, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}}),
    [](const testing::TestParamInfo<UnpackCase> &param) { return std::string(param.param.name); });

TEST(UnpackTo24, PaletteIndexBeyondTheBlockReadsBlack) {
    // The header block holds 16 entries; index 200 lies past it.
    const LoadedBlocks blocks = NewLoadedBlocks(3, 1, 8, 16, 16);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    SetRow(image, 0, {200, 5, 16});
    EXPECT_EQ(Unpacked(image), (Bytes{0, 0, 0, 5, 10, 15, 0, 0, 0}));
}

TEST(UnpackTo24, ShortOneBitPaletteReadsIndexOneAsBlack) {
    const LoadedBlocks blocks = NewLoadedBlocks(2, 1, 1, 1, 1);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    SetRow(image, 0, {0x80});
    EXPECT_EQ(Unpacked(image), (Bytes{0, 0, 0, 0, 0, 0}));
}

TEST(UnpackTo24, RowsKeepTheirStoredOrderWithoutPadding) {
    const auto image = NewImage(1, -3, 24);
    ASSERT_NE(image, nullptr);
    for (std::uint8_t r = 0; r < 3; ++r) SetRow(*image, r, {r, 10, 20, 0xEE});
    EXPECT_EQ(Unpacked(*image), (Bytes{0, 10, 20, 1, 10, 20, 2, 10, 20}));
}

// --- ConvertTo24 ----------------------------------------------------------------

TEST(ConvertTo24, OneBitBecomesThirtyBytesAndPaddingPerRow) {
    const auto image = NewImage(10, 1, 1);
    ASSERT_NE(image, nullptr);
    SetPalette(*image, {{0, 0, 0, 0}, {10, 20, 30, 0}});
    SetRow(*image, 0, {0xA0, 0x40, 0, 0});
    ASSERT_TRUE(image->ConvertDepth(24, 0));
    EXPECT_EQ(image->header->biBitCount, 24);
    EXPECT_EQ(image->RowStride(), 32u);
    EXPECT_EQ(RowPrefix(*image, 0, 30),
              Join({kOne, kBlack, kOne, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kOne}));
}

TEST(ConvertTo24, TrueColourSourceGetsAFreshDefaultHeader) {
    const LoadedBlocks blocks = NewLoadedBlocks(5, 2, 24, 7, 7);
    auto *info = static_cast<BitmapInfoHeader *>(blocks.header);
    info->biXPelsPerMeter = 100;
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    const Bytes row0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Bytes row1 = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
    SetRow(image, 0, row0);
    SetRow(image, 1, row1);
    ASSERT_TRUE(image.ConvertDepth(24, 0));
    EXPECT_NE(image.header, blocks.header);
    EXPECT_EQ(image.headerKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(image.pixelKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(image.header->biXPelsPerMeter, 0);
    EXPECT_EQ(image.header->biClrUsed, 0u);
    EXPECT_EQ(image.header->biHeight, 2);
    EXPECT_EQ(image.header->biSizeImage, 32u);
    EXPECT_EQ(RowPrefix(image, 0, 15), row0);
    EXPECT_EQ(RowPrefix(image, 1, 15), row1);
}

TEST(ConvertTo24, TopDownSourceStaysTopDown) {
    const auto image = NewImage(2, -2, 8);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {1, 2});
    SetRow(*image, 1, {3, 4});
    ASSERT_TRUE(image->ConvertDepth(24, 0));
    EXPECT_EQ(image->header->biHeight, -2);
    EXPECT_EQ(RowPrefix(*image, 0, 6), (Bytes{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(RowPrefix(*image, 1, 6), (Bytes{3, 3, 3, 4, 4, 4}));
}

TEST(ConvertTo24, ModeIsIgnored) {
    const auto a = NewImage(3, 2, 16);
    const auto b = NewImage(3, 2, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (std::uint32_t r = 0; r < 2; ++r) {
        SetRow(*a, r, {0x21, 0x43, 0x65, 0x07, 0xA9, 0x0B});
        SetRow(*b, r, {0x21, 0x43, 0x65, 0x07, 0xA9, 0x0B});
    }
    ASSERT_TRUE(a->ConvertDepth(24, 0));
    ASSERT_TRUE(b->ConvertDepth(24, 5));
    EXPECT_EQ(std::memcmp(a->header, b->header, 40), 0);
    // Padding bytes of a new pixel block are unspecified: only pixels compare.
    EXPECT_EQ(RowPrefix(*a, 0, 9), RowPrefix(*b, 0, 9));
    EXPECT_EQ(RowPrefix(*a, 1, 9), RowPrefix(*b, 1, 9));
}

TEST(ConvertDepth, UnknownTargetAndEmptyImageAreRefused) {
    const auto image = NewImage(2, 2, 24);
    ASSERT_NE(image, nullptr);
    BitmapInfoHeader *header = image->header;
    EXPECT_FALSE(image->ConvertDepth(12, 0));
    EXPECT_FALSE(image->ConvertDepth(0, 0));
    EXPECT_EQ(image->header, header);
    DibImage empty;
    EXPECT_FALSE(empty.ConvertDepth(24, 0));
}

// A zero width leaves nothing to convert: refused before the image is rebuilt,
// so the image keeps its blocks instead of ending up empty.
TEST(ConvertDepth, ZeroWidthImageIsKept) {
    const LoadedBlocks blocks = NewLoadedBlocks(0, 2, 24, 0, 0);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    EXPECT_FALSE(image.ConvertDepth(24, 0));
    EXPECT_EQ(image.header, blocks.header);
}

}  // namespace
