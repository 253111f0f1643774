// Median-cut palettes: the colour cube is cut into boxes at the pixel median of
// their longest side, and the cuts are kept as a tree of two-way splits through
// which any colour, also one the image does not contain, finds its palette index.
//
// Colours are 3-byte triples in the order blue, green, red, as UnpackTo24 packs
// them; a channel number is the byte's position in the triple.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

constexpr int kBlueChannel = 0;
constexpr int kGreenChannel = 1;
constexpr int kRedChannel = 2;

// The bucket grid cuts the cube into 16 x 16 x 16 cells by the top four bits of
// each channel.
constexpr int kBucketCount = 4096;

// Index of the grid cell that holds the colour `bgr` (3 bytes).
inline int BucketOf(const std::uint8_t *bgr) {
    return (bgr[kRedChannel] >> 4) * 256 + (bgr[kGreenChannel] >> 4) * 16 + (bgr[kBlueChannel] >> 4);
}

// The two channels other than each axis, in channel order.
constexpr int kOtherChannels[3][2] = {
    {kGreenChannel, kRedChannel}, {kBlueChannel, kRedChannel}, {kBlueChannel, kGreenChannel}};

// A growable list of 3-byte colours, duplicates kept. Owns its storage.
class ColourBucket {
public:
    // A bucket of at least this many colours is sorted by Summarise, so that a
    // box face cutting through its cell reads runs instead of every colour.
    static constexpr std::int32_t kSortedMinimum = 1024;

    ColourBucket() { ClearSummaries(); }
    ColourBucket(const ColourBucket &) = delete;
    ColourBucket &operator=(const ColourBucket &) = delete;
    ~ColourBucket();

    // Appends the colour `bgr` (3 bytes) and widens lowest() / highest() to it.
    // Full storage grows to 2 x capacity + 128 entries. False, with the bucket as
    // it was, when that memory cannot be had.
    bool Push(const std::uint8_t *bgr) {
        if (!Append(bgr)) return false;
        for (int c = 0; c < 3; ++c) {
            if (bgr[c] < lowest_[c]) lowest_[c] = bgr[c];
            if (bgr[c] > highest_[c]) highest_[c] = bgr[c];
        }
        return true;
    }
    // Push without widening the bounds, for a bucket that gets Summarise before
    // any summary is read.
    bool Append(const std::uint8_t *bgr) {
        if (count_ >= capacity_ && !Grow()) return false;
        std::memcpy(data_ + static_cast<std::size_t>(count_) * 3, bgr, 3);
        ++count_;
        return true;
    }

    // Recomputes every summary from the stored colours, which must all lie in
    // one grid cell (BucketOf). A bucket of at least kSortedMinimum colours is
    // first put in (red, green, blue) order, using `scratch` (4096 counters)
    // when it is not null; sorted() tells which.
    void Summarise(std::uint32_t *scratch);

    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }
    // count() entries of 3 bytes; null while the bucket has never held a colour.
    const std::uint8_t *data() const { return data_; }
    // True when the colours are in order of red, then green, then blue, so
    // that the colours sharing red and green form one run sorted by blue.
    bool sorted() const { return sorted_; }
    // For a sorted bucket, where the run of each red and green (low four bits,
    // red << 4 | green) begins among the colours, and count() at [256]: 257 entries.
    const std::int32_t *run_starts() const { return run_starts_; }

    // Summaries, so that a pass over a box can take a cell that lies wholly
    // inside it without reading its colours: the lowest and highest value on
    // each channel (kept by Push and Summarise; meaningless while count() is 0);
    // and, made by Summarise, for each channel as axis and each of the 16 values
    // the cell spans on it (value & 15), how many colours have that value and the
    // bounds of the two other channels (kOtherChannels order) among them.
    std::uint8_t lowest(int channel) const { return lowest_[channel]; }
    std::uint8_t highest(int channel) const { return highest_[channel]; }
    const std::int32_t *histogram(int axis) const { return histogram_[axis]; }
    std::uint8_t OtherLowest(int axis, int v, int k) const { return other_lowest_[axis][v][k]; }
    std::uint8_t OtherHighest(int axis, int v, int k) const { return other_highest_[axis][v][k]; }

private:
    bool Grow();
    void ClearSummaries();
    // Adds `weight` colours `bgr` to the summaries.
    void AddToSummaries(const std::uint8_t *bgr, std::int32_t weight) {
        for (int c = 0; c < 3; ++c) {
            if (bgr[c] < lowest_[c]) lowest_[c] = bgr[c];
            if (bgr[c] > highest_[c]) highest_[c] = bgr[c];
        }
        for (int axis = 0; axis < 3; ++axis) {
            const int v = bgr[axis] & 15;
            histogram_[axis][v] += weight;
            for (int k = 0; k < 2; ++k) {
                const std::uint8_t other = bgr[kOtherChannels[axis][k]];
                if (other < other_lowest_[axis][v][k]) other_lowest_[axis][v][k] = other;
                if (other > other_highest_[axis][v][k]) other_highest_[axis][v][k] = other;
            }
        }
    }

    std::int32_t capacity_ = 0;
    std::uint8_t *data_ = nullptr;
    std::int32_t count_ = 0;
    bool sorted_ = false;
    std::uint8_t lowest_[3];
    std::uint8_t highest_[3];
    std::int32_t histogram_[3][16];
    std::uint8_t other_lowest_[3][16][2];
    std::uint8_t other_highest_[3][16][2];
    // Left unwritten unless the bucket is sorted.
    std::int32_t run_starts_[257];
};

struct SplitNode;

// One box of the cut: an axis-aligned block of the colour cube, indexed by
// channel number. A side counts values: highest - lowest + 1.
struct ColourBox {
    ColourBox() = default;
    ColourBox(std::int32_t min_red, std::int32_t min_green, std::int32_t min_blue, std::int32_t size_red,
              std::int32_t size_green, std::int32_t size_blue);

    std::int32_t LongestSide() const;
    std::int32_t Highest(int channel) const { return minimum[channel] + size[channel] - 1; }

    std::int32_t minimum[3] = {0, 0, 0};
    std::int32_t size[3] = {0, 0, 0};
    std::int32_t pixel_count = 0;
    // The tree leaf standing for this box; owned by the tree, not by the box.
    SplitNode *node = nullptr;
};

// A node of the tree of cuts. A colour whose value on `axis` is below
// `threshold` goes to `low`, any other to `high`. A leaf has axis -1. Nodes are
// owned by the quantizer that made them; the children are links, not owners.
struct SplitNode {
    std::int32_t axis = -1;
    std::int32_t threshold = 0;
    SplitNode *low = nullptr;
    SplitNode *high = nullptr;
    std::uint8_t palette_index = 0;
};

// Inclusive range of values on one channel.
struct ChannelRange {
    std::int32_t lowest;
    std::int32_t highest;
};

// Widens minimum[c] / maximum[c] (indexed by channel number) to every colour of
// `grid` (kBucketCount buckets) that lies inside all three `ranges` (indexed by
// channel number). Only the cells that overlap the ranges are visited. The caller
// seeds each minimum with its range's highest value and each maximum with its
// lowest, so a range holding no colour comes back with minimum > maximum.
void FindPixelBounds(const ColourBucket *grid, const ChannelRange ranges[3], std::int32_t minimum[3],
                     std::int32_t maximum[3]);

// A palette colour: blue, green, red, reserved (0), as the palette stores it.
struct PaletteColour {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t reserved;
};

// Builds a palette of at most `colours` entries by median cut and maps colours to
// it. One quantizer serves one image: construct, Build once, then PaletteEntry
// and Lookup. It owns its whole tree.
class MedianCutQuantizer {
public:
    static constexpr int kMaxBoxes = 260;

    MedianCutQuantizer() = default;
    MedianCutQuantizer(const MedianCutQuantizer &) = delete;
    MedianCutQuantizer &operator=(const MedianCutQuantizer &) = delete;

    // Every node the quantizer can make: the first box and two per cut.
    static constexpr int kMaxNodes = 2 * kMaxBoxes;

    // Copies `box` into slot box_count() with a new leaf of its own, which becomes
    // the root when there is none yet. Returns the slot, or -1 (nothing added)
    // when all slots or nodes are used or the leaf cannot be allocated.
    int AddBox(const ColourBox &box);
    // Moves the last box into slot `index` and drops the count by one; the
    // removed box's node stays in the tree. Returns the new box count.
    int RemoveBox(int index);

    // Cuts the `width` x `height` pixels of `pixels` (3 bytes each, no row
    // padding) into at most `colours` (1 ... 256) boxes. False when there is no
    // pixel, `colours` is out of range, or memory runs out; the quantizer must
    // then not be used for a palette.
    bool Build(const std::uint8_t *pixels, std::int32_t width, std::int32_t height, int colours);

    // Palette index of the colour `bgr` (3 bytes), found from the root down.
    std::uint8_t Lookup(const std::uint8_t *bgr) const;
    // The same index, found through the colour's grid cell: from a table of the
    // cell's 4096 colours where Build made one (cells that held many pixels and
    // that a cut passes through), else from the deepest node that holds the whole
    // cell. Valid after a successful Build; meant for mapping whole images.
    std::uint8_t LookupFromCell(const std::uint8_t *bgr) const {
        const int cell = BucketOf(bgr);
        if (const std::uint8_t *table = cell_tables_[cell].get()) {
            return table[((bgr[kRedChannel] & 15) << 8) | ((bgr[kGreenChannel] & 15) << 4) |
                         (bgr[kBlueChannel] & 15)];
        }
        const SplitNode *node = cell_start_[cell];
        while (node->axis >= 0) node = bgr[node->axis] < node->threshold ? node->low : node->high;
        return node->palette_index;
    }
    // Palette colour of box k: the centre of the box, not the mean of its pixels.
    PaletteColour PaletteEntry(int k) const;

    int box_count() const { return box_count_; }
    const ColourBox &box(int k) const { return boxes_[k]; }

private:
    // Fills cell_start_, and cell_tables_ for the cells whose pixel count
    // (`cell_pixels`, kBucketCount entries) repays a table.
    void IndexCells(const std::int32_t *cell_pixels);
    // Writes the palette index of every colour of a cell's table (4096 entries)
    // whose place in the cell lies within `from` ... `to` (low four bits of each
    // channel, inclusive, by channel number), going down from `node`, which holds
    // them all. `cell_lowest` is the cell's lowest colour.
    static void PaintCellTable(const SplitNode *node, const std::int32_t *cell_lowest, const int *from,
                               const int *to, std::uint8_t *table);

    // Every node made, owned here whether or not it is linked into the tree yet,
    // so that nothing leaks when a build stops half-way.
    std::unique_ptr<SplitNode> nodes_[kMaxNodes];
    int node_count_ = 0;
    SplitNode *root_ = nullptr;
    ColourBox boxes_[kMaxBoxes];
    int box_count_ = 0;
    // For each grid cell, the deepest node whose subtree holds the whole cell.
    const SplitNode *cell_start_[kBucketCount] = {};
    // Palette index of each colour of a cell, by (red & 15) << 8 | (green & 15) << 4 | (blue & 15).
    // At most one byte per pixel of the image, made once the grid is gone.
    std::unique_ptr<std::uint8_t[]> cell_tables_[kBucketCount];
};
