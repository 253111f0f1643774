// The quantizer against a plain rendering of the median cut: every pass reads
// every pixel, with no grid, no summaries and no sorted cells, so that the
// shortcuts of the real one must give the same boxes, slots and lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/median_cut.h"

namespace {

// A box with inclusive bounds per channel, the number of pixels inside it and the tree node that
// stands for it.
struct PlainBox {
    int lowest[3];
    int highest[3];
    std::int32_t pixels;
    int node;
};

// axis -1 marks a leaf; otherwise values below threshold on that channel go to low and the rest to
// high.
struct PlainNode {
    int axis = -1;
    int threshold = 0;
    int low = -1;
    int high = -1;
    int palette_index = 0;
};

// The cut as a list of boxes in slot order and a tree of nodes, made by
// reading every pixel in every pass.
struct PlainMedianCut {
    std::vector<PlainBox> boxes;
    std::vector<PlainNode> nodes;

    // Walks from node 0 to a leaf and returns the slot stored there; the node's axis indexes bgr
    // directly.
    int Lookup(const std::uint8_t *bgr) const {
        int node = 0;
        while (nodes[node].axis >= 0) {
            node = bgr[nodes[node].axis] < nodes[node].threshold ? nodes[node].low : nodes[node].high;
        }
        return nodes[node].palette_index;
    }
};

bool Inside(const std::uint8_t *bgr, const PlainBox &box) {
    for (int c = 0; c < 3; ++c) {
        if (bgr[c] < box.lowest[c] || bgr[c] > box.highest[c]) return false;
    }
    return true;
}

// Tightens the box to the smallest and largest values, per channel, of the pixels inside it.
void ShrinkPlain(const std::vector<std::uint8_t> &pixels, PlainBox &box) {
    int lowest[3] = {255, 255, 255};
    int highest[3] = {0, 0, 0};
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        if (!Inside(&pixels[i], box)) continue;
        for (int c = 0; c < 3; ++c) {
            lowest[c] = std::min<int>(lowest[c], pixels[i + c]);
            highest[c] = std::max<int>(highest[c], pixels[i + c]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        box.lowest[c] = lowest[c];
        box.highest[c] = highest[c];
    }
}

// Inclusive length, so bounds 10 and 12 give 3.
int Side(const PlainBox &box, int c) {
    return box.highest[c] - box.lowest[c] + 1;
}

// Each round takes the box whose score, bit length of its pixel count times its longest side, is
// highest, ties going to the lower slot; 1000 pixels (10 bits) with a longest side of 20 score
// 200.
PlainMedianCut CutPlainly(const std::vector<std::uint8_t> &pixels, int colours) {
    PlainMedianCut cut;
    PlainBox whole{{0, 0, 0}, {255, 255, 255}, static_cast<std::int32_t>(pixels.size() / 3), 0};
    ShrinkPlain(pixels, whole);
    cut.boxes.push_back(whole);
    cut.nodes.emplace_back();
    while (static_cast<int>(cut.boxes.size()) < colours) {
        int chosen = 0;
        long best = -1;
        for (int i = 0; i < static_cast<int>(cut.boxes.size()); ++i) {
            const PlainBox &box = cut.boxes[i];
            int bits = 0;
            for (std::uint32_t n = static_cast<std::uint32_t>(box.pixels); n != 0; n >>= 1) ++bits;
            const long score = long{bits} * std::max({Side(box, 0), Side(box, 1), Side(box, 2)});
            if (score > best) {
                best = score;
                chosen = i;
            }
        }
        const PlainBox parent = cut.boxes[chosen];
        // Only the chosen box is checked, so the cut ends at a single-colour box even if others
        // could still split.
        if (std::max({Side(parent, 0), Side(parent, 1), Side(parent, 2)}) == 1) break;
        // The longest side is cut, ties going to index 2, picked as kRedChannel, then index 1,
        // picked as kGreenChannel.
        int axis = kBlueChannel;
        if (Side(parent, 2) >= Side(parent, 1) && Side(parent, 2) >= Side(parent, 0)) {
            axis = kRedChannel;
        } else if (Side(parent, 1) >= Side(parent, 0)) {
            axis = kGreenChannel;
        }
        std::int32_t counter[256] = {};
        std::int32_t total = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            if (!Inside(&pixels[i], parent)) continue;
            ++counter[pixels[i + axis]];
            ++total;
        }
        const int lowest = parent.lowest[axis];
        const int highest = parent.highest[axis];
        std::int32_t below = counter[lowest];
        // t starts one above the lowest value and never passes highest, so each half keeps at
        // least one value; values 10, 10, 11, 12 have 2 of 4 below at once, giving t = 11 and
        // halves 10..10 and 11..12.
        int t = lowest + 1;
        while (t < highest && 2 * below < total) below += counter[t++];

        // The chosen slot takes the last box and the halves are appended, the slot order the
        // quantizer must reproduce.
        cut.boxes[chosen] = cut.boxes.back();
        cut.boxes.pop_back();
        PlainBox low = parent;
        low.highest[axis] = t - 1;
        low.pixels = below;
        low.node = static_cast<int>(cut.nodes.size());
        PlainBox high = parent;
        high.lowest[axis] = t;
        high.pixels = total - below;
        high.node = low.node + 1;
        cut.nodes.resize(cut.nodes.size() + 2);
        // The parent's leaf becomes a split at t, with the halves as the next two nodes.
        cut.nodes[parent.node] = PlainNode{axis, t, low.node, high.node, 0};
        ShrinkPlain(pixels, low);
        ShrinkPlain(pixels, high);
        cut.boxes.push_back(low);
        cut.boxes.push_back(high);
    }
    // Each leaf's palette index is its box's final slot.
    for (int k = 0; k < static_cast<int>(cut.boxes.size()); ++k)
        cut.nodes[cut.boxes[k].node].palette_index = k;
    return cut;
}

// How the test picture's channels are drawn: each channel is a gradient over
// the picture scaled by `slope`, plus noise of `noise` values (a power of two),
// so that narrow ranges crowd a few grid cells and cuts pass through them.
struct PictureCase {
    const char *name;
    std::int32_t width;
    std::int32_t height;
    int colours;
    int slope[3];  // gradient end value per channel, blue, green, red
    int noise[3];
};

// Lets parameter printing show only the case name.
void PrintTo(const PictureCase &c, std::ostream *out) {
    *out << c.name;
}

// Blue runs along x, green along y and red along x + y, each plus generator noise below `noise`
// and clipped at 255; the seed follows the width.
std::vector<std::uint8_t> DrawPicture(const PictureCase &c) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t state = 2024u + static_cast<std::uint32_t>(c.width);
    for (std::int32_t y = 0; y < c.height; ++y) {
        for (std::int32_t x = 0; x < c.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                state = state * 1664525u + 1013904223u;
                const int along = ch == 0   ? x * c.slope[0] / c.width
                                  : ch == 1 ? y * c.slope[1] / c.height
                                            : (x + y) * c.slope[2] / (c.width + c.height);
                const int v =
                    along + static_cast<int>((state >> 16) % static_cast<std::uint32_t>(c.noise[ch]));
                pixels.push_back(static_cast<std::uint8_t>(std::min(v, 255)));
            }
        }
    }
    return pixels;
}

class MedianCutAgainstPlainCut : public testing::TestWithParam<PictureCase> {};

TEST_P(MedianCutAgainstPlainCut, SameBoxesSlotsAndIndices) {
    const PictureCase &c = GetParam();
    const std::vector<std::uint8_t> pixels = DrawPicture(c);
    const PlainMedianCut plain = CutPlainly(pixels, c.colours);

    MedianCutQuantizer quantizer;
    ASSERT_TRUE(quantizer.Build(pixels.data(), c.width, c.height, c.colours));
    ASSERT_EQ(quantizer.box_count(), static_cast<int>(plain.boxes.size()));
    // Boxes must match slot for slot in bounds and pixel count.
    for (int k = 0; k < quantizer.box_count(); ++k) {
        const ColourBox &box = quantizer.box(k);
        const PlainBox &expected = plain.boxes[k];
        for (int ch = 0; ch < 3; ++ch) {
            ASSERT_EQ(box.minimum[ch], expected.lowest[ch]) << "box " << k << " channel " << ch;
            ASSERT_EQ(box.Highest(ch), expected.highest[ch]) << "box " << k << " channel " << ch;
        }
        ASSERT_EQ(box.pixel_count, expected.pixels) << "box " << k;
    }
    // Both lookup paths must give the plain tree's slot for every pixel of the picture.
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        const int expected = plain.Lookup(&pixels[i]);
        ASSERT_EQ(quantizer.Lookup(&pixels[i]), expected) << "pixel " << i / 3;
        ASSERT_EQ(quantizer.LookupFromCell(&pixels[i]), expected) << "pixel " << i / 3;
    }
    // Colours the picture does not hold, across the whole cube.
    for (std::uint32_t v = 0; v < (1u << 24); v += 4099) {
        // The step 4099 visits 4094 colours; the low byte is the first channel, the next the
        // second, the top the third.
        const std::uint8_t colour[3] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                        static_cast<std::uint8_t>(v >> 16)};
        ASSERT_EQ(quantizer.LookupFromCell(colour), plain.Lookup(colour)) << "colour " << v;
    }
}

// Narrow channels crowd thousands of pixels into each cell, so that cuts on
// every axis pass through sorted cells; the wide ones leave cells small.
INSTANTIATE_TEST_SUITE_P(
    MedianCut, MedianCutAgainstPlainCut,
    testing::Values(PictureCase{"CrowdedCells256", 191, 157, 256, {24, 20, 16}, {16, 8, 32}},
                    PictureCase{"CrowdedCells16", 191, 157, 16, {24, 20, 16}, {16, 8, 32}},
                    PictureCase{"WideBlueNarrowRest", 203, 149, 256, {224, 4, 8}, {32, 4, 4}},
                    PictureCase{"WideGreen", 160, 190, 100, {4, 200, 12}, {8, 32, 8}},
                    PictureCase{"WholeCube", 173, 211, 256, {128, 128, 128}, {128, 128, 128}},
                    PictureCase{"PhotographLike", 256, 256, 256, {32, 32, 32}, {16, 16, 16}},
                    PictureCase{"FewColours", 97, 61, 256, {2, 2, 2}, {2, 2, 2}}),
    [](const testing::TestParamInfo<PictureCase> &param) { return std::string(param.param.name); });

}  // namespace
