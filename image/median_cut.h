// Median-cut palettes: the colour cube is cut into boxes at the pixel median of
// their longest side, and the cuts are kept as a tree of two-way splits through
// which any colour, also one the image does not contain, finds its palette index.
//
// Colours are 3-byte triples in the order blue, green, red, as UnpackTo24 packs
// them; a channel number is the byte's position in the triple.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A growable list of 3-byte colours, duplicates kept. Owns its storage.
class ColourBucket {
public:
    ColourBucket() = default;
    ColourBucket(const ColourBucket &) = delete;
    ColourBucket &operator=(const ColourBucket &) = delete;
    ~ColourBucket();

    // Appends the colour `bgr` (3 bytes). Full storage grows to 2 x capacity + 128
    // entries. False, with the bucket as it was, when that memory cannot be had.
    bool Push(const std::uint8_t *bgr) {
        if (count_ >= capacity_ && !Grow()) return false;
        std::uint8_t *entry = data_ + static_cast<std::size_t>(count_) * 3;
        entry[0] = bgr[0];
        entry[1] = bgr[1];
        entry[2] = bgr[2];
        ++count_;
        return true;
    }

    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }
    // count() entries of 3 bytes; null while the bucket has never held a colour.
    const std::uint8_t *data() const { return data_; }

private:
    bool Grow();

    std::int32_t capacity_ = 0;
    std::uint8_t *data_ = nullptr;
    std::int32_t count_ = 0;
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
// `threshold` goes to `low`, any other to `high`. A leaf has axis -1.
struct SplitNode {
    SplitNode() = default;
    SplitNode(const SplitNode &) = delete;
    SplitNode &operator=(const SplitNode &) = delete;
    // The low subtree goes first, then the high one.
    ~SplitNode() {
        low.reset();
        high.reset();
    }

    std::int32_t axis = -1;
    std::int32_t threshold = 0;
    std::unique_ptr<SplitNode> low;
    std::unique_ptr<SplitNode> high;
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

    // Copies `box` into slot box_count() with a new leaf of its own, which becomes
    // the root when there is none yet. Returns the slot, or -1 (nothing added)
    // when all slots are used or the leaf cannot be allocated.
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
    // The same index, found from the deepest node that holds the colour's whole
    // grid cell; valid after a successful Build, and faster for whole images.
    std::uint8_t LookupFromCell(const std::uint8_t *bgr) const;
    // Palette colour of box k: the centre of the box, not the mean of its pixels.
    PaletteColour PaletteEntry(int k) const;

    int box_count() const { return box_count_; }
    const ColourBox &box(int k) const { return boxes_[k]; }

private:
    void IndexCells();

    std::unique_ptr<SplitNode> root_;
    ColourBox boxes_[kMaxBoxes];
    int box_count_ = 0;
    // For each grid cell, the deepest node whose subtree holds the whole cell.
    const SplitNode *cell_start_[kBucketCount] = {};
};
