/*
 * Tests DibImage::Resample and the sample tap tables it builds on. Each tap names a source index
 * and splits 256 between that sample and the next along a smoothstep. 24 and 32-bit images blend
 * every byte by those weights. 1, 4, 8 and 16-bit images copy whichever sample weighs more, the
 * first one on a tie. Other tests check clamping at one-pixel edges, zero row padding after
 * resampling or depth conversion, the header's row order, palette count and length, and that
 * refused targets leave the image as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/dib_image.h"
#include "image/sample_tap.h"
#include "tests/image/test_images.h"

namespace {

using image_testing::Bytes;
using image_testing::LoadedBlocks;
using image_testing::NewImage;
using image_testing::NewLoadedBlocks;
using image_testing::RowPrefix;
using image_testing::SetRow;
using image_testing::StoredRow;

// A comparable copy of SampleTap's three fields, so that whole tables can be checked with one
// EXPECT_EQ.
struct Tap {
    std::int32_t index;
    int weight0;
    int weight1;
    bool operator==(const Tap &) const = default;
};

// GoogleTest calls this to print a Tap when an expectation fails.
void PrintTo(const Tap &tap, std::ostream *out) {
    *out << "(" << tap.index << ", " << tap.weight0 << ", " << tap.weight1 << ")";
}

std::vector<Tap> Taps(std::uint32_t source, std::uint32_t target) {
    std::vector<SampleTap> taps(target);
    // The caller supplies room for one tap per target sample.
    BuildSampleTaps(source, target, taps.data());
    std::vector<Tap> out;
    for (const SampleTap &tap : taps) out.push_back({tap.index, tap.weight0, tap.weight1});
    return out;
}

// --- tap tables -----------------------------------------------------------------

TEST(SampleTaps, TwoToFourEaseAlongTheSmoothstep) {
    // Target 1 lies a third of the way from sample 0 to sample 1. At t = 1/3, 3t² − 2t³ is 7/27,
    // about 66 of 256.
    EXPECT_EQ(Taps(2, 4), (std::vector<Tap>{{0, 256, 0}, {0, 190, 66}, {0, 67, 189}, {0, 0, 256}}));
}

TEST(SampleTaps, ThreeToFiveSplitsEvenlyBetweenSamples) {
    EXPECT_EQ(Taps(3, 5),
              (std::vector<Tap>{{0, 256, 0}, {0, 128, 128}, {1, 256, 0}, {1, 128, 128}, {1, 0, 256}}));
}

TEST(SampleTaps, HalvingSkipsEveryOtherSample) {
    const std::vector<Tap> taps = Taps(512, 256);
    ASSERT_EQ(taps.size(), 256u);
    EXPECT_EQ(taps[0], (Tap{0, 256, 0}));
    EXPECT_EQ(taps[1], (Tap{2, 256, 0}));
    EXPECT_EQ(taps[2], (Tap{4, 256, 0}));
    // Target 254 maps to just below source 509, so nearly all its weight, 255, falls on sample
    // 509.
    EXPECT_EQ(taps[254], (Tap{508, 1, 255}));
    EXPECT_EQ(taps[255], (Tap{510, 0, 256}));
    for (const Tap &tap : taps) EXPECT_EQ(tap.weight0 + tap.weight1, 256);
}

TEST(SampleTaps, SingleTargetTakesTheLastSample) {
    // A single target puts full weight on the second sample of its pair. The index is therefore
    // one below the last sample: 5 for a source of 7, and -1 for a source of 1.
    EXPECT_EQ(Taps(7, 1), (std::vector<Tap>{{5, 0, 256}}));
    EXPECT_EQ(Taps(1, 1), (std::vector<Tap>{{-1, 0, 256}}));
}

// --- blending -------------------------------------------------------------------

TEST(Resample, TwoByTwoToFourByFourBlendsEveryByte) {
    const auto image = NewImage(2, 2, 24);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {0, 0, 0, 255, 255, 255});
    SetRow(*image, 1, {0, 0, 0, 255, 255, 255});
    ASSERT_TRUE(image->Resample(4, 4));
    EXPECT_EQ(image->header->biWidth, 4);
    EXPECT_EQ(image->header->biHeight, 4);
    // Each row is 4 pixels of 3 bytes, 12 bytes with no padding, so four rows make 48.
    EXPECT_EQ(image->header->biSizeImage, 48u);
    // The new pixel block is allocated as GlobalFixed.
    EXPECT_EQ(image->pixelKind, MemoryKind::GlobalFixed);
    // Blending 0 and 255 with weights 66 and 189 of 256 gives 65.7 and 188.3, stored as 65 and
    // 188.
    const Bytes expected = {0, 0, 0, 65, 65, 65, 188, 188, 188, 255, 255, 255};
    for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(StoredRow(*image, r), expected) << r;
}

TEST(Resample, ThirtyTwoBitsBlendTheFourthByteToo) {
    const auto image = NewImage(2, 1, 32);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {0, 10, 255, 0, 255, 10, 0, 255});
    ASSERT_TRUE(image->Resample(4, 1));
    // Columns 1 and 2 weigh the right pixel 66 and 189 in 256ths.
    EXPECT_EQ(StoredRow(*image, 0),
              (Bytes{0, 10, 255, 0, 65, 10, 189, 65, 188, 10, 66, 188, 255, 10, 0, 255}));
}

// One pixel wide or high: the neighbour index is clamped into the image, so a
// one-pixel source spreads its colour without reading beside it.
TEST(Resample, OnePixelSourceIsClampedToItself) {
    for (const std::uint32_t bits : {24u, 32u}) {
        const auto image = NewImage(1, 1, bits);
        ASSERT_NE(image, nullptr);
        SetRow(*image, 0, {10, 20, 30, 40});
        ASSERT_TRUE(image->Resample(3, 2));
        const Bytes pixel = bits == 24 ? Bytes{10, 20, 30} : Bytes{10, 20, 30, 40};
        for (std::uint32_t r = 0; r < 2; ++r) {
            // Only the three pixels are compared, since row padding is checked elsewhere.
            const Bytes row = RowPrefix(*image, r, pixel.size() * 3);
            for (std::size_t x = 0; x < 3; ++x)
                EXPECT_EQ(Bytes(row.begin() + x * pixel.size(), row.begin() + (x + 1) * pixel.size()), pixel);
        }
    }
}

TEST(Resample, OnePixelHighStripKeepsItsColumns) {
    const auto image = NewImage(2, 1, 24);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {1, 2, 3, 201, 202, 203});
    ASSERT_TRUE(image->Resample(2, 3));
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(RowPrefix(*image, r, 6), (Bytes{1, 2, 3, 201, 202, 203}));
}

// --- index depths ----------------------------------------------------------------

struct NearestCase {
    const char *name;
    std::uint32_t bits;
    Bytes source;    // one row of three pixels: A, B, C
    Bytes expected;  // five pixels: A, A, B, B, C (a tie takes the first sample)
};

class NearestSampleTest : public testing::TestWithParam<NearestCase> {};

// The 3 to 5 taps are (0, 256, 0), (0, 128, 128), (1, 256, 0), (1, 128, 128) and (1, 0, 256). The
// two 128/128 ties take the first sample, which gives A A B B C.
TEST_P(NearestSampleTest, ThreeToFiveCopiesTheFirstSampleOnATie) {
    const NearestCase &c = GetParam();
    const auto image = NewImage(3, 1, c.bits);
    ASSERT_NE(image, nullptr);
    // Zeroing the whole block first keeps the bits after the three pixels known.
    image_testing::FillPixels(*image, 0);
    SetRow(*image, 0, c.source);
    ASSERT_TRUE(image->Resample(5, 1));
    EXPECT_EQ(RowPrefix(*image, 0, c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, NearestSampleTest,
                         testing::Values(
                             // 1 bit: A = 1, B = 0, C = 1 -> 1 1 0 0 1, trailing bits 0.
                             NearestCase{"OneBit", 1, {0xA0}, {0xC8}},
                             // 4 bits: A = 2, B = 7, C = 15 -> 2 2 7 7 15.
                             NearestCase{"FourBits", 4, {0x27, 0xF0}, {0x22, 0x77, 0xF0}},
                             NearestCase{"EightBits", 8, {10, 20, 30}, {10, 10, 20, 20, 30}},
                             // 16-bit words are copied whole, never blended.
                             NearestCase{"SixteenBits",
                                         16,
                                         {0x1F, 0x7C, 0xE0, 0x03, 0x00, 0x7C},
                                         {0x1F, 0x7C, 0x1F, 0x7C, 0xE0, 0x03, 0xE0, 0x03, 0x00, 0x7C}}),
                         [](const testing::TestParamInfo<NearestCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(Resample, SingleTargetTakesTheLastColumnAndRow) {
    const auto image = NewImage(3, 2, 8);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {1, 2, 3});
    SetRow(*image, 1, {4, 5, 6});
    // A 1 x 1 target reads the last column of the last stored row, which holds 6.
    ASSERT_TRUE(image->Resample(1, 1));
    EXPECT_EQ(RowPrefix(*image, 0, 1), (Bytes{6}));
}

TEST(Resample, OneBitWidthNotAMultipleOfEightLeavesTrailingBitsClear) {
    const auto image = NewImage(4, 1, 1);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(image->Resample(11, 1));
    // Eleven set bits fill byte 0 and the top three bits of byte 1, which gives 0xE0. The rest of
    // the 4-byte row is zero.
    EXPECT_EQ(StoredRow(*image, 0), (Bytes{0xFF, 0xE0, 0, 0}));
}

// Row padding is zero whatever made the block: resampling or a depth conversion.
struct PaddingCase {
    const char *name;
    std::uint32_t source_bits, target_bits;
    bool resample;  // 3 x 2 resampled to 5 x 2; otherwise 5 x 2 converted
};

class RowPaddingTest : public testing::TestWithParam<PaddingCase> {};

TEST_P(RowPaddingTest, IsZero) {
    const PaddingCase &c = GetParam();
    // The row stride is five pixels of target bits rounded up to whole 32-bit words: 8 bytes at 8
    // bits, 12 at 16 and 16 at 24.
    const std::size_t stride = (c.target_bits * 5 + 31) / 32 * 4;
    const auto image = NewImage(c.resample ? 3 : 5, 2, c.source_bits);
    ASSERT_NE(image, nullptr);
    image_testing::FillPixels(*image, 0x55);
    image_testing::DirtyTheHeap(stride * 2);
    ASSERT_TRUE(c.resample ? image->Resample(5, 2) : image->ConvertDepth(c.target_bits, 0));
    for (std::uint32_t r = 0; r < 2; ++r) {
        const Bytes row = StoredRow(*image, r);
        ASSERT_EQ(row.size(), stride);
        // Padding starts at the first byte with no pixel data, five pixels' bits rounded up to
        // whole bytes: 5, 10 or 15.
        for (std::size_t i = (c.target_bits * 5 + 7) / 8; i < stride; ++i)
            EXPECT_EQ(row[i], 0) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RowPaddingTest,
                         testing::Values(PaddingCase{"ResampleEight", 8, 8, true},
                                         PaddingCase{"ResampleSixteen", 16, 16, true},
                                         PaddingCase{"ResampleTwentyFour", 24, 24, true},
                                         PaddingCase{"ConvertToEight", 24, 8, false},
                                         PaddingCase{"ConvertToSixteen", 24, 16, false},
                                         PaddingCase{"ConvertToTwentyFour", 8, 24, false}),
                         [](const testing::TestParamInfo<PaddingCase> &param) {
                             return std::string(param.param.name);
                         });

// --- header ---------------------------------------------------------------------

TEST(Resample, RowOrderIsKept) {
    const auto top_down = NewImage(3, -3, 24);
    const auto bottom_up = NewImage(3, 3, 8);
    ASSERT_NE(top_down, nullptr);
    ASSERT_NE(bottom_up, nullptr);
    ASSERT_TRUE(top_down->Resample(5, 7));
    ASSERT_TRUE(bottom_up->Resample(5, 7));
    // Only the sign of the height carries the row order, and it is kept: a top-down image stays
    // negative and a bottom-up one positive.
    EXPECT_EQ(top_down->header->biHeight, -7);
    EXPECT_EQ(bottom_up->header->biHeight, 7);
}

TEST(Resample, FullPaletteGetsItsFullCount) {
    const LoadedBlocks blocks = NewLoadedBlocks(3, 2, 8, 0, 256);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    ASSERT_TRUE(image.Resample(4, 4));
    EXPECT_EQ(image.header->biClrUsed, 256u);
    // The header block keeps its address and its LocalFixed kind, so it was updated in place.
    EXPECT_EQ(image.header, blocks.header);
    EXPECT_EQ(image.headerKind, MemoryKind::LocalFixed);
}

// A header claiming 256 entries over a 16-entry block would send later readers
// past the block: the count the block holds is kept.
TEST(Resample, ShortPaletteKeepsItsCount) {
    const LoadedBlocks blocks = NewLoadedBlocks(3, 2, 8, 16, 16);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    ASSERT_TRUE(image.Resample(4, 4));
    EXPECT_EQ(image.header->biClrUsed, 16u);
    EXPECT_EQ(image.PaletteCount(), 16u);
    EXPECT_EQ(image.Palette()[15], (RgbQuad{15, 30, 45, 0}));
}

TEST(Resample, LongerHeaderKeepsItsLength) {
    auto *block = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::LocalFixed, 108 + 8));
    BitmapInfoHeader info{};
    ASSERT_TRUE(InitInfoHeader(&info, 3, 1, 1));
    // Setting biSize to 108 moves the palette to offset 108, past the end of the BitmapInfoHeader
    // struct.
    info.biSize = 108;
    // The bytes between the struct and offset 108 are zeroed so the longer header holds no
    // garbage.
    std::memset(block, 0, 108);
    std::memcpy(block, &info, sizeof info);
    const RgbQuad palette[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::memcpy(block + 108, palette, sizeof palette);
    DibImage image;
    // The 4-byte pixel block holds the single row: three 1-bit pixels padded to four bytes.
    ASSERT_TRUE(image.Attach(block, MemoryKind::LocalFixed, AllocBlock(MemoryKind::LocalFixed, 4),
                             MemoryKind::LocalFixed));
    ASSERT_TRUE(image.Resample(9, 2));
    EXPECT_EQ(image.header->biSize, 108u);
    EXPECT_EQ(image.Palette()[1], palette[1]);
}

TEST(Resample, RefusedTargetsChangeNothing) {
    const auto image = NewImage(3, 2, 24);
    ASSERT_NE(image, nullptr);
    std::uint8_t *pixels = image->pixels;
    EXPECT_FALSE(image->Resample(0, 4));
    EXPECT_FALSE(image->Resample(4, 0));
    EXPECT_FALSE(image->Resample(-1, 4));
    EXPECT_FALSE(image->Resample(1 << 30, 8));  // 2^30 x 3 bytes per row
    // After each refused call, the pixel block and the width are the same as before.
    EXPECT_EQ(image->pixels, pixels);
    EXPECT_EQ(image->header->biWidth, 3);
    DibImage empty;
    // An image with no blocks at all is refused as well.
    EXPECT_FALSE(empty.Resample(4, 4));
}

}  // namespace
