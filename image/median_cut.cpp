#include "image/median_cut.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

ColourBucket::~ColourBucket() {
    std::free(data_);
}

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

ColourBox::ColourBox(std::int32_t min_red, std::int32_t min_green, std::int32_t min_blue,
                     std::int32_t size_red, std::int32_t size_green, std::int32_t size_blue)
    : minimum{min_blue, min_green, min_red}, size{size_blue, size_green, size_red} {}

std::int32_t ColourBox::LongestSide() const {
    return std::max({size[0], size[1], size[2]});
}

namespace {

// Number of bits needed to write n: 1 -> 1, 255 -> 8, 256 -> 9; 0 -> 0.
int BitLength(std::int32_t n) {
    int bits = 0;
    for (auto v = static_cast<std::uint32_t>(n); v != 0; v >>= 1) ++bits;
    return bits;
}

// Visits the colours of `grid` that lie inside all three `ranges`, cell by
// cell over the cells that overlap them. A cell whose colours all lie inside
// (its own bounds within the ranges) goes whole to whole_cell(bucket, cell
// lowest values), which reads the cell's summaries instead of its colours; a
// cell whose colours all lie outside is skipped; in any other cell every colour
// goes to colour(bgr, inside) with inside 1 or 0, so that the callers can
// count it without a branch: where a box face cuts through a cell, inside and
// outside alternate at random and a branch would be mispredicted half the time.
template <typename WholeCell, typename Colour>
void VisitColours(const ColourBucket *grid, const ChannelRange ranges[3], WholeCell &&whole_cell,
                  Colour &&colour) {
    const ChannelRange &blue = ranges[kBlueChannel];
    const ChannelRange &green = ranges[kGreenChannel];
    const ChannelRange &red = ranges[kRedChannel];
    // v lies in [lowest, highest] exactly when v - lowest, taken unsigned, is at most the span.
    const auto span = [](const ChannelRange &range) {
        return static_cast<std::uint32_t>(range.highest - range.lowest);
    };
    const std::uint32_t blue_span = span(blue);
    const std::uint32_t green_span = span(green);
    const std::uint32_t red_span = span(red);
    for (int rc = red.lowest >> 4; rc <= red.highest >> 4; ++rc) {
        for (int gc = green.lowest >> 4; gc <= green.highest >> 4; ++gc) {
            for (int bc = blue.lowest >> 4; bc <= blue.highest >> 4; ++bc) {
                const ColourBucket &bucket = grid[rc * 256 + gc * 16 + bc];
                if (bucket.count() == 0) continue;
                bool all_inside = true;
                bool all_outside = false;
                for (int c = 0; c < 3; ++c) {
                    all_inside = all_inside && bucket.lowest(c) >= ranges[c].lowest &&
                                 bucket.highest(c) <= ranges[c].highest;
                    all_outside = all_outside || bucket.highest(c) < ranges[c].lowest ||
                                  bucket.lowest(c) > ranges[c].highest;
                }
                if (all_outside) continue;
                if (all_inside) {
                    const std::int32_t cell_lowest[3] = {bc * 16, gc * 16, rc * 16};
                    whole_cell(bucket, cell_lowest);
                    continue;
                }
                const std::uint8_t *entry = bucket.data();
                const std::uint8_t *end = entry + static_cast<std::size_t>(bucket.count()) * 3;
                for (; entry != end; entry += 3) {
                    const std::uint32_t inside =
                        static_cast<std::uint32_t>(
                            static_cast<std::uint32_t>(entry[kBlueChannel] - blue.lowest) <= blue_span) &
                        static_cast<std::uint32_t>(
                            static_cast<std::uint32_t>(entry[kGreenChannel] - green.lowest) <= green_span) &
                        static_cast<std::uint32_t>(
                            static_cast<std::uint32_t>(entry[kRedChannel] - red.lowest) <= red_span);
                    colour(entry, inside);
                }
            }
        }
    }
}

void RangesOf(const ColourBox &box, ChannelRange ranges[3]) {
    for (int c = 0; c < 3; ++c) ranges[c] = {box.minimum[c], box.Highest(c)};
}

// The colours of one box seen along one axis: for each axis value, how many
// colours of the box have it and the bounds of the two other channels
// (kOtherChannels order) among them. One pass gives both the histogram that
// places the cut and the tight bounds of the two halves on either side of it.
struct AxisProfile {
    std::int32_t count[256];
    std::uint8_t lowest[2][256];
    std::uint8_t highest[2][256];
};

void ProfileBox(const ColourBucket *grid, const ColourBox &box, int axis, AxisProfile &profile) {
    std::fill(std::begin(profile.count), std::end(profile.count), 0);
    std::memset(profile.lowest, 255, sizeof profile.lowest);
    std::memset(profile.highest, 0, sizeof profile.highest);
    const int other0 = kOtherChannels[axis][0];
    const int other1 = kOtherChannels[axis][1];
    ChannelRange ranges[3];
    RangesOf(box, ranges);
    VisitColours(
        grid, ranges,
        [&](const ColourBucket &bucket, const std::int32_t *cell_lowest) {
            const std::int32_t *cell_counts = bucket.histogram(axis);
            for (int v = 0; v < 16; ++v) {
                if (cell_counts[v] == 0) continue;
                const std::int32_t value = cell_lowest[axis] + v;
                profile.count[value] += cell_counts[v];
                for (int k = 0; k < 2; ++k) {
                    profile.lowest[k][value] =
                        std::min(profile.lowest[k][value], bucket.OtherLowest(axis, v, k));
                    profile.highest[k][value] =
                        std::max(profile.highest[k][value], bucket.OtherHighest(axis, v, k));
                }
            }
        },
        [&](const std::uint8_t *colour, std::uint32_t inside) {
            // An outside colour counts 0 and offers bounds that change nothing.
            const std::uint8_t value = colour[axis];
            const std::uint8_t keep_low = static_cast<std::uint8_t>(inside - 1);    // 0 inside, 255 outside
            const std::uint8_t keep_high = static_cast<std::uint8_t>(0u - inside);  // 255 inside, 0 outside
            profile.count[value] += static_cast<std::int32_t>(inside);
            profile.lowest[0][value] =
                std::min<std::uint8_t>(profile.lowest[0][value], colour[other0] | keep_low);
            profile.lowest[1][value] =
                std::min<std::uint8_t>(profile.lowest[1][value], colour[other1] | keep_low);
            profile.highest[0][value] =
                std::max<std::uint8_t>(profile.highest[0][value], colour[other0] & keep_high);
            profile.highest[1][value] =
                std::max<std::uint8_t>(profile.highest[1][value], colour[other1] & keep_high);
        });
}

// Sets `half` (a copy of the parent box) to the tight bounds of the profiled
// colours whose axis value lies in [from, to]; the half holds at least one.
void ShrinkToProfile(const AxisProfile &profile, int axis, std::int32_t from, std::int32_t to,
                     ColourBox &half) {
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t lowest[2] = {255, 255};
    std::int32_t highest[2] = {0, 0};
    for (std::int32_t v = from; v <= to; ++v) {
        if (profile.count[v] == 0) continue;
        if (first < 0) first = v;
        last = v;
        for (int k = 0; k < 2; ++k) {
            lowest[k] = std::min<std::int32_t>(lowest[k], profile.lowest[k][v]);
            highest[k] = std::max<std::int32_t>(highest[k], profile.highest[k][v]);
        }
    }
    half.minimum[axis] = first;
    half.size[axis] = last - first + 1;
    for (int k = 0; k < 2; ++k) {
        const int channel = kOtherChannels[axis][k];
        half.minimum[channel] = lowest[k];
        half.size[channel] = highest[k] - lowest[k] + 1;
    }
}

}  // namespace

void FindPixelBounds(const ColourBucket *grid, const ChannelRange ranges[3], std::int32_t minimum[3],
                     std::int32_t maximum[3]) {
    // Locals rather than the caller's arrays keep the inner loop in registers.
    std::int32_t lo[3] = {minimum[0], minimum[1], minimum[2]};
    std::int32_t hi[3] = {maximum[0], maximum[1], maximum[2]};
    VisitColours(
        grid, ranges,
        [&](const ColourBucket &bucket, const std::int32_t *) {
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min<std::int32_t>(lo[c], bucket.lowest(c));
                hi[c] = std::max<std::int32_t>(hi[c], bucket.highest(c));
            }
        },
        [&](const std::uint8_t *colour, std::uint32_t inside) {
            if (inside == 0) return;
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
    if (box_count_ >= kMaxBoxes || node_count_ >= kMaxNodes) return -1;
    nodes_[node_count_].reset(new (std::nothrow) SplitNode);
    SplitNode *leaf = nodes_[node_count_].get();
    if (leaf == nullptr) return -1;
    ++node_count_;
    ColourBox &slot = boxes_[box_count_];
    slot = box;
    slot.node = leaf;
    if (root_ == nullptr) root_ = leaf;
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

    AxisProfile profile;
    while (box_count_ < colours) {
        // Choose the box: bit length of its pixel count times its longest side;
        // only a strictly higher score displaces a choice, so ties keep the lowest slot.
        int chosen = 0;
        std::int64_t best_score = -1;
        for (int i = 0; i < box_count_; ++i) {
            const std::int64_t score =
                std::int64_t{BitLength(boxes_[i].pixel_count)} * boxes_[i].LongestSide();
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

        // Histogram of the box's pixels along the axis, with the bounds that the
        // halves will need, in one pass.
        ProfileBox(grid.get(), parent, axis, profile);
        const std::int32_t *counter = profile.count;
        std::int32_t total = 0;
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
        parent.node->low = boxes_[low_slot].node;
        const int high_slot = AddBox(high);
        if (high_slot < 0) return false;
        parent.node->high = boxes_[high_slot].node;
        parent.node->axis = axis;
        parent.node->threshold = cut;
        boxes_[low_slot].pixel_count = below;
        boxes_[high_slot].pixel_count = total - below;

        // Shrink each half to the tight bounds of its pixels, as FindPixelBounds
        // over its own ranges would find them, from the profile already made.
        ShrinkToProfile(profile, axis, lowest, cut - 1, boxes_[low_slot]);
        ShrinkToProfile(profile, axis, cut, highest, boxes_[high_slot]);
    }

    std::unique_ptr<std::int32_t[]> cell_pixels(new (std::nothrow) std::int32_t[kBucketCount]);
    if (!cell_pixels) return false;
    for (int cell = 0; cell < kBucketCount; ++cell) cell_pixels[cell] = grid[cell].count();
    grid.reset();
    for (int k = 0; k < box_count_; ++k) boxes_[k].node->palette_index = static_cast<std::uint8_t>(k);
    IndexCells(cell_pixels.get());
    return true;
}

void MedianCutQuantizer::IndexCells(const std::int32_t *cell_pixels) {
    // A table costs 4096 walks; below that many pixels the walks per pixel are cheaper.
    constexpr std::int32_t kPixelsForTable = 4096;
    for (int cell = 0; cell < kBucketCount; ++cell) {
        const std::int32_t cell_lowest[3] = {(cell & 15) * 16, ((cell >> 4) & 15) * 16, (cell >> 8) * 16};
        const SplitNode *node = root_;
        while (node->axis >= 0) {
            const std::int32_t lo = cell_lowest[node->axis];
            if (lo + 15 < node->threshold) {
                node = node->low;
            } else if (lo >= node->threshold) {
                node = node->high;
            } else {
                break;
            }
        }
        cell_start_[cell] = node;
        cell_tables_[cell].reset();
        if (node->axis < 0 || cell_pixels[cell] < kPixelsForTable) continue;

        // Without memory for a table the cell is simply walked pixel by pixel.
        cell_tables_[cell].reset(new (std::nothrow) std::uint8_t[4096]);
        if (!cell_tables_[cell]) continue;
        std::uint8_t colour[3];
        for (int offset = 0; offset < 4096; ++offset) {
            colour[kBlueChannel] = static_cast<std::uint8_t>(cell_lowest[kBlueChannel] + (offset & 15));
            colour[kGreenChannel] =
                static_cast<std::uint8_t>(cell_lowest[kGreenChannel] + ((offset >> 4) & 15));
            colour[kRedChannel] = static_cast<std::uint8_t>(cell_lowest[kRedChannel] + (offset >> 8));
            const SplitNode *leaf = node;
            while (leaf->axis >= 0) {
                leaf = colour[leaf->axis] < leaf->threshold ? leaf->low : leaf->high;
            }
            cell_tables_[cell][offset] = leaf->palette_index;
        }
    }
}

std::uint8_t MedianCutQuantizer::Lookup(const std::uint8_t *bgr) const {
    const SplitNode *node = root_;
    while (node->axis >= 0) node = bgr[node->axis] < node->threshold ? node->low : node->high;
    return node->palette_index;
}

PaletteColour MedianCutQuantizer::PaletteEntry(int k) const {
    const ColourBox &box = boxes_[k];
    return PaletteColour{static_cast<std::uint8_t>(box.minimum[kBlueChannel] + box.size[kBlueChannel] / 2),
                         static_cast<std::uint8_t>(box.minimum[kGreenChannel] + box.size[kGreenChannel] / 2),
                         static_cast<std::uint8_t>(box.minimum[kRedChannel] + box.size[kRedChannel] / 2), 0};
}
