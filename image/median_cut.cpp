#include "image/median_cut.h"

#include <algorithm>
#include <bit>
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

void ColourBucket::ClearSummaries() {
    std::memset(lowest_, 255, sizeof lowest_);
    std::memset(highest_, 0, sizeof highest_);
    std::memset(histogram_, 0, sizeof histogram_);
    std::memset(other_lowest_, 255, sizeof other_lowest_);
    std::memset(other_highest_, 0, sizeof other_highest_);
}

void ColourBucket::Summarise(std::uint32_t *scratch) {
    ClearSummaries();
    sorted_ = false;
    const std::uint8_t *const end = data_ + static_cast<std::size_t>(count_) * 3;
    const auto summarise_each = [&] {
        for (const std::uint8_t *entry = data_; entry != end; entry += 3) AddToSummaries(entry, 1);
    };
    if (count_ < kSortedMinimum || scratch == nullptr) {
        summarise_each();
        return;
    }

    // A counting sort by the colour's place inside the cell, which all the
    // bucket's colours share.
    const std::uint8_t cell[3] = {static_cast<std::uint8_t>(data_[0] & 0xF0),
                                  static_cast<std::uint8_t>(data_[1] & 0xF0),
                                  static_cast<std::uint8_t>(data_[2] & 0xF0)};
    std::fill(scratch, scratch + 4096, 0u);
    for (const std::uint8_t *entry = data_; entry != end; entry += 3) {
        ++scratch[((entry[kRedChannel] & 15) << 8) | ((entry[kGreenChannel] & 15) << 4) |
                  (entry[kBlueChannel] & 15)];
    }
    // The sorted colours are written back from their counts, with each
    // distinct colour summarised once.
    std::uint8_t *out = data_;
    for (int offset = 0; offset < 4096; ++offset) {
        const std::uint32_t n = scratch[offset];
        if (n == 0) continue;
        std::uint8_t colour[3];
        colour[kBlueChannel] = static_cast<std::uint8_t>(cell[kBlueChannel] | (offset & 15));
        colour[kGreenChannel] = static_cast<std::uint8_t>(cell[kGreenChannel] | ((offset >> 4) & 15));
        colour[kRedChannel] = static_cast<std::uint8_t>(cell[kRedChannel] | (offset >> 8));
        AddToSummaries(colour, static_cast<std::int32_t>(n));
        for (std::uint32_t i = 0; i < n; ++i, out += 3) std::memcpy(out, colour, 3);
    }
    // Where each run of one red and green begins: the counts summed by
    // place, a run spanning the 16 blues of its red and green.
    std::int32_t start = 0;
    for (int run = 0; run < 256; ++run) {
        run_starts_[run] = start;
        for (int b = 0; b < 16; ++b) start += static_cast<std::int32_t>(scratch[(run << 4) | b]);
    }
    run_starts_[256] = start;
    sorted_ = true;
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

// Calls visit(bucket, cell lowest values, inside) for every non-empty cell of
// `grid` that overlaps the three `ranges` and may hold a colour inside them;
// bit c of `inside` is set when all the cell's colours lie inside the range of
// channel c. Cells whose colours all lie outside one range are skipped.
template <typename Visit>
void VisitCells(const ColourBucket *grid, const ChannelRange ranges[3], Visit &&visit) {
    const ChannelRange &blue = ranges[kBlueChannel];
    const ChannelRange &green = ranges[kGreenChannel];
    const ChannelRange &red = ranges[kRedChannel];
    for (int rc = red.lowest >> 4; rc <= red.highest >> 4; ++rc) {
        for (int gc = green.lowest >> 4; gc <= green.highest >> 4; ++gc) {
            for (int bc = blue.lowest >> 4; bc <= blue.highest >> 4; ++bc) {
                const ColourBucket &bucket = grid[rc * 256 + gc * 16 + bc];
                if (bucket.count() == 0) continue;
                unsigned inside = 0;
                bool all_outside = false;
                for (int c = 0; c < 3; ++c) {
                    if (bucket.lowest(c) >= ranges[c].lowest && bucket.highest(c) <= ranges[c].highest) {
                        inside |= 1u << c;
                    }
                    all_outside = all_outside || bucket.highest(c) < ranges[c].lowest ||
                                  bucket.lowest(c) > ranges[c].highest;
                }
                if (all_outside) continue;
                const std::int32_t cell_lowest[3] = {bc * 16, gc * 16, rc * 16};
                visit(bucket, cell_lowest, inside);
            }
        }
    }
}

// Calls colour(bgr, inside) for every colour of `bucket`, with inside 1 when it
// lies inside all three `ranges` and 0 otherwise, so that the callers can count
// it without a branch: where a box face cuts through an unsorted cell, inside
// and outside alternate at random and a branch would be mispredicted half the time.
template <typename Colour>
void ScanColours(const ColourBucket &bucket, const ChannelRange ranges[3], Colour &&colour) {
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
    const std::uint8_t *entry = bucket.data();
    const std::uint8_t *end = entry + static_cast<std::size_t>(bucket.count()) * 3;
    for (; entry != end; entry += 3) {
        const std::uint32_t inside =
            static_cast<std::uint32_t>(static_cast<std::uint32_t>(entry[kBlueChannel] - blue.lowest) <=
                                       blue_span) &
            static_cast<std::uint32_t>(static_cast<std::uint32_t>(entry[kGreenChannel] - green.lowest) <=
                                       green_span) &
            static_cast<std::uint32_t>(static_cast<std::uint32_t>(entry[kRedChannel] - red.lowest) <=
                                       red_span);
        colour(entry, inside);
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

// First entry in [first, last) of the colours `data` whose blue has low four
// bits of at least `blue`; the entries there are one run, sorted by blue.
std::int32_t FirstBlueAtOrAbove(const std::uint8_t *data, std::int32_t first, std::int32_t last, int blue) {
    while (first < last) {
        const std::int32_t middle = first + (last - first) / 2;
        if ((data[static_cast<std::size_t>(middle) * 3 + kBlueChannel] & 15) < blue) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    return first;
}

// Adds the colours of a sorted cell that lie inside the ranges, run by run:
// the colours sharing red and green are one run sorted by blue, found from the
// bucket's run starts, the part inside a blue range by search; on the red or
// green axis a run counts at once, with its blue bounds at its ends.
void ProfileSortedCell(const ColourBucket &bucket, const std::int32_t *cell_lowest,
                       const ChannelRange ranges[3], int axis, AxisProfile &profile) {
    int from[3];
    int to[3];
    for (int c = 0; c < 3; ++c) {
        from[c] = std::max(ranges[c].lowest - cell_lowest[c], 0);
        to[c] = std::min(ranges[c].highest - cell_lowest[c], 15);
    }
    const std::uint8_t *data = bucket.data();
    const std::int32_t *run_starts = bucket.run_starts();
    const bool all_blue = from[kBlueChannel] == 0 && to[kBlueChannel] == 15;
    for (int r = from[kRedChannel]; r <= to[kRedChannel]; ++r) {
        const int red = cell_lowest[kRedChannel] + r;
        for (int g = from[kGreenChannel]; g <= to[kGreenChannel]; ++g) {
            std::int32_t begin = run_starts[(r << 4) | g];
            std::int32_t end = run_starts[((r << 4) | g) + 1];
            if (!all_blue && begin != end) {
                begin = FirstBlueAtOrAbove(data, begin, end, from[kBlueChannel]);
                end = FirstBlueAtOrAbove(data, begin, end, to[kBlueChannel] + 1);
            }
            if (begin == end) continue;
            const int green = cell_lowest[kGreenChannel] + g;
            const std::uint8_t *run = data + static_cast<std::size_t>(begin) * 3;
            const std::uint8_t *run_end = data + static_cast<std::size_t>(end) * 3;
            if (axis == kBlueChannel) {
                // Green and red are the run's own, so the bounds change once per blue value present.
                std::uint32_t present = 0;
                for (const std::uint8_t *entry = run; entry != run_end; entry += 3) {
                    ++profile.count[entry[kBlueChannel]];
                    present |= 1u << (entry[kBlueChannel] & 15);
                }
                for (; present != 0; present &= present - 1) {
                    const int value = cell_lowest[kBlueChannel] + std::countr_zero(present);
                    profile.lowest[0][value] = std::min<std::uint8_t>(profile.lowest[0][value], green);
                    profile.highest[0][value] = std::max<std::uint8_t>(profile.highest[0][value], green);
                    profile.lowest[1][value] = std::min<std::uint8_t>(profile.lowest[1][value], red);
                    profile.highest[1][value] = std::max<std::uint8_t>(profile.highest[1][value], red);
                }
                continue;
            }
            // Red or green axis: kOtherChannels puts blue first, then the channel fixed with the value.
            const int value = axis == kRedChannel ? red : green;
            const int other = axis == kRedChannel ? green : red;
            profile.count[value] += end - begin;
            profile.lowest[0][value] = std::min(profile.lowest[0][value], run[kBlueChannel]);
            profile.highest[0][value] = std::max(profile.highest[0][value], (run_end - 3)[kBlueChannel]);
            profile.lowest[1][value] = std::min<std::uint8_t>(profile.lowest[1][value], other);
            profile.highest[1][value] = std::max<std::uint8_t>(profile.highest[1][value], other);
        }
    }
}

void ProfileBox(const ColourBucket *grid, const ColourBox &box, int axis, AxisProfile &profile) {
    std::fill(std::begin(profile.count), std::end(profile.count), 0);
    std::memset(profile.lowest, 255, sizeof profile.lowest);
    std::memset(profile.highest, 0, sizeof profile.highest);
    const int other0 = kOtherChannels[axis][0];
    const int other1 = kOtherChannels[axis][1];
    const unsigned others_inside = (1u << other0) | (1u << other1);
    ChannelRange ranges[3];
    RangesOf(box, ranges);
    VisitCells(
        grid, ranges, [&](const ColourBucket &bucket, const std::int32_t *cell_lowest, unsigned inside) {
            if ((inside & others_inside) == others_inside) {
                // Only the axis can leave colours out, and the summaries count by axis value.
                const std::int32_t *cell_counts = bucket.histogram(axis);
                const int from = std::max(ranges[axis].lowest - cell_lowest[axis], 0);
                const int to = std::min(ranges[axis].highest - cell_lowest[axis], 15);
                for (int v = from; v <= to; ++v) {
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
                return;
            }
            if (bucket.sorted()) {
                ProfileSortedCell(bucket, cell_lowest, ranges, axis, profile);
                return;
            }
            ScanColours(bucket, ranges, [&](const std::uint8_t *colour, std::uint32_t inside_all) {
                // An outside colour counts 0 and offers bounds that change nothing.
                const std::uint8_t value = colour[axis];
                const auto keep_low = static_cast<std::uint8_t>(inside_all - 1);    // 0 inside, 255 outside
                const auto keep_high = static_cast<std::uint8_t>(0u - inside_all);  // 255 inside, 0 outside
                profile.count[value] += static_cast<std::int32_t>(inside_all);
                profile.lowest[0][value] =
                    std::min<std::uint8_t>(profile.lowest[0][value], colour[other0] | keep_low);
                profile.lowest[1][value] =
                    std::min<std::uint8_t>(profile.lowest[1][value], colour[other1] | keep_low);
                profile.highest[0][value] =
                    std::max<std::uint8_t>(profile.highest[0][value], colour[other0] & keep_high);
                profile.highest[1][value] =
                    std::max<std::uint8_t>(profile.highest[1][value], colour[other1] & keep_high);
            });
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
    VisitCells(grid, ranges, [&](const ColourBucket &bucket, const std::int32_t *, unsigned inside) {
        if (inside == 7) {
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min<std::int32_t>(lo[c], bucket.lowest(c));
                hi[c] = std::max<std::int32_t>(hi[c], bucket.highest(c));
            }
            return;
        }
        ScanColours(bucket, ranges, [&](const std::uint8_t *colour, std::uint32_t inside_all) {
            if (inside_all == 0) return;
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min<std::int32_t>(lo[c], colour[c]);
                hi[c] = std::max<std::int32_t>(hi[c], colour[c]);
            }
        });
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

    // Sort every pixel into its cell, then summarise (and sort) each cell; the
    // bounds of the whole image follow from the cells'.
    std::unique_ptr<ColourBucket[]> grid(new (std::nothrow) ColourBucket[kBucketCount]);
    if (!grid) return false;
    const std::uint8_t *end = pixels + static_cast<std::size_t>(pixel_total) * 3;
    for (const std::uint8_t *colour = pixels; colour != end; colour += 3) {
        if (!grid[BucketOf(colour)].Append(colour)) return false;
    }
    // Without the counters the cells stay unsorted and are read colour by colour.
    std::unique_ptr<std::uint32_t[]> sort_counters(new (std::nothrow) std::uint32_t[4096]);
    std::int32_t minimum[3] = {255, 255, 255};
    std::int32_t maximum[3] = {0, 0, 0};
    for (int cell = 0; cell < kBucketCount; ++cell) {
        ColourBucket &bucket = grid[cell];
        bucket.Summarise(sort_counters.get());
        if (bucket.count() == 0) continue;
        for (int c = 0; c < 3; ++c) {
            minimum[c] = std::min<std::int32_t>(minimum[c], bucket.lowest(c));
            maximum[c] = std::max<std::int32_t>(maximum[c], bucket.highest(c));
        }
    }
    sort_counters.reset();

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
    // A table takes 4 KB, so only a cell of at least as many pixels gets one,
    // which keeps the tables within a byte per pixel.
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
        const int from[3] = {0, 0, 0};
        const int to[3] = {15, 15, 15};
        PaintCellTable(node, cell_lowest, from, to, cell_tables_[cell].get());
    }
}

void MedianCutQuantizer::PaintCellTable(const SplitNode *node, const std::int32_t *cell_lowest,
                                        const int *from, const int *to, std::uint8_t *table) {
    int lo[3] = {from[0], from[1], from[2]};
    int hi[3] = {to[0], to[1], to[2]};
    // The high part of a split continues here; the low part recurses, so the
    // depth stays within the tree's.
    while (node->axis >= 0) {
        const int axis = node->axis;
        const int threshold = node->threshold - cell_lowest[axis];
        if (hi[axis] < threshold) {
            node = node->low;
        } else if (lo[axis] >= threshold) {
            node = node->high;
        } else {
            int low_to[3] = {hi[0], hi[1], hi[2]};
            low_to[axis] = threshold - 1;
            PaintCellTable(node->low, cell_lowest, lo, low_to, table);
            lo[axis] = threshold;
            node = node->high;
        }
    }
    for (int r = lo[kRedChannel]; r <= hi[kRedChannel]; ++r) {
        for (int g = lo[kGreenChannel]; g <= hi[kGreenChannel]; ++g) {
            std::memset(table + ((r << 8) | (g << 4) | lo[kBlueChannel]), node->palette_index,
                        static_cast<std::size_t>(hi[kBlueChannel] - lo[kBlueChannel] + 1));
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
