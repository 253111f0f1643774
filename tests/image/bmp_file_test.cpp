#include "image/bmp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "image/bitmap_header.h"
#include "image/image_blocks.h"
#include "platform/local_memory.h"
#include "tests/support/bmp_file.h"

namespace {

using testing_support::BmpFields;
using testing_support::BuildBmp;
using testing_support::Colour;
using Bytes = std::vector<std::uint8_t>;

// The two blocks a load hands over, freed as the receiver would free them.
struct Loaded : HandedOverBlocks {
    const std::uint8_t *palette() const { return static_cast<const std::uint8_t *>(header) + 40; }
    Bytes pixel_bytes() const {
        const auto *p = static_cast<const std::uint8_t *>(pixels);
        return Bytes(p, p + info().biSizeImage);
    }
};

bool Read(const std::string &file, Loaded &loaded, const ImageReadOptions &options = {}) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(file.data());
    std::string problem;
    return ReadBmpFile(data, file.size(), options, &loaded.header, &loaded.pixels, &problem);
}

// Three pixels wide (odd, so rows carry padding), two rows that differ.
BmpFields OddImage(std::uint16_t bits, bool top_down) {
    BmpFields spec;
    spec.width = 3;
    spec.height = top_down ? -2 : 2;
    spec.bits = bits;
    const std::uint32_t stride = (bits * 3u + 31) / 32 * 4;
    for (std::uint32_t r = 0; r < 2; ++r)
        for (std::uint32_t i = 0; i < stride; ++i)
            spec.pixels.push_back(static_cast<std::uint8_t>(17 * r + 3 * i + 1));
    if (bits <= 8) {
        const std::size_t entries = bits == 1 ? 2 : bits == 4 ? 5 : 7;
        spec.clr_used = bits == 1 ? 0 : static_cast<std::uint32_t>(entries);
        for (std::size_t i = 0; i < entries; ++i)
            spec.palette.push_back(Colour{static_cast<std::uint8_t>(10 + i),
                                          static_cast<std::uint8_t>(100 + i),
                                          static_cast<std::uint8_t>(200 + i)});
    }
    return spec;
}

class BmpDepthTest : public testing::TestWithParam<std::tuple<std::uint16_t, bool>> {};

TEST_P(BmpDepthTest, LoadsRowsAndPaletteAtTheFileDepth) {
    const auto [bits, top_down] = GetParam();
    const BmpFields spec = OddImage(bits, top_down);
    Loaded loaded;
    ASSERT_TRUE(Read(BuildBmp(spec), loaded));
    const BitmapInfoHeader &info = loaded.info();
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 3);
    EXPECT_EQ(info.biHeight, spec.height);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, bits);
    EXPECT_EQ(info.biCompression, 0u);
    EXPECT_EQ(info.biClrUsed, spec.clr_used);
    EXPECT_EQ(info.biSizeImage, spec.pixels.size());
    EXPECT_EQ(loaded.pixel_bytes(), spec.pixels);
    for (std::size_t i = 0; i < spec.palette.size(); ++i) {
        const std::uint8_t *entry = loaded.palette() + 4 * i;
        EXPECT_EQ(entry[0], spec.palette[i].blue);
        EXPECT_EQ(entry[2], spec.palette[i].red);
    }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndOrders, BmpDepthTest,
                         testing::Combine(testing::Values<std::uint16_t>(1, 4, 8, 16, 24, 32),
                                          testing::Bool()));

TEST(BmpReader, StandardMasksAreTheStoredLayout) {
    BmpFields sixteen = OddImage(16, false);
    sixteen.compression = kBiBitfields;
    sixteen.masks = {0x7C00, 0x03E0, 0x001F};
    Loaded a;
    ASSERT_TRUE(Read(BuildBmp(sixteen), a));
    EXPECT_EQ(a.info().biCompression, kBiRgb);
    EXPECT_EQ(a.pixel_bytes(), sixteen.pixels);

    BmpFields wide = OddImage(32, true);
    wide.info_size = 124;
    wide.compression = kBiBitfields;
    wide.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    Loaded b;
    ASSERT_TRUE(Read(BuildBmp(wide), b));
    EXPECT_EQ(b.info().biSize, 40u);
    EXPECT_EQ(b.pixel_bytes(), wide.pixels);
}

TEST(BmpReader, LongHeaderPaletteIsFoundAfterIt) {
    BmpFields spec = OddImage(8, false);
    spec.info_size = 108;
    Loaded loaded;
    ASSERT_TRUE(Read(BuildBmp(spec), loaded));
    EXPECT_EQ(loaded.palette()[4 * 6 + 2], 206);
}

TEST(BmpReader, GapBeforeThePixelsIsSkipped) {
    BmpFields spec = OddImage(24, false);
    spec.pixel_offset = 200;
    Loaded loaded;
    ASSERT_TRUE(Read(BuildBmp(spec), loaded));
    EXPECT_EQ(loaded.pixel_bytes(), spec.pixels);
}

// --- refusals ---------------------------------------------------------------------

struct BadBmpCase {
    const char *name;
    void (*spoil)(BmpFields &);
    std::size_t cut = 0;  // bytes cut from the file's end
};

class BadBmpTest : public testing::TestWithParam<BadBmpCase> {};

TEST_P(BadBmpTest, IsRefusedWithNothingAllocated) {
    BmpFields spec = OddImage(8, false);
    GetParam().spoil(spec);
    std::string file = BuildBmp(spec);
    file.resize(file.size() - GetParam().cut);
    Loaded loaded;
    EXPECT_FALSE(Read(file, loaded));
    EXPECT_EQ(loaded.header, nullptr);
    EXPECT_EQ(loaded.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadBmpTest,
    testing::Values(BadBmpCase{"CoreHeader", [](BmpFields &s) { s.info_size = 12; }},
                    BadBmpCase{"UnknownHeaderSize", [](BmpFields &s) { s.info_size = 64; }},
                    BadBmpCase{"TwoPlanes", [](BmpFields &s) { s.planes = 2; }},
                    BadBmpCase{"TwoBits", [](BmpFields &s) { s.bits = 2; }},
                    BadBmpCase{"ZeroWidth", [](BmpFields &s) { s.width = 0; }},
                    BadBmpCase{"NegativeWidth", [](BmpFields &s) { s.width = -3; }},
                    BadBmpCase{"ZeroHeight", [](BmpFields &s) { s.height = 0; }},
                    BadBmpCase{"MostNegativeHeight", [](BmpFields &s) { s.height = INT_MIN; }},
                    BadBmpCase{"RunLength8TopDown",
                               [](BmpFields &s) { s.compression = kBiRle8, s.height = -2; }},
                    BadBmpCase{"RunLength4At8Bits", [](BmpFields &s) { s.compression = kBiRle4; }},
                    BadBmpCase{"EmbeddedStream", [](BmpFields &s) { s.compression = 4; }},
                    BadBmpCase{"TooManyColours", [](BmpFields &s) { s.clr_used = 257; }},
                    BadBmpCase{"RowBytesOverflow", [](BmpFields &s) { s.width = 0x40000000, s.height = 16; }},
                    BadBmpCase{"StrideOverflow", [](BmpFields &s) { s.width = INT_MAX; }},
                    BadBmpCase{"PaletteOverlapsPixels", [](BmpFields &s) { s.pixel_offset = 60; }},
                    BadBmpCase{"PixelsMissing", [](BmpFields &s) { s.pixels.clear(); }},
                    BadBmpCase{"ShortLastRow", [](BmpFields &) {}, 1},
                    BadBmpCase{"FileHeaderOnly", [](BmpFields &s) { s.pixels.clear(); }, 40 + 28}),
    [](const testing::TestParamInfo<BadBmpCase> &param) { return std::string(param.param.name); });

TEST(BmpReader, MasksOtherThanTheStoredLayoutAreRefused) {
    BmpFields spec = OddImage(16, false);
    spec.compression = kBiBitfields;
    spec.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5 would be read as 5-5-5
    Loaded loaded;
    EXPECT_FALSE(Read(BuildBmp(spec), loaded));
    BmpFields paletted = OddImage(8, false);
    paletted.compression = kBiBitfields;
    paletted.masks = {0x7C00, 0x03E0, 0x001F};
    EXPECT_FALSE(Read(BuildBmp(paletted), loaded));
}

TEST(BmpReader, TruncatedRowsAreReadAsFarAsTheyGoOnlyWhenAsked) {
    const BmpFields spec = OddImage(24, false);
    std::string file = BuildBmp(spec);
    file.resize(file.size() - 5);
    const auto *data = reinterpret_cast<const std::uint8_t *>(file.data());
    Loaded refused;
    std::string problem;
    EXPECT_FALSE(ReadBmpFile(data, file.size(), {}, &refused.header, &refused.pixels, &problem));
    EXPECT_EQ(problem, "truncated: it holds 19 of the 24 bytes of pixels its header announces");
    EXPECT_EQ(refused.pixels, nullptr);

    ImageReadOptions accept;
    accept.accept_truncated = true;
    Loaded loaded;
    ASSERT_TRUE(ReadBmpFile(data, file.size(), accept, &loaded.header, &loaded.pixels, &problem));
    EXPECT_NE(problem.find("truncated"), std::string::npos);
    Bytes expected = spec.pixels;
    std::fill(expected.end() - 5, expected.end(), 0);
    EXPECT_EQ(loaded.pixel_bytes(), expected);
}

TEST(BmpReader, SizesBeyondTheLimitsAreRefusedBeforeAllocating) {
    // 5 x 5 rows of 24 bits: 25 pixels, 80 bytes of padded rows.
    BmpFields spec = OddImage(24, false);
    spec.width = 5;
    spec.height = 5;
    spec.pixels.assign(80, 7);
    const std::string file = BuildBmp(spec);
    const auto *data = reinterpret_cast<const std::uint8_t *>(file.data());
    struct Case {
        std::uint64_t most_pixels, most_bytes;
        bool read;
    };
    for (const Case &c : {Case{25, 80, true}, Case{24, 80, false}, Case{25, 79, false}}) {
        ImageReadOptions options;
        options.most_pixels = c.most_pixels;
        options.most_bytes = c.most_bytes;
        Loaded loaded;
        std::string problem;
        EXPECT_EQ(ReadBmpFile(data, file.size(), options, &loaded.header, &loaded.pixels, &problem), c.read)
            << c.most_pixels << " " << c.most_bytes;
        if (!c.read) {
            EXPECT_EQ(problem.rfind("announces 5 x 5 pixels", 0), 0u) << problem;
        }
    }
}

}  // namespace
