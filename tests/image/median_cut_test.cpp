/*
 * Checks a median-cut colour quantizer in two ways: directly through its Build, box, palette and
 * lookup methods, and through the image depth conversion that drives it at 4 and 8 bits. One
 * six-pixel image, at 3 and at 2 colours, must give the same palette and indices in the quantizer,
 * the 8-bit driver and the 4-bit driver. Smaller tests fix the tie rules, the single-colour stop,
 * box removal, bucket growth and the grid bound search. A seeded random test then checks that the
 * boxes are tight and disjoint, cover every pixel, and that both lookups agree.
 */
#include "image/median_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "tests/image/pixel_fixtures.h"

namespace {

using pixel_fixtures::Bgr;
using pixel_fixtures::MakeImage24;
using pixel_fixtures::PaletteAt;
using pixel_fixtures::Row;
using pixel_fixtures::SameColour;

// Lays the colours out as the blue, green, red byte triples that Build and Lookup read, three
// bytes a pixel with no row padding.
std::vector<std::uint8_t> Packed(const std::vector<Bgr> &colours) {
    std::vector<std::uint8_t> bytes;
    for (const Bgr &c : colours) bytes.insert(bytes.end(), {c.blue, c.green, c.red});
    return bytes;
}

// (blue, green, red): two blacks, red, green, blue and a light grey.
const std::vector<Bgr> kSixPixels = {{0, 0, 0},   {0, 0, 0},   {0, 0, 255},
                                     {0, 255, 0}, {255, 0, 0}, {200, 200, 200}};

// One run over kSixPixels: the colour limit, the palette expected slot by slot, and the index
// expected for each pixel in order.
struct SixPixelCase {
    int colours;
    std::vector<Bgr> palette;
    std::vector<std::uint8_t> indices;
};

class SixPixelQuantize : public testing::TestWithParam<SixPixelCase> {};

// Builds straight from the packed bytes as a 6 x 1 image, so slot order, palette and both lookups
// can be seen without a driver in between.
TEST_P(SixPixelQuantize, PaletteAndIndicesFollowTheSlotOrder) {
    const SixPixelCase &c = GetParam();
    const std::vector<std::uint8_t> pixels = Packed(kSixPixels);
    MedianCutQuantizer quantizer;
    ASSERT_TRUE(quantizer.Build(pixels.data(), 6, 1, c.colours));
    // The six pixels hold five distinct colours, so the colour limit is what sets the count: 3
    // boxes in one case and 2 in the other.
    ASSERT_EQ(quantizer.box_count(), static_cast<int>(c.palette.size()));
    for (int k = 0; k < quantizer.box_count(); ++k) {
        const PaletteColour entry = quantizer.PaletteEntry(k);
        EXPECT_EQ(entry.blue, c.palette[k].blue) << "entry " << k;
        EXPECT_EQ(entry.green, c.palette[k].green) << "entry " << k;
        EXPECT_EQ(entry.red, c.palette[k].red) << "entry " << k;
        EXPECT_EQ(entry.reserved, 0);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(quantizer.Lookup(&pixels[3 * i]), c.indices[i]) << "pixel " << i;
        // LookupFromCell has to give the same answer as Lookup for every pixel, so a fault in
        // either path shows up here.
        EXPECT_EQ(quantizer.LookupFromCell(&pixels[3 * i]), c.indices[i]) << "pixel " << i;
    }
}

TEST_P(SixPixelQuantize, EightBitDriverWritesThePaletteAndTheIndices) {
    const SixPixelCase &c = GetParam();
    // Three by two, so that the indices cross a row and the height is odd in no way that hides an order
    // fault.
    auto image = MakeImage24(3, 2, kSixPixels);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(8, MakeDepthMode(DepthMethod::MedianCut, c.colours)));
    EXPECT_EQ(image->header->biBitCount, 8);
    // biClrUsed is 256 however few boxes were made; the test expects every entry past the last box
    // to be black.
    EXPECT_EQ(image->header->biClrUsed, 256u);
    for (int k = 0; k < 256; ++k) {
        const Bgr expected = k < static_cast<int>(c.palette.size()) ? c.palette[k] : Bgr{0, 0, 0};
        EXPECT_TRUE(SameColour(PaletteAt(*image, k), expected)) << "entry " << k;
    }
    // Pixel i sits in stored row i / 3 at column i % 3, because MakeImage24 fills the stored rows
    // in storage order.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Row(*image, i / 3)[i % 3], c.indices[i]) << "pixel " << i;
}

TEST_P(SixPixelQuantize, FourBitDriverPacksTwoIndicesAByte) {
    const SixPixelCase &c = GetParam();
    auto image = MakeImage24(6, 1, kSixPixels);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(4, MakeDepthMode(DepthMethod::MedianCut, c.colours)));
    EXPECT_EQ(image->header->biBitCount, 4);
    // The 4-bit image also reports its full table of 16 entries, with the unused ones zero.
    EXPECT_EQ(image->header->biClrUsed, 16u);
    for (int k = 0; k < 16; ++k) {
        const Bgr expected = k < static_cast<int>(c.palette.size()) ? c.palette[k] : Bgr{0, 0, 0};
        EXPECT_TRUE(SameColour(PaletteAt(*image, k), expected)) << "entry " << k;
    }
    for (int i = 0; i < 3; ++i) {
        // The first pixel of each pair takes the high nibble. With indices {1, 1, 0, 2, 1, 0} the
        // three bytes are 0x11, 0x02 and 0x10.
        EXPECT_EQ(Row(*image, 0)[i], (c.indices[2 * i] << 4) | c.indices[2 * i + 1]) << "byte " << i;
    }
}

// At 3 colours, red and grey share slot 0, whose colour is the centre of blue 0 to 200, green 0 to
// 200 and red 200 to 255. That gives (100, 100, 228), with 227.5 rounded up. The blacks and pure
// blue share slot 1, whose blue centre is 0 to 255, giving 128. At 2 colours the blacks, green and
// blue share slot 0 and centre on (128, 128, 0).
INSTANTIATE_TEST_SUITE_P(
    MedianCut, SixPixelQuantize,
    testing::Values(SixPixelCase{3, {{100, 100, 228}, {128, 0, 0}, {0, 255, 0}}, {1, 1, 0, 2, 1, 0}},
                    SixPixelCase{2, {{128, 128, 0}, {100, 100, 228}}, {0, 0, 1, 0, 0, 1}}));

TEST(MedianCut, SingleColourImageGivesOneBoxAndIndexZero) {
    auto image = MakeImage24(5, 3, std::vector<Bgr>(15, Bgr{10, 20, 30}));
    ASSERT_TRUE(image);
    // A count of 0 in the mode asks for the full palette, yet a single colour can make only one
    // box, so every pixel gets index 0.
    ASSERT_TRUE(image->ConvertDepth(8, MakeDepthMode(DepthMethod::MedianCut, 0)));
    EXPECT_TRUE(SameColour(PaletteAt(*image, 0), {10, 20, 30}));
    for (int k = 1; k < 256; ++k) EXPECT_TRUE(SameColour(PaletteAt(*image, k), {0, 0, 0})) << "entry " << k;
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Row(*image, y)[x], 0);
    }
}

TEST(MedianCut, StopsAtASingleColourBoxEvenWhenAnotherCouldBeCut) {
    // 1000 pixels of black score 10 x 1; the three reds spanning 252 ... 255 score 2 x 4.
    std::vector<Bgr> colours(1000, Bgr{0, 0, 0});
    colours.insert(colours.end(), {{0, 0, 252}, {0, 0, 253}, {0, 0, 255}});
    const std::vector<std::uint8_t> pixels = Packed(colours);
    MedianCutQuantizer quantizer;
    // Up to 256 boxes are allowed, but the build stops at 2. The best-scoring box is the black
    // one, which holds one colour and cannot be cut, and the reds are left whole rather than cut
    // instead.
    ASSERT_TRUE(quantizer.Build(pixels.data(), 1003, 1, 256));
    ASSERT_EQ(quantizer.box_count(), 2);
    EXPECT_EQ(quantizer.PaletteEntry(0).red, 0);
    // The red box spans 252 to 255, and its centre 253.5 rounds up to 254.
    EXPECT_EQ(quantizer.PaletteEntry(1).red, 254);
    // Pixel 1001 is red 253, one of the three reds, so it lands in box 1.
    EXPECT_EQ(quantizer.Lookup(&pixels[3 * 1001]), 1);
}

TEST(MedianCut, TwoRedsAreCutApartAndShrunkToThemselves) {
    const std::vector<std::uint8_t> pixels = Packed({{0, 0, 0}, {0, 0, 255}});
    MedianCutQuantizer quantizer;
    // One cut makes two boxes. Each is then shrunk to the colours it holds, which gives a red
    // extent of 1 at 0 and at 255.
    ASSERT_TRUE(quantizer.Build(pixels.data(), 2, 1, 16));
    ASSERT_EQ(quantizer.box_count(), 2);
    EXPECT_EQ(quantizer.box(0).minimum[kRedChannel], 0);
    EXPECT_EQ(quantizer.box(0).size[kRedChannel], 1);
    EXPECT_EQ(quantizer.box(1).minimum[kRedChannel], 255);
    EXPECT_EQ(quantizer.box(1).size[kRedChannel], 1);
    EXPECT_EQ(quantizer.PaletteEntry(0).red, 0);
    EXPECT_EQ(quantizer.PaletteEntry(1).red, 255);
    // The cut lies at 1: every red from 1 up belongs to the second box.
    const std::uint8_t one[3] = {0, 0, 1};
    EXPECT_EQ(quantizer.Lookup(one), 1);
}

// With 100 pixels at red 10 and one at red 20, the mean would be about 10, but the palette takes
// the midpoint of the range 10 to 20, which is 15.
TEST(MedianCut, PaletteColourIsTheBoxCentreNotTheMean) {
    std::vector<Bgr> colours(100, Bgr{0, 0, 10});
    colours.push_back({0, 0, 20});
    const std::vector<std::uint8_t> pixels = Packed(colours);
    MedianCutQuantizer quantizer;
    ASSERT_TRUE(quantizer.Build(pixels.data(), 101, 1, 1));
    ASSERT_EQ(quantizer.box_count(), 1);
    EXPECT_EQ(quantizer.PaletteEntry(0).red, 15);
}

struct AxisTieCase {
    const char *name;
    // far_corner and probe are both written as (blue, green, red).
    Bgr far_corner;  // the second pixel; the first is black
    Bgr probe;       // an unseen colour that only the chosen axis sends to box 1
};

class MedianCutAxisTie : public testing::TestWithParam<AxisTieCase> {};

// Black and one far corner with a limit of 2 give exactly one cut. The probe is above that cut
// only on the axis the rule should pick, and zero on the others. In GreenTiesBlueCutsGreen the far
// corner has blue 9, green 9 and red 5; green is picked, and the probe (0, 9, 0) lands in box 1.
TEST_P(MedianCutAxisTie, CutGoesToRedThenGreenThenBlue) {
    const AxisTieCase &c = GetParam();
    const std::vector<std::uint8_t> pixels = Packed({{0, 0, 0}, c.far_corner});
    MedianCutQuantizer quantizer;
    ASSERT_TRUE(quantizer.Build(pixels.data(), 2, 1, 2));
    // The probe is packed in blue, green, red order, the same layout Packed gives the pixels.
    const std::uint8_t probe[3] = {c.probe.blue, c.probe.green, c.probe.red};
    EXPECT_EQ(quantizer.Lookup(probe), 1);
    EXPECT_EQ(quantizer.LookupFromCell(probe), 1);
}

INSTANTIATE_TEST_SUITE_P(MedianCut, MedianCutAxisTie,
                         testing::Values(AxisTieCase{"AllSidesEqualCutsRed", {9, 9, 9}, {0, 0, 9}},
                                         AxisTieCase{"GreenTiesBlueCutsGreen", {9, 9, 5}, {0, 9, 0}},
                                         AxisTieCase{"BlueLongestCutsBlue", {9, 0, 0}, {9, 0, 0}}),
                         [](const testing::TestParamInfo<AxisTieCase> &param_info) {
                             // The case name becomes the test name suffix, so each name must be
                             // unique and a valid identifier.
                             return param_info.param.name;
                         });

TEST(MedianCut, EqualScoresChooseTheLowestSlot) {
    // The first cut (at red 4) leaves two boxes that both score 2 x 4; the second
    // cut takes slot 0, and removing it moves the high box into slot 0.
    const std::vector<std::uint8_t> pixels = Packed({{0, 0, 0}, {0, 0, 3}, {0, 0, 252}, {0, 0, 255}});
    MedianCutQuantizer quantizer;
    // A limit of 3 allows two cuts, and the second one is where the tie between slots shows.
    ASSERT_TRUE(quantizer.Build(pixels.data(), 4, 1, 3));
    ASSERT_EQ(quantizer.box_count(), 3);
    // After the high box moves into slot 0, the two halves of the low box are appended at slots 1
    // and 2, holding red 0 and red 3.
    EXPECT_EQ(quantizer.PaletteEntry(0).red, 254);
    EXPECT_EQ(quantizer.PaletteEntry(1).red, 0);
    EXPECT_EQ(quantizer.PaletteEntry(2).red, 3);
}

TEST(MedianCut, RemoveBoxMovesTheLastBoxIntoTheSlot) {
    MedianCutQuantizer quantizer;
    // AddBox returns the slot it filled, and the boxes go in at 0, 1 and 2. The first ColourBox
    // argument shows up as the red minimum read back below.
    ASSERT_EQ(quantizer.AddBox(ColourBox(0, 0, 0, 1, 1, 1)), 0);
    ASSERT_EQ(quantizer.AddBox(ColourBox(1, 0, 0, 1, 1, 1)), 1);
    ASSERT_EQ(quantizer.AddBox(ColourBox(2, 0, 0, 1, 1, 1)), 2);
    // Removing slot 0 of three moves the box from slot 2 into it. The value returned is 2, which
    // is both the slot the moved box left and the number of boxes still held.
    EXPECT_EQ(quantizer.RemoveBox(0), 2);
    EXPECT_EQ(quantizer.box(0).minimum[kRedChannel], 2);
    EXPECT_EQ(quantizer.box(1).minimum[kRedChannel], 1);
    // Removing the last slot moves nothing, and the value returned is 1.
    EXPECT_EQ(quantizer.RemoveBox(1), 1);
    EXPECT_EQ(quantizer.box(0).minimum[kRedChannel], 2);
}

// Each capacity is twice the previous one plus 128: 128, 384, 896, 1920, 3968. The 1921st push
// forces the fifth size.
TEST(MedianCut, BucketGrowsByTwicePlus128) {
    ColourBucket bucket;
    const std::uint8_t colour[3] = {1, 2, 3};
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 1921; ++i) {
        ASSERT_TRUE(bucket.Push(colour));
        // A capacity is recorded only when it changes, so the vector lists each growth step once.
        if (capacities.empty() || capacities.back() != bucket.capacity())
            capacities.push_back(bucket.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{128, 384, 896, 1920, 3968}));
    EXPECT_EQ(bucket.count(), 1921);
    // The colour from push 1921 starts at triple 1920, and its third byte is 3, which shows that
    // all three bytes are kept in push order.
    EXPECT_EQ(bucket.data()[3 * 1920 + 2], 3);
}

TEST(MedianCut, FindPixelBoundsSeesOnlyColoursInsideTheRanges) {
    std::vector<ColourBucket> grid(kBucketCount);
    const std::vector<std::uint8_t> colours =
        Packed({{5, 40, 100}, {30, 60, 90}, {200, 50, 95}, {20, 10, 120}});
    for (std::size_t i = 0; i < colours.size(); i += 3)
        ASSERT_TRUE(grid[BucketOf(&colours[i])].Push(&colours[i]));
    // Blue 0 ... 100, green 0 ... 255, red 90 ... 110: the third is out on blue, the fourth on red.
    const ChannelRange ranges[3] = {{0, 100}, {0, 255}, {90, 110}};
    // The bounds start inverted, with the minimum at the top of each range and the maximum at the
    // bottom. FindPixelBounds can then only lower the minimum and raise the maximum toward the
    // colours it finds.
    std::int32_t minimum[3] = {100, 255, 110};
    std::int32_t maximum[3] = {0, 0, 90};
    FindPixelBounds(grid.data(), ranges, minimum, maximum);
    EXPECT_EQ(minimum[kBlueChannel], 5);
    EXPECT_EQ(maximum[kBlueChannel], 30);
    EXPECT_EQ(minimum[kGreenChannel], 40);
    EXPECT_EQ(maximum[kGreenChannel], 60);
    EXPECT_EQ(minimum[kRedChannel], 90);
    // Only the first two colours fall inside all three ranges. Their reds are 100 and 90, so the
    // red bounds come out as 90 to 100.
    EXPECT_EQ(maximum[kRedChannel], 100);
}

TEST(MedianCut, BuildRefusesAnEmptyImage) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    MedianCutQuantizer quantizer;
    // A zero width and a zero height are both refused, and neither call leaves a box behind.
    EXPECT_FALSE(quantizer.Build(pixel, 0, 1, 16));
    EXPECT_FALSE(quantizer.Build(pixel, 1, 0, 16));
    EXPECT_EQ(quantizer.box_count(), 0);
}

// 32 x 32 distinct colours, none black, so every palette entry that a box fills differs from the zero fill.
std::unique_ptr<DibImage> ManyColours() {
    std::vector<Bgr> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Blue and green step by 8 on x and y, so all 1024 colours are distinct. Red has its
            // low bit set, which keeps even x = y = 0 from being black.
            colours.push_back({static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                               static_cast<std::uint8_t>(((x ^ y) * 8) | 1)});
        }
    }
    return MakeImage24(32, 32, colours);
}

struct ColourCountCase {
    std::uint32_t bits;
    std::uint32_t requested;  // bits 16 to 23 of the mode word
    int expected;
};

class MedianCutColourCount : public testing::TestWithParam<ColourCountCase> {};

// Entries that are not black are counted as filled. Every image colour has red of at least 1, so a
// filled box never centres on black.
TEST_P(MedianCutColourCount, ModeWordSetsThePaletteSize) {
    const ColourCountCase &c = GetParam();
    auto image = ManyColours();
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(c.bits, MakeDepthMode(DepthMethod::MedianCut, c.requested)));
    const int entries = 1 << c.bits;
    int filled = 0;
    for (int k = 0; k < entries; ++k) filled += !SameColour(PaletteAt(*image, k), {0, 0, 0});
    EXPECT_EQ(filled, c.expected);
}

// A request above the table size is cut to fit, so 32 becomes 16 at 4 bits. A request of 0 fills
// the whole table: 16 or 256 entries.
INSTANTIATE_TEST_SUITE_P(MedianCut, MedianCutColourCount,
                         testing::Values(ColourCountCase{4, 8, 8}, ColourCountCase{8, 8, 8},
                                         ColourCountCase{4, 32, 16}, ColourCountCase{8, 32, 32},
                                         ColourCountCase{4, 0, 16}, ColourCountCase{8, 0, 256}));

TEST(MedianCut, OddWidthLeavesTheLastLowNibbleZero) {
    auto image = MakeImage24(3, 1, {{0, 0, 0}, {0, 0, 255}, {0, 0, 255}});
    ASSERT_TRUE(image);
    // Black gets index 0 and red gets index 1, which packs as 0x01 and then 0x10. The second
    // nibble of the last byte has no pixel and stays zero.
    ASSERT_TRUE(image->ConvertDepth(4, MakeDepthMode(DepthMethod::MedianCut, 2)));
    EXPECT_EQ(Row(*image, 0)[0], 0x01);
    EXPECT_EQ(Row(*image, 0)[1], 0x10);
}

TEST(MedianCut, TopDownImageStaysTopDown) {
    // The negative height makes the image top-down, so the grey pixels sit in stored row 2.
    auto image = MakeImage24(2, -3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}});
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ConvertDepth(8, MakeDepthMode(DepthMethod::MedianCut, 0)));
    EXPECT_EQ(image->header->biHeight, -3);
    EXPECT_EQ(Row(*image, 0)[0], 0);
    // The grey in stored row 2 gets index 1, which shows that the rows were not flipped during
    // conversion.
    EXPECT_EQ(Row(*image, 2)[1], 1);
}

TEST(MedianCut, PalettedSourceGetsANewPalette) {
    DibImage image;
    ASSERT_TRUE(image.Create(2, 1, 8));
    // Palette() returns a read-only pointer, and the test writes two entries through it to set up
    // a paletted source.
    RgbQuad *palette = const_cast<RgbQuad *>(image.Palette());
    // The RgbQuad fields go blue, green, red, reserved, so entry 7 is red 200 and entry 9 is green
    // 100.
    palette[7] = RgbQuad{0, 0, 200, 0};
    palette[9] = RgbQuad{0, 100, 0, 0};
    image.pixels[0] = 7;
    image.pixels[1] = 9;
    ASSERT_TRUE(image.ConvertDepth(8, MakeDepthMode(DepthMethod::MedianCut, 0)));
    // Cut on red: green 100 lies below the cut, so its box comes first.
    EXPECT_TRUE(SameColour(PaletteAt(image, 0), {0, 100, 0}));
    EXPECT_TRUE(SameColour(PaletteAt(image, 1), {0, 0, 200}));
    // Pixel 0 held palette index 7, the red, which now maps to new slot 1.
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.pixels[1], 0);
}

}  // namespace

namespace {

// Pseudo-random pixels from a fixed generator, clustered so that cuts pass
// through grid cells and some colours repeat.
std::vector<std::uint8_t> ClusteredPixels(int count, std::uint32_t seed, std::uint32_t spread) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t state = seed;
    auto next = [&state] {
        // A linear congruential step. A fixed seed makes every run draw the same pixels.
        state = state * 1664525u + 1013904223u;
        // Only the top 8 bits of the state are returned, the best-mixed part of the LCG.
        return state >> 24;
    };
    for (int i = 0; i < count; ++i) {
        // The centre is 0, 64, 128 or 192 and is shared by all three channels, so the pixels
        // gather in four groups along the grey diagonal.
        const std::uint32_t centre = (next() & 3) * 64;
        // With a spread of 64 the largest value is 192 + 63 = 255, so nothing wraps when cast to a
        // byte.
        for (int c = 0; c < 3; ++c) pixels.push_back(static_cast<std::uint8_t>(centre + next() % spread));
    }
    return pixels;
}

struct InvariantCase {
    int colours;
    std::uint32_t spread;  // of each cluster, per channel
};

class MedianCutInvariants : public testing::TestWithParam<InvariantCase> {};

TEST_P(MedianCutInvariants, BoxesAreTightDisjointLeavesAndBothLookupsAgree) {
    const int colours = GetParam().colours;
    // 20000 pixels are built as 200 x 100. The seed depends on the colour count, so each case
    // draws different pixels.
    const std::vector<std::uint8_t> pixels = ClusteredPixels(20000, 7u + colours, GetParam().spread);
    MedianCutQuantizer quantizer;
    ASSERT_TRUE(quantizer.Build(pixels.data(), 200, 100, colours));
    ASSERT_GE(quantizer.box_count(), 2);

    // Each box is the tight bound of the pixels inside it, as FindPixelBounds sees them.
    std::vector<ColourBucket> grid(kBucketCount);
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        ASSERT_TRUE(grid[BucketOf(&pixels[i])].Push(&pixels[i]));
    std::int64_t pixel_sum = 0;
    for (int k = 0; k < quantizer.box_count(); ++k) {
        const ColourBox &box = quantizer.box(k);
        ChannelRange ranges[3];
        std::int32_t minimum[3];
        std::int32_t maximum[3];
        for (int c = 0; c < 3; ++c) {
            // The search ranges are the box's own bounds, and the start values are inverted as in
            // the test above. A tight box gives back exactly its own limits.
            ranges[c] = {box.minimum[c], box.Highest(c)};
            minimum[c] = ranges[c].highest;
            maximum[c] = ranges[c].lowest;
        }
        FindPixelBounds(grid.data(), ranges, minimum, maximum);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(minimum[c], box.minimum[c]) << "box " << k << " channel " << c;
            EXPECT_EQ(maximum[c], box.Highest(c)) << "box " << k << " channel " << c;
        }
        pixel_sum += box.pixel_count;
    }
    // The pixel counts across all boxes must add up to the pixel total, so no pixel is lost or
    // counted twice.
    EXPECT_EQ(pixel_sum, 20000);

    // Every pixel lies in the box whose index the tree gives it, and in no other.
    std::vector<std::int32_t> counted(quantizer.box_count(), 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        // Lookup walks the tree that the cuts made. Its index must be in range and must match the
        // grid-cell path.
        const std::uint8_t index = quantizer.Lookup(&pixels[i]);
        ASSERT_LT(index, quantizer.box_count());
        ASSERT_EQ(quantizer.LookupFromCell(&pixels[i]), index);
        ++counted[index];
        for (int k = 0; k < quantizer.box_count(); ++k) {
            const ColourBox &box = quantizer.box(k);
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                inside = inside && pixels[i + c] >= box.minimum[c] && pixels[i + c] <= box.Highest(c);
            // A pixel has to be inside the box it was given and outside every other box, which
            // makes the boxes disjoint over the image's colours.
            EXPECT_EQ(inside, k == index) << "pixel " << i / 3 << " box " << k;
        }
    }
    for (int k = 0; k < quantizer.box_count(); ++k)
        EXPECT_EQ(counted[k], quantizer.box(k).pixel_count) << "box " << k;

    // Colours the image does not hold reach a leaf too, the same way by both lookups.
    for (int v = 0; v < 4096; ++v) {
        // The multiplications wrap modulo 256, which spreads the probes over colours the image
        // mostly does not hold.
        const std::uint8_t colour[3] = {static_cast<std::uint8_t>(v * 37), static_cast<std::uint8_t>(v * 11),
                                        static_cast<std::uint8_t>(v / 16)};
        EXPECT_EQ(quantizer.LookupFromCell(colour), quantizer.Lookup(colour));
    }
}

// A spread of 16 crowds each cluster of 5000 pixels into one cell, which then gets a table of its own.
INSTANTIATE_TEST_SUITE_P(MedianCut, MedianCutInvariants,
                         testing::Values(InvariantCase{2, 64}, InvariantCase{16, 64}, InvariantCase{100, 64},
                                         InvariantCase{256, 64}, InvariantCase{256, 16},
                                         InvariantCase{64, 16}));

}  // namespace
