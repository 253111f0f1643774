/*
 * Decodes RLE8 and RLE4 BMP files into plain rows of the same depth. ReadRunLengthBmpImage checks
 * the headers and offsets, has DibBlocks allocate the rows and palette, and copies the file's
 * palette in. Decode then walks the run codes from the pixel offset to the end of the file and
 * feeds each index to a RowWriter, whose cursor drops anything outside the picture. Every check
 * comes before the allocation.
 */
#include "host/bmp_rle.h"

#include <algorithm>
#include <cstring>

#include "host/dib_blocks.h"

namespace standin {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoOffset = kFileHeaderSize;

std::uint16_t ReadU16(const std::uint8_t *at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t ReadU32(const std::uint8_t *at) {
    return at[0] | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16 |
           static_cast<std::uint32_t>(at[3]) << 24;
}

// Writes pixels into plain rows, ignoring any that fall outside the picture.
class RowWriter {
public:
    RowWriter(DibBlocks &blocks, std::uint32_t width, bool four_bits)
        : blocks_(blocks), width_(width), four_bits_(four_bits) {}

    void Put(std::uint8_t index) {
        if (x_ < width_ && y_ < blocks_.rows()) {
            std::uint8_t *row = blocks_.row(y_);
            if (four_bits_) {
                // Two pixels share a byte in 4 bits: even x takes the high nibble, odd x the low
                // one, and the other half of the byte is kept.
                std::uint8_t &pair = row[x_ / 2];
                pair = (x_ & 1) == 0 ? static_cast<std::uint8_t>((pair & 0x0F) | index << 4)
                                     : static_cast<std::uint8_t>((pair & 0xF0) | (index & 0x0F));
            } else {
                row[x_] = index;
            }
        }
        // x_ stops at width_ + 1, so a long run past the right edge stays dropped: with width 3, x
        // 3 is skipped and x_ rests at 4.
        if (x_ <= width_) ++x_;
    }
    void EndLine() {
        x_ = 0;
        ++y_;
    }
    void Move(std::uint32_t dx, std::uint32_t dy) {
        // A delta clamps the same way: x past the edge parks at width_ + 1, and y at rows(), which
        // makes Done true and ends decoding.
        x_ = x_ + dx > width_ ? width_ + 1 : x_ + dx;
        y_ = y_ + dy > blocks_.rows() ? blocks_.rows() : y_ + dy;
    }
    bool Done() const { return y_ >= blocks_.rows(); }

private:
    DibBlocks &blocks_;
    std::uint32_t width_;
    bool four_bits_;
    std::uint32_t x_ = 0, y_ = 0;
};

void Decode(const std::uint8_t *at, const std::uint8_t *end, bool four_bits, RowWriter &out) {
    while (!out.Done() && end - at >= 2) {
        const std::uint8_t count = at[0];
        const std::uint8_t value = at[1];
        at += 2;
        if (count > 0) {
            // An encoded run: one index, or two alternating ones in 4 bits.
            for (unsigned i = 0; i < count; ++i) {
                // In 4 bits the run alternates the two nibbles of value, high first: count 3 with
                // 0x12 gives 1, 2, 1.
                out.Put(four_bits ? static_cast<std::uint8_t>((i & 1) == 0 ? value >> 4 : value & 0x0F)
                                  : value);
            }
            continue;
        }
        if (value == 0) {
            out.EndLine();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (end - at < 2) return;
            out.Move(at[0], at[1]);
            at += 2;
        } else {
            // An absolute run of `value` indices, padded to a whole 16-bit word.
            const std::size_t bytes = four_bits ? (value + 1u) / 2u : value;
            // Absolute data is padded to an even byte count: 5 indices in 4 bits take 3 bytes,
            // padded to 4; 5 in 8 bits take 5, padded to 6.
            const std::size_t padded = bytes + (bytes & 1);
            // Too few bytes for the indices ends decoding; a missing final pad byte does not.
            if (static_cast<std::size_t>(end - at) < bytes) return;
            for (unsigned i = 0; i < value; ++i) {
                out.Put(four_bits
                            ? static_cast<std::uint8_t>((i & 1) == 0 ? at[i / 2] >> 4 : at[i / 2] & 0x0F)
                            : at[i]);
            }
            at += std::min<std::size_t>(padded, static_cast<std::size_t>(end - at));
        }
    }
}

}  // namespace

bool IsRunLengthBmpFile(const std::uint8_t *data, std::size_t size) {
    if (data == nullptr || size < kInfoOffset + 40 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t compression = ReadU32(data + kInfoOffset + 16);
    return compression == 1 || compression == 2;
}

bool ReadRunLengthBmpImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels) {
    if (!IsRunLengthBmpFile(data, size) || header == nullptr || pixels == nullptr) return false;
    const std::uint8_t *info = data + kInfoOffset;
    const std::uint32_t info_size = ReadU32(info);
    if (info_size != 40 && info_size != 52 && info_size != 56 && info_size != 108 && info_size != 124)
        return false;
    // size is at least 54 here, so the subtraction cannot wrap; the whole info header, of any
    // accepted version, must fit.
    if (size - kInfoOffset < info_size) return false;
    const auto width = static_cast<std::int32_t>(ReadU32(info + 4));
    const auto height = static_cast<std::int32_t>(ReadU32(info + 8));
    const std::uint16_t planes = ReadU16(info + 12);
    const std::uint16_t bits = ReadU16(info + 14);
    const std::uint32_t compression = ReadU32(info + 16);
    const std::uint32_t colours_used = ReadU32(info + 32);
    // Run-length pictures are bottom-up by definition; a negative height lies.
    if (planes != 1 || width <= 0 || height <= 0) return false;
    if (!((compression == 1 && bits == 8) || (compression == 2 && bits == 4))) return false;
    const std::uint32_t full_palette = 1u << bits;
    if (colours_used > full_palette) return false;
    // biClrUsed 0 means the full palette: 256 entries for RLE8, 16 for RLE4, 4 bytes each.
    const std::uint32_t entries = colours_used == 0 ? full_palette : colours_used;
    const std::size_t palette_offset = kInfoOffset + info_size;
    const std::size_t pixel_offset = ReadU32(data + 10);
    if (palette_offset + 4 * std::size_t{entries} > pixel_offset || pixel_offset > size) return false;

    DibBlocks blocks;
    if (!blocks.Allocate(width, height, bits)) return false;
    std::memcpy(blocks.palette(), data + palette_offset, 4 * std::size_t{entries});
    RowWriter writer(blocks, static_cast<std::uint32_t>(width), bits == 4);
    // Decoding reads to the end of the file rather than to any size the header gives, and cannot
    // fail; pixels it never writes stay as Allocate left them.
    Decode(data + pixel_offset, data + size, bits == 4, writer);
    blocks.Release(header, pixels);
    return true;
}

}  // namespace standin
