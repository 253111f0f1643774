#include "image/median_cut.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

ColourBucket::~ColourBucket() { std::free(data_); }

bool ColourBucket::Grow() {
    // 2n + 128 keeps the slack of a full grid near the pixel count itself; the
    // arithmetic is 64-bit so that a huge bucket saturates instead of wrapping.
    constexpr std::int64_t kMaxEntries = std::numeric_limits<std::int32_t>::max();
    const std::int64_t wanted = std::min<std::int64_t>(2 * std::int64_t{capacity_} + 128, kMaxEntries);
    if (wanted <= capacity_) return false;
    void *grown = std::realloc(data_, static_cast<std::size_t>(wanted) * 3);
    if (grown == nullptr) return false;
    data_ = static_cast<std::uint8_t *>(grown);
    capacity_ = static_cast<std::int32_t>(wanted);
    return true;
}

ColourBox::ColourBox(std::int32_t min_red, std::int32_t min_green, std::int32_t min_blue, std::int32_t size_red,
                     std::int32_t size_green, std::int32_t size_blue)
    : minimum{min_blue, min_green, min_red}, size{size_blue, size_green, size_red} {}

std::int32_t ColourBox::LongestSide() const { return std::max({size[0], size[1], size[2]}); }

namespace {

// Number of bits needed to write n: 1 -> 1, 255 -> 8, 256 -> 9; 0 -> 0.
int BitLength(std::int32_t n) {
    int bits = 0;
    for (auto v = static_cast<std::uint32_t>(n); v != 0; v >>= 1) ++bits;
    return bits;
}

// Calls visit(colour, inside) for every stored colour of the cells that overlap
// `ranges`; colours outside the ranges are skipped. Cells that lie wholly inside
// the ranges skip the per-colour test, which is what keeps a pass over a large
// box near the cost of reading its colours once.
template <typename Visit>
void VisitColours(const ColourBucket *grid, const ChannelRange ranges[3], Visit &&visit) {
    const ChannelRange &blue = ranges[kBlueChannel];
    const ChannelRange &green = ranges[kGreenChannel];
    const ChannelRange &red = ranges[kRedChannel];
    for (int rc = red.lowest >> 4; rc <= red.highest >> 4; ++rc) {
        const bool red_whole = rc * 16 >= red.lowest && rc * 16 + 15 <= red.highest;
        for (int gc = green.lowest >> 4; gc <= green.highest >> 4; ++gc) {
            const bool green_whole = gc * 16 >= green.lowest && gc * 16 + 15 <= green.highest;
            for (int bc = blue.lowest >> 4; bc <= blue.highest >> 4; ++bc) {
                const bool blue_whole = bc * 16 >= blue.lowest && bc * 16 + 15 <= blue.highest;
                const ColourBucket &bucket = grid[rc * 256 + gc * 16 + bc];
                const std::uint8_t *colour = bucket.data();
                const std::uint8_t *end = colour + static_cast<std::size_t>(bucket.count()) * 3;
                if (red_whole && green_whole && blue_whole) {
                    for (; colour != end; colour += 3) visit(colour);
                    continue;
                }
                for (; colour != end; colour += 3) {
                    if (colour[kBlueChannel] < blue.lowest || colour[kBlueChannel] > blue.highest) continue;
                    if (colour[kGreenChannel] < green.lowest || colour[kGreenChannel] > green.highest) continue;
                    if (colour[kRedChannel] < red.lowest || colour[kRedChannel] > red.highest) continue;
                    visit(colour);
                }
            }
        }
    }
}

void RangesOf(const ColourBox &box, ChannelRange ranges[3]) {
    for (int c = 0; c < 3; ++c) ranges[c] = {box.minimum[c], box.Highest(c)};
}

// Shrinks `box` to the tight bounds of the colours inside it.
void ShrinkToPixels(const ColourBucket *grid, ColourBox &box) {
    ChannelRange ranges[3];
    RangesOf(box, ranges);
    std::int32_t minimum[3];
    std::int32_t maximum[3];
    for (int c = 0; c < 3; ++c) {
        minimum[c] = ranges[c].highest;
        maximum[c] = ranges[c].lowest;
    }
    FindPixelBounds(grid, ranges, minimum, maximum);
    for (int c = 0; c < 3; ++c) {
        box.minimum[c] = minimum[c];
        box.size[c] = maximum[c] - minimum[c] + 1;
    }
}

}  // namespace

void FindPixelBounds(const ColourBucket *grid, const ChannelRange ranges[3], std::int32_t minimum[3],
                     std::int32_t maximum[3]) {
    // Locals rather than the caller's arrays keep the inner loop in registers.
    std::int32_t lo[3] = {minimum[0], minimum[1], minimum[2]};
    std::int32_t hi[3] = {maximum[0], maximum[1], maximum[2]};
    VisitColours(grid, ranges, [&](const std::uint8_t *colour) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<std::int32_t>(lo[c], colour[c]);
            hi[c] = std::max<std::int32_t>(hi[c], colour[c]);
        }
    });
    for (int c = 0; c < 3; ++c) {
        minimum[c] = lo[c];
        maximum[c] = hi[c];
    }
}

int MedianCutQuantizer::AddBox(const ColourBox &box) {
    if (box_count_ >= kMaxBoxes) return -1;
    auto *leaf = new (std::nothrow) SplitNode;
    if (leaf == nullptr) return -1;
    ColourBox &slot = boxes_[box_count_];
    slot = box;
    slot.node = leaf;
    // Every later leaf is adopted by its parent as soon as Build has made it.
    if (!root_) root_.reset(leaf);
    return box_count_++;
}

int MedianCutQuantizer::RemoveBox(int index) {
    if (box_count_ > 0) {
        --box_count_;
        boxes_[index] = boxes_[box_count_];
    }
    return box_count_;
}

bool MedianCutQuantizer::Build(const std::uint8_t *pixels, std::int32_t width, std::int32_t height,
                               int colours) {
    if (pixels == nullptr || width <= 0 || height <= 0 || colours < 1 || colours > 256) return false;
    const std::int64_t pixel_total = std::int64_t{width} * height;
    if (pixel_total > std::numeric_limits<std::int32_t>::max()) return false;

    // Sort every pixel into its cell and find the bounds of the whole image.
    std::unique_ptr<ColourBucket[]> grid(new (std::nothrow) ColourBucket[kBucketCount]);
    if (!grid) return false;
    std::int32_t minimum[3] = {pixels[0], pixels[1], pixels[2]};
    std::int32_t maximum[3] = {pixels[0], pixels[1], pixels[2]};
    const std::uint8_t *end = pixels + static_cast<std::size_t>(pixel_total) * 3;
    for (const std::uint8_t *colour = pixels; colour != end; colour += 3) {
        if (!grid[BucketOf(colour)].Push(colour)) return false;
        for (int c = 0; c < 3; ++c) {
            minimum[c] = std::min<std::int32_t>(minimum[c], colour[c]);
            maximum[c] = std::max<std::int32_t>(maximum[c], colour[c]);
        }
    }

    ColourBox whole(minimum[kRedChannel], minimum[kGreenChannel], minimum[kBlueChannel],
                    maximum[kRedChannel] - minimum[kRedChannel] + 1,
                    maximum[kGreenChannel] - minimum[kGreenChannel] + 1,
                    maximum[kBlueChannel] - minimum[kBlueChannel] + 1);
    whole.pixel_count = static_cast<std::int32_t>(pixel_total);
    if (AddBox(whole) < 0) return false;

    while (box_count_ < colours) {
        // Choose the box: bit length of its pixel count times its longest side;
        // only a strictly higher score displaces a choice, so ties keep the lowest slot.
        int chosen = 0;
        std::int64_t best_score = -1;
        for (int i = 0; i < box_count_; ++i) {
            const std::int64_t score = std::int64_t{BitLength(boxes_[i].pixel_count)} * boxes_[i].LongestSide();
            if (score > best_score) {
                best_score = score;
                chosen = i;
            }
        }
        const ColourBox parent = boxes_[chosen];
        // The best box is one colour: nothing is worth cutting any more, even
        // where a lower-scoring box still could be.
        if (parent.LongestSide() == 1) break;

        // Ties go to red before green before blue.
        int axis = kBlueChannel;
        if (parent.size[kRedChannel] >= parent.size[kGreenChannel] &&
            parent.size[kRedChannel] >= parent.size[kBlueChannel]) {
            axis = kRedChannel;
        } else if (parent.size[kGreenChannel] >= parent.size[kBlueChannel]) {
            axis = kGreenChannel;
        }
        const std::int32_t lowest = parent.minimum[axis];
        const std::int32_t highest = parent.Highest(axis);

        // Histogram of the box's pixels along the axis.
        std::int32_t counter[256] = {};
        std::int32_t total = 0;
        ChannelRange ranges[3];
        RangesOf(parent, ranges);
        VisitColours(grid.get(), ranges, [&](const std::uint8_t *colour) { ++counter[colour[axis]]; });
        for (std::int32_t v = lowest; v <= highest; ++v) total += counter[v];

        // The cut: the first value at which the low part holds half the pixels.
        std::int32_t below = counter[lowest];
        std::int32_t cut = lowest + 1;
        while (cut < highest && 2 * std::int64_t{below} < total) below += counter[cut++];

        // Replace the parent by its halves, low first; slot order follows from this.
        RemoveBox(chosen);
        ColourBox low = parent;
        low.size[axis] = cut - lowest;
        ColourBox high = parent;
        high.minimum[axis] = cut;
        high.size[axis] = highest - cut + 1;
        const int low_slot = AddBox(low);
        if (low_slot < 0) return false;
        parent.node->low.reset(boxes_[low_slot].node);
        const int high_slot = AddBox(high);
        if (high_slot < 0) return false;
        parent.node->high.reset(boxes_[high_slot].node);
        parent.node->axis = axis;
        parent.node->threshold = cut;
        boxes_[low_slot].pixel_count = below;
        boxes_[high_slot].pixel_count = total - below;

        ShrinkToPixels(grid.get(), boxes_[low_slot]);
        ShrinkToPixels(grid.get(), boxes_[high_slot]);
    }

    grid.reset();
    for (int k = 0; k < box_count_; ++k) boxes_[k].node->palette_index = static_cast<std::uint8_t>(k);
    IndexCells();
    return true;
}

void MedianCutQuantizer::IndexCells() {
    for (int cell = 0; cell < kBucketCount; ++cell) {
        const std::int32_t cell_lowest[3] = {(cell & 15) * 16, ((cell >> 4) & 15) * 16, (cell >> 8) * 16};
        const SplitNode *node = root_.get();
        while (node->axis >= 0) {
            const std::int32_t lo = cell_lowest[node->axis];
            if (lo + 15 < node->threshold) {
                node = node->low.get();
            } else if (lo >= node->threshold) {
                node = node->high.get();
            } else {
                break;
            }
        }
        cell_start_[cell] = node;
    }
}

std::uint8_t MedianCutQuantizer::Lookup(const std::uint8_t *bgr) const {
    const SplitNode *node = root_.get();
    while (node->axis >= 0) node = bgr[node->axis] < node->threshold ? node->low.get() : node->high.get();
    return node->palette_index;
}

std::uint8_t MedianCutQuantizer::LookupFromCell(const std::uint8_t *bgr) const {
    const SplitNode *node = cell_start_[BucketOf(bgr)];
    while (node->axis >= 0) node = bgr[node->axis] < node->threshold ? node->low.get() : node->high.get();
    return node->palette_index;
}

PaletteColour MedianCutQuantizer::PaletteEntry(int k) const {
    const ColourBox &box = boxes_[k];
    return PaletteColour{static_cast<std::uint8_t>(box.minimum[kBlueChannel] + box.size[kBlueChannel] / 2),
                         static_cast<std::uint8_t>(box.minimum[kGreenChannel] + box.size[kGreenChannel] / 2),
                         static_cast<std::uint8_t>(box.minimum[kRedChannel] + box.size[kRedChannel] / 2), 0};
}
