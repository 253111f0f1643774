#include "image/dib_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/local_memory.h"
#include "tests/image/test_images.h"

namespace {

using image_testing::Bytes;
using image_testing::LoadedBlocks;
using image_testing::NewImage;
using image_testing::NewLoadedBlocks;
using image_testing::SetRow;
using image_testing::StoredRow;

void ExpectEmpty(const DibImage &image) {
    EXPECT_EQ(image.header, nullptr);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.headerKind, MemoryKind::None);
    EXPECT_EQ(image.pixelKind, MemoryKind::None);
}

// --- row stride ---------------------------------------------------------------

struct StrideCase {
    std::uint32_t bits;
    std::int32_t width;
    std::uint32_t stride;
};

class RowStrideTest : public testing::TestWithParam<StrideCase> {};

TEST_P(RowStrideTest, RoundsEachRowUpToFourBytes) {
    const StrideCase &c = GetParam();
    const auto image = NewImage(c.width, 1, c.bits);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->RowStride(), c.stride);
    EXPECT_EQ(image->header->biSizeImage, c.stride);
}

INSTANTIATE_TEST_SUITE_P(Widths, RowStrideTest,
                         testing::Values(StrideCase{24, 5, 16}, StrideCase{24, 256, 768},
                                         StrideCase{1, 33, 8}, StrideCase{4, 1, 4}, StrideCase{32, 3, 12},
                                         StrideCase{16, 3, 8}, StrideCase{8, 5, 8}));

// --- create -------------------------------------------------------------------

class CreateRefusedTest
    : public testing::TestWithParam<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> {};

TEST_P(CreateRefusedTest, LeavesTheImageEmpty) {
    const auto [width, height, bits] = GetParam();
    DibImage image;
    ASSERT_TRUE(image.Create(3, 3, 24));  // held blocks are released first
    EXPECT_FALSE(image.Create(width, height, bits));
    ExpectEmpty(image);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CreateRefusedTest,
                         testing::Values(std::make_tuple(0, 10, 24u), std::make_tuple(10, 0, 24u),
                                         std::make_tuple(4, 4, 2u), std::make_tuple(4, 4, 0u),
                                         std::make_tuple(-4, 4, 24u), std::make_tuple(4, INT_MIN, 24u),
                                         // 0x7fffffff x 32 bits and 70000 x 70000 x 3 overflow 32 bits.
                                         std::make_tuple(INT_MAX, 1, 32u),
                                         std::make_tuple(70000, 70000, 24u)));

TEST(DibImageCreate, TopDownTrueColourHeader) {
    const auto image = NewImage(4, -4, 24);
    ASSERT_NE(image, nullptr);
    const BitmapInfoHeader &h = *image->header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 4);
    EXPECT_EQ(h.biHeight, -4);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, kBiRgb);
    EXPECT_EQ(h.biSizeImage, 48u);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(image->headerKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(image->pixelKind, MemoryKind::GlobalFixed);
}

TEST(DibImageCreate, DefaultPalettes) {
    const auto mono = NewImage(3, 2, 1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->header->biClrUsed, 2u);
    EXPECT_EQ(mono->Palette()[0], (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(mono->Palette()[1], (RgbQuad{255, 255, 255, 0}));

    const auto grey = NewImage(3, 2, 8);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->header->biClrUsed, 256u);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        EXPECT_EQ(grey->Palette()[i], (RgbQuad{v, v, v, 0})) << i;
    }
    const auto nibble = NewImage(3, 2, 4);
    ASSERT_NE(nibble, nullptr);
    EXPECT_EQ(nibble->header->biClrUsed, 16u);
}

// --- blocks and kinds ---------------------------------------------------------

class MemoryKindTest : public testing::TestWithParam<MemoryKind> {};

// Every kind's block is freed by its own rule; the sanitizer build reports a
// block freed the wrong way or not at all.
TEST_P(MemoryKindTest, AttachedBlocksAreFreedByTheirKind) {
    const MemoryKind kind = GetParam();
    void *header = AllocBlock(kind, 40);
    void *pixels = AllocBlock(kind, 16);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(pixels, nullptr);
    std::memset(header, 0, 40);
    DibImage image;
    ASSERT_TRUE(image.Attach(header, kind, pixels, kind));
    EXPECT_EQ(image.header, header);
    EXPECT_EQ(image.headerKind, kind);
    image.ReleasePixels();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.pixelKind, MemoryKind::None);
    EXPECT_EQ(image.header, header);
    image.Release();
    ExpectEmpty(image);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoryKindTest,
                         testing::Values(MemoryKind::HeapBlock, MemoryKind::LocalMoveable,
                                         MemoryKind::GlobalMoveable, MemoryKind::LocalFixed,
                                         MemoryKind::GlobalFixed));

TEST(DibImageBlocks, UnknownKindsAllocateNothing) {
    EXPECT_EQ(AllocBlock(MemoryKind::None, 16), nullptr);
    EXPECT_EQ(AllocBlock(static_cast<MemoryKind>(6), 16), nullptr);
}

TEST(DibImageBlocks, MoveableBlockWithoutAHandleIsForgottenNotFreed) {
    void *header = std::malloc(40);
    void *pixels = std::malloc(4);
    {
        DibImage image;
        ASSERT_TRUE(image.Attach(header, MemoryKind::LocalMoveable, pixels, MemoryKind::GlobalMoveable));
        image.Release();
        ExpectEmpty(image);
    }
    // Still ours: freeing them here would be a double free had the image freed them.
    std::free(header);
    std::free(pixels);
}

TEST(DibImageBlocks, AttachWithANullBlockKeepsWhatTheImageHeld) {
    const auto image = NewImage(2, 2, 24);
    ASSERT_NE(image, nullptr);
    BitmapInfoHeader *held_header = image->header;
    std::uint8_t *held_pixels = image->pixels;
    void *header = AllocBlock(MemoryKind::LocalFixed, 40);
    EXPECT_FALSE(image->Attach(header, MemoryKind::LocalFixed, nullptr, MemoryKind::LocalFixed));
    EXPECT_FALSE(image->Attach(nullptr, MemoryKind::LocalFixed, header, MemoryKind::LocalFixed));
    EXPECT_EQ(image->header, held_header);
    EXPECT_EQ(image->pixels, held_pixels);
    EXPECT_EQ(image->headerKind, MemoryKind::GlobalFixed);
    FreeBlock(header, MemoryKind::LocalFixed);
}

// --- row order ----------------------------------------------------------------

TEST(DibImageRowOrder, FlipsWholeRowsAndRestoresThem) {
    const auto image = NewImage(5, 3, 8);  // stride 8: three bytes of padding per row
    ASSERT_NE(image, nullptr);
    const Bytes rows[3] = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}, {21, 22, 23, 24, 25, 26, 27, 28}};
    for (std::uint32_t r = 0; r < 3; ++r) SetRow(*image, r, rows[r]);

    image->SetRowOrder(true);
    EXPECT_EQ(image->header->biHeight, -3);
    EXPECT_EQ(StoredRow(*image, 0), rows[2]);
    EXPECT_EQ(StoredRow(*image, 1), rows[1]);
    EXPECT_EQ(StoredRow(*image, 2), rows[0]);

    image->SetRowOrder(true);
    EXPECT_EQ(image->header->biHeight, -3);
    EXPECT_EQ(StoredRow(*image, 0), rows[2]);

    image->SetRowOrder(false);
    EXPECT_EQ(image->header->biHeight, 3);
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(StoredRow(*image, r), rows[r]);
}

TEST(DibImageRowOrder, EvenRowCountExchangesEveryPair) {
    const auto image = NewImage(1, -4, 32);
    ASSERT_NE(image, nullptr);
    for (std::uint8_t r = 0; r < 4; ++r) SetRow(*image, r, {r, r, r, r});
    image->SetRowOrder(false);
    EXPECT_EQ(image->header->biHeight, 4);
    for (std::uint8_t r = 0; r < 4; ++r) {
        const auto v = static_cast<std::uint8_t>(3 - r);
        EXPECT_EQ(StoredRow(*image, r), (Bytes{v, v, v, v}));
    }
}

TEST(DibImageRowOrder, ImageWithoutPixelsStaysAsItIs) {
    DibImage image;
    image.SetRowOrder(true);
    ExpectEmpty(image);
}

// --- red and blue ---------------------------------------------------------------

TEST(DibImageSwapRedBlue, ExchangesFirstAndThirdBytesAndKeepsPadding) {
    const auto image = NewImage(5, 2, 24);  // 15 pixel bytes and 1 padding byte per row
    ASSERT_NE(image, nullptr);
    Bytes row(16);
    for (std::uint8_t i = 0; i < 15; ++i) row[i] = static_cast<std::uint8_t>(10 + i);
    row[15] = 0xEE;
    SetRow(*image, 0, row);
    SetRow(*image, 1, row);
    EXPECT_TRUE(image->SwapRedBlue());
    const Bytes expected = {12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19, 24, 23, 22, 0xEE};
    EXPECT_EQ(StoredRow(*image, 0), expected);
    EXPECT_EQ(StoredRow(*image, 1), expected);
}

TEST(DibImageSwapRedBlue, OtherDepthsAreNotWalkedInThreeByteSteps) {
    const auto image = NewImage(3, 1, 16);  // 6 pixel bytes, stride 8
    ASSERT_NE(image, nullptr);
    const Bytes row = {1, 2, 3, 4, 5, 6, 7, 8};
    SetRow(*image, 0, row);
    EXPECT_TRUE(image->SwapRedBlue());
    EXPECT_EQ(StoredRow(*image, 0), row);
}

// --- clone --------------------------------------------------------------------

TEST(DibImageClone, CopiesTheFullPaletteOfAnEightBitImageWithoutClrUsed) {
    const LoadedBlocks blocks = NewLoadedBlocks(3, 2, 8, 0, 256);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    SetRow(image, 1, {7, 8, 9, 0});
    const auto copy = image.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->headerKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(copy->pixelKind, MemoryKind::GlobalFixed);
    EXPECT_EQ(std::memcmp(copy->header, image.header, 40 + 1024), 0);
    EXPECT_EQ(StoredRow(*copy, 1), (Bytes{7, 8, 9, 0}));
    EXPECT_NE(copy->pixels, image.pixels);
}

TEST(DibImageClone, TrueColourCopiesTheHeaderAlone) {
    const auto image = NewImage(5, -2, 24);
    ASSERT_NE(image, nullptr);
    image_testing::FillPixels(*image, 0x5A);
    const auto copy = image->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->header, image->header, 40), 0);
    EXPECT_EQ(std::memcmp(copy->pixels, image->pixels, 32), 0);
}

TEST(DibImageClone, EmptyImageGivesAnEmptyCopy) {
    const DibImage image;
    const auto copy = image.Clone();
    ASSERT_NE(copy, nullptr);
    ExpectEmpty(*copy);
}

// A longer header keeps its palette further on; the copy is compact, so its
// palette must be the source's palette, not the source's extra header bytes.
TEST(DibImageClone, LongerHeaderCopiesThePaletteItPointsAt) {
    auto *block = static_cast<std::uint8_t *>(AllocBlock(MemoryKind::LocalFixed, 124 + 8));
    BitmapInfoHeader info{};
    ASSERT_TRUE(InitInfoHeader(&info, 3, 1, 1));
    info.biSize = 124;
    std::memset(block, 0xCC, 124);
    std::memcpy(block, &info, sizeof info);
    const RgbQuad palette[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::memcpy(block + 124, palette, sizeof palette);
    DibImage image;
    ASSERT_TRUE(image.Attach(block, MemoryKind::LocalFixed, AllocBlock(MemoryKind::LocalFixed, 4),
                             MemoryKind::LocalFixed));
    const auto copy = image.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->header->biSize, 40u);
    EXPECT_EQ(copy->Palette()[0], palette[0]);
    EXPECT_EQ(copy->Palette()[1], palette[1]);
}

// --- grey palette -------------------------------------------------------------

TEST(DibImageGreyPalette, WritesTheRampOfTheDepth) {
    const auto nibble = NewImage(1, 1, 4);
    ASSERT_NE(nibble, nullptr);
    nibble->FillGreyPalette();
    for (int i = 0; i < 16; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 17);
        EXPECT_EQ(nibble->Palette()[i], (RgbQuad{v, v, v, 0})) << i;
    }
    const auto mono = NewImage(1, 1, 1);
    ASSERT_NE(mono, nullptr);
    image_testing::SetPalette(*mono, {{9, 9, 9, 9}, {9, 9, 9, 9}});
    mono->FillGreyPalette();
    EXPECT_EQ(mono->Palette()[0], (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(mono->Palette()[1], (RgbQuad{255, 255, 255, 0}));
}

// The 24-bit header block is 40 bytes: any palette write would leave it.
TEST(DibImageGreyPalette, TrueColourWritesNothing) {
    const auto image = NewImage(2, 2, 24);
    ASSERT_NE(image, nullptr);
    const BitmapInfoHeader before = *image->header;
    image->FillGreyPalette();
    EXPECT_EQ(std::memcmp(&before, image->header, 40), 0);
}

// A short palette is written only as far as the block holds it.
TEST(DibImageGreyPalette, ShortPaletteIsWrittenOnlyWithinItsBlock) {
    const LoadedBlocks blocks = NewLoadedBlocks(2, 2, 8, 4, 4);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    image.FillGreyPalette();
    EXPECT_EQ(image.Palette()[3], (RgbQuad{3, 3, 3, 0}));
}

// --- header checks ------------------------------------------------------------

struct BadHeaderCase {
    const char *name;
    void (*spoil)(BitmapInfoHeader &);
};

class BadHeaderTest : public testing::TestWithParam<BadHeaderCase> {};

TEST_P(BadHeaderTest, IsRefusedBeforeAnyPixelIsRead) {
    const LoadedBlocks blocks = NewLoadedBlocks(3, 2, 8, 0, 256);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    GetParam().spoil(*image.header);
    const BitmapInfoHeader spoiled = *image.header;
    EXPECT_FALSE(image.HasReadableLayout());
    EXPECT_EQ(image.UnpackTo24(), nullptr);
    EXPECT_FALSE(image.ConvertDepth(24, 0));
    EXPECT_FALSE(image.Resample(2, 2));
    image.SetRowOrder(true);
    EXPECT_EQ(image.header, blocks.header);
    EXPECT_EQ(image.pixels, blocks.pixels);
    EXPECT_EQ(std::memcmp(&spoiled, image.header, 40), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeaderTest,
    testing::Values(BadHeaderCase{"NegativeWidth", [](BitmapInfoHeader &h) { h.biWidth = -3; }},
                    BadHeaderCase{"TwoBits", [](BitmapInfoHeader &h) { h.biBitCount = 2; }},
                    BadHeaderCase{"RunLength8", [](BitmapInfoHeader &h) { h.biCompression = kBiRle8; }},
                    BadHeaderCase{"RunLength4", [](BitmapInfoHeader &h) { h.biCompression = kBiRle4; }},
                    BadHeaderCase{"TooManyColours", [](BitmapInfoHeader &h) { h.biClrUsed = 257; }},
                    BadHeaderCase{"ShortHeader", [](BitmapInfoHeader &h) { h.biSize = 12; }},
                    BadHeaderCase{"MostNegativeHeight", [](BitmapInfoHeader &h) { h.biHeight = INT_MIN; }},
                    BadHeaderCase{"RowBytesOverflow",
                                  [](BitmapInfoHeader &h) {
                                      h.biWidth = 0x40000000;
                                      h.biHeight = 8;
                                  }},
                    BadHeaderCase{"StrideOverflow", [](BitmapInfoHeader &h) { h.biWidth = INT_MAX; }}),
    [](const testing::TestParamInfo<BadHeaderCase> &param) { return std::string(param.param.name); });

TEST(DibImageHeaderChecks, FourBitImageMayNotClaimMoreThanSixteenColours) {
    const LoadedBlocks blocks = NewLoadedBlocks(3, 2, 4, 17, 17);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    EXPECT_FALSE(image.ConvertDepth(24, 0));
    EXPECT_EQ(image.header->biBitCount, 4);
}

}  // namespace
