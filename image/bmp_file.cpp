/*
 * Reads a BMP file from memory into a fixed local-memory header block and pixel block. ReadBmpFile
 * checks the file header and the leading 40 bytes of the info header, then hands over by
 * compression: uncompressed and bit-field files go to ReadPlainRows, which copies the palette and
 * rows as stored. RLE8 and RLE4 files go to ReadRunLengthRows, which lets DecodeRuns drive a
 * RowWriter that expands the runs into plain rows of an ImageBlocks. Every failure path sets the
 * problem text through Fail and returns false. A truncated file that options accept sets the text
 * but still returns true.
 */
#include "image/bmp_file.h"

#include <algorithm>
#include <cstring>

#include "image/bitmap_header.h"
#include "image/image_blocks.h"
#include "platform/checked_size.h"
#include "platform/local_memory.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Where the info header starts, and where the colour masks of a bit-field file
// lie: right after a 40-byte header, or inside a longer one at the same place.
constexpr std::size_t kInfoOffset = kFileHeaderSize;
// With a 40-byte info header this is byte 54 of the file. The three masks take the 12 bytes from
// there.
constexpr std::size_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;

std::uint16_t ReadU16(const std::uint8_t *at) {
    // Little-endian: at[1] is the high byte, so the bytes 0x1F, 0x7C give 0x7C1F.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t ReadU32(const std::uint8_t *at) {
    return at[0] | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16 |
           static_cast<std::uint32_t>(at[3]) << 24;
}

// Stores the text and returns false, so a caller can end with a single return Fail(...).
bool Fail(std::string *problem, std::string text) {
    *problem = std::move(text);
    return false;
}

// The info header versions that share the 40-byte layout at their start.
bool IsKnownInfoSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Bit fields are accepted only when they name the layout the rows hold anyway:
// 5-5-5 for 16 bits, blue-green-red bytes for 32 bits.
bool HasStoredLayoutMasks(const std::uint8_t *data, std::size_t size, std::uint32_t bits) {
    // Fewer than 12 bytes of masks counts as a layout that does not match, not as a truncated
    // file.
    if (size < kMaskOffset + 12) return false;
    const std::uint32_t red = ReadU32(data + kMaskOffset);
    const std::uint32_t green = ReadU32(data + kMaskOffset + 4);
    const std::uint32_t blue = ReadU32(data + kMaskOffset + 8);
    // 0x7C00, 0x03E0 and 0x001F are bits 10 to 14, 5 to 9 and 0 to 4: the 5-5-5 word that the
    // 16-bit rows already hold.
    if (bits == 16) return red == 0x7C00 && green == 0x03E0 && blue == 0x001F;
    if (bits == 32) return red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
    return false;
}

// The 40 bytes every known info header starts with, as the file holds them.
BitmapInfoHeader ParseInfoHeader(const std::uint8_t *at) {
    BitmapInfoHeader info{};
    // biSize is forced to 40 whatever the file announced, because only these 40 bytes are parsed
    // and passed on.
    info.biSize = kInfoHeaderSize;
    info.biWidth = static_cast<std::int32_t>(ReadU32(at + 4));
    info.biHeight = static_cast<std::int32_t>(ReadU32(at + 8));
    info.biPlanes = ReadU16(at + 12);
    info.biBitCount = ReadU16(at + 14);
    info.biCompression = ReadU32(at + 16);
    info.biSizeImage = ReadU32(at + 20);
    info.biXPelsPerMeter = static_cast<std::int32_t>(ReadU32(at + 24));
    info.biYPelsPerMeter = static_cast<std::int32_t>(ReadU32(at + 28));
    info.biClrUsed = ReadU32(at + 32);
    info.biClrImportant = ReadU32(at + 36);
    return info;
}

// --- uncompressed rows -----------------------------------------------------

bool ReadPlainRows(const std::uint8_t *data, std::size_t size, std::uint32_t info_size, BitmapInfoHeader info,
                   const ImageReadOptions &options, void **header, void **pixels, std::string *problem) {
    const std::uint32_t bits = info.biBitCount;
    if (info.biCompression == kBiBitfields && !HasStoredLayoutMasks(data, size, bits))
        return Fail(problem,
                    "bit fields other than the stored layout (5-5-5 at 16 bits, blue-green-red bytes "
                    "at 32 bits)");
    // Depths above 8 bits may carry an advisory palette; the rows never index it.
    if (bits > 8) info.biClrUsed = 0;
    // For example, at 4 bits 1u << 4 allows at most 16 entries, so biClrUsed 17 is refused.
    if (bits <= 8 && info.biClrUsed > (1u << bits))
        return Fail(problem, "a palette of " + std::to_string(info.biClrUsed) + " entries at " +
                                 std::to_string(bits) + " bits per pixel");
    // Bit fields are dropped from the output header because they were accepted only when they
    // match what plain RGB rows mean at that depth.
    info.biCompression = kBiRgb;
    info.biClrImportant = 0;
    std::uint32_t row_stride = 0, rows = 0, pixel_bytes = 0;
    // At this point problem is still empty, because ReadBmpFile cleared it and nothing has failed
    // yet. If AbsoluteHeight refuses, the generic text is set. If the size check wrote its own
    // text, that text stands.
    if (!AbsoluteHeight(info.biHeight, &rows) ||
        !CheckAnnouncedImageSize(static_cast<std::uint32_t>(info.biWidth), rows, bits, 0, options, problem))
        return problem->empty() ? Fail(problem, "a height that cannot be right") : false;
    if (!ComputeRowStride(bits, info.biWidth, &row_stride) ||
        !CheckedMultiply(rows, row_stride, &pixel_bytes))
        return Fail(problem, "rows too large for a bitmap");
    // biSizeImage is recomputed from the stride and rows, and the file's own value is ignored.
    info.biSizeImage = pixel_bytes;

    const std::uint32_t palette_entries = PaletteEntryCount(bits, info.biClrUsed);
    std::size_t palette_offset = kInfoOffset + info_size;
    // A 40-byte header with bit fields is followed by the 12 mask bytes before the palette. Longer
    // headers hold the masks inside themselves, so only this case moves the palette.
    if (info_size == kInfoHeaderSize && ReadU32(data + kInfoOffset + 16) == kBiBitfields)
        palette_offset += 12;
    // Palette, then rows, both inside the file and in that order.
    const std::size_t pixel_offset = ReadU32(data + 10);
    const std::size_t palette_bytes = 4 * std::size_t{palette_entries};
    // The palette must end at or before the pixel offset, and the pixel offset may equal size,
    // which leaves no pixel bytes present.
    if (palette_offset + palette_bytes > pixel_offset || pixel_offset > size)
        return Fail(problem, "its pixel offset " + std::to_string(pixel_offset) +
                                 " lies outside the file or inside the palette");
    const std::size_t present = size - pixel_offset;
    // A short file records the truncation text. With accept_truncated the read still goes ahead,
    // and the text stays set even though true is returned.
    if (pixel_bytes > present) {
        *problem = TruncatedProblem(present, pixel_bytes, "pixels");
        if (!options.accept_truncated) return false;
    }

    auto *header_block = static_cast<std::uint8_t *>(
        static_cast<void *>(LocalAlloc(LMEM_FIXED, kInfoHeaderSize + palette_bytes)));
    auto *pixel_block = static_cast<std::uint8_t *>(static_cast<void *>(LocalAlloc(LMEM_FIXED, pixel_bytes)));
    // Both blocks are needed. Whichever one was obtained is freed again, so a failure leaves
    // nothing allocated and *header and *pixels untouched.
    if (header_block == nullptr || pixel_block == nullptr) {
        if (header_block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(header_block));
        if (pixel_block != nullptr) LocalFree(reinterpret_cast<HLOCAL>(pixel_block));
        return Fail(problem, "not enough memory for its " + std::to_string(pixel_bytes) + " bytes of pixels");
    }
    // The header block is the adjusted 40-byte info struct followed directly by the palette bytes
    // taken from the file.
    std::memcpy(header_block, &info, kInfoHeaderSize);
    std::memcpy(header_block + kInfoHeaderSize, data + palette_offset, palette_bytes);
    // For example, with pixel_bytes 1000 and 600 present, 600 bytes are copied and the last 400
    // are zeroed.
    const std::size_t copied = pixel_bytes < present ? pixel_bytes : present;
    std::memcpy(pixel_block, data + pixel_offset, copied);
    std::memset(pixel_block + copied, 0, pixel_bytes - copied);
    *header = header_block;
    *pixels = pixel_block;
    return true;
}

// --- run-length rows -------------------------------------------------------

// Writes pixels into plain rows, ignoring any that fall outside the picture.
class RowWriter {
public:
    // Positions start at the first stored row and column 0. The ImageBlocks must already be
    // allocated, because row() is used directly.
    RowWriter(ImageBlocks &blocks, std::uint32_t width, bool four_bits)
        : blocks_(blocks), width_(width), four_bits_(four_bits) {}

    void Put(std::uint8_t index) {
        if (x_ < width_ && y_ < blocks_.rows()) {
            std::uint8_t *row = blocks_.row(y_);
            if (four_bits_) {
                // At 4 bits, even columns take the high nibble and odd columns the low one. The
                // other nibble of the byte is kept.
                std::uint8_t &pair = row[x_ / 2];
                pair = (x_ & 1) == 0 ? static_cast<std::uint8_t>((pair & 0x0F) | index << 4)
                                     : static_cast<std::uint8_t>((pair & 0xF0) | (index & 0x0F));
            } else {
                row[x_] = index;
            }
        }
        // x_ stops at width_ + 1, so long runs past the right edge cannot wrap the counter, and a
        // later EndLine still resets it.
        if (x_ <= width_) ++x_;
    }
    void EndLine() {
        x_ = 0;
        ++y_;
    }
    void Move(std::uint32_t dx, std::uint32_t dy) {
        // Deltas saturate at width_ + 1 and at the row count. A delta past the last row therefore
        // ends decoding through Done().
        x_ = x_ + dx > width_ ? width_ + 1 : x_ + dx;
        y_ = y_ + dy > blocks_.rows() ? blocks_.rows() : y_ + dy;
    }
    bool Done() const { return y_ >= blocks_.rows(); }

private:
    ImageBlocks &blocks_;
    std::uint32_t width_;
    bool four_bits_;
    // y_ counts stored rows, which for these bottom-up pictures runs from the bottom of the image
    // upward.
    std::uint32_t x_ = 0, y_ = 0;
};

// Decodes the runs; true when the picture ended (its end code, or every row
// reached), false when the data ran out first.
bool DecodeRuns(const std::uint8_t *at, const std::uint8_t *end, bool four_bits, RowWriter &out) {
    while (!out.Done()) {
        // Each code is two bytes. A lone trailing byte counts as data that ran out.
        if (end - at < 2) return false;
        const std::uint8_t count = at[0];
        const std::uint8_t value = at[1];
        at += 2;
        if (count > 0) {
            // An encoded run: one index, or two alternating ones in 4 bits.
            for (unsigned i = 0; i < count; ++i) {
                // In 4 bits an encoded run alternates the two nibbles of value, high first. For
                // example, count 3 with value 0x12 writes 1, 2, 1.
                out.Put(four_bits ? static_cast<std::uint8_t>((i & 1) == 0 ? value >> 4 : value & 0x0F)
                                  : value);
            }
            continue;
        }
        // A count of 0 is an escape: 0 ends the line, 1 ends the picture, 2 is a delta, and 3 to
        // 255 start an absolute run.
        if (value == 0) {
            out.EndLine();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            // The delta's dx and dy bytes must both be present, or the data counts as run out.
            if (end - at < 2) return false;
            out.Move(at[0], at[1]);
            at += 2;
        } else {
            // An absolute run of `value` indices, padded to a whole 16-bit word.
            const std::size_t bytes = four_bits ? (value + 1u) / 2u : value;
            // For example, 5 indices at 4 bits take (5 + 1) / 2 = 3 bytes, padded to 4. Seven
            // indices at 8 bits take 7 bytes, padded to 8.
            const std::size_t padded = bytes + (bytes & 1);
            // Only the unpadded bytes must be present. The padding may be cut off by the end of
            // the data.
            if (static_cast<std::size_t>(end - at) < bytes) return false;
            for (unsigned i = 0; i < value; ++i) {
                out.Put(four_bits
                            ? static_cast<std::uint8_t>((i & 1) == 0 ? at[i / 2] >> 4 : at[i / 2] & 0x0F)
                            : at[i]);
            }
            // The step is clamped so that at never moves past end when the final padding byte is
            // missing.
            at += std::min<std::size_t>(padded, static_cast<std::size_t>(end - at));
        }
    }
    // Reaching every row without the end-of-picture code still counts as a complete picture.
    return true;
}

bool ReadRunLengthRows(const std::uint8_t *data, std::size_t size, std::uint32_t info_size,
                       const BitmapInfoHeader &info, const ImageReadOptions &options, void **header,
                       void **pixels, std::string *problem) {
    const std::uint32_t bits = info.biBitCount;
    // Run-length pictures are bottom-up by definition; a negative height lies.
    if (info.biHeight <= 0) return Fail(problem, "run-length rows with a top-down (negative) height");
    // The compression must match the depth: RLE8 only at 8 bits, RLE4 only at 4 bits.
    if (!((info.biCompression == kBiRle8 && bits == 8) || (info.biCompression == kBiRle4 && bits == 4)))
        return Fail(problem, "run-length compression " + std::to_string(info.biCompression) + " at " +
                                 std::to_string(bits) + " bits per pixel");
    const std::uint32_t full_palette = 1u << bits;
    if (info.biClrUsed > full_palette)
        return Fail(problem, "a palette of " + std::to_string(info.biClrUsed) + " entries at " +
                                 std::to_string(bits) + " bits per pixel");
    // A biClrUsed of 0 means the full 256 or 16 entries are read from the file.
    const std::uint32_t entries = info.biClrUsed == 0 ? full_palette : info.biClrUsed;
    const std::size_t palette_offset = kInfoOffset + info_size;
    const std::size_t pixel_offset = ReadU32(data + 10);
    // The same ordering rule as for plain rows: the palette ends at or before the pixel offset,
    // and the offset is within the file.
    if (palette_offset + 4 * std::size_t{entries} > pixel_offset || pixel_offset > size)
        return Fail(problem, "its pixel offset " + std::to_string(pixel_offset) +
                                 " lies outside the file or inside the palette");

    ImageBlocks blocks;
    // On failure the text Allocate left in problem is what the caller sees.
    if (!blocks.Allocate(info.biWidth, info.biHeight, bits, options, problem)) return false;
    std::memcpy(blocks.palette(), data + palette_offset, 4 * std::size_t{entries});
    RowWriter writer(blocks, static_cast<std::uint32_t>(info.biWidth), bits == 4);
    // The runs are read from the pixel offset to the end of the file. A false result means the
    // data ran out before the picture ended.
    if (!DecodeRuns(data + pixel_offset, data + size, bits == 4, writer)) {
        *problem = "truncated: its run-length data ends before the end of the picture";
        if (!options.accept_truncated) return false;
    }
    // Ownership of both blocks passes to the caller only here, after decoding.
    blocks.Detach(header, pixels);
    return true;
}

}  // namespace

bool IsBmpFile(const std::uint8_t *data, std::size_t size) {
    // Only the signature and the room for the 14-byte file header are checked, and a null data
    // pointer is rejected rather than read.
    return data != nullptr && size >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M';
}

bool ReadBmpFile(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                 void **pixels, std::string *error) {
    std::string ignored;
    // A null error pointer is allowed: messages then go to a local string that is discarded.
    std::string *const problem = error != nullptr ? error : &ignored;
    problem->clear();
    if (header == nullptr || pixels == nullptr) return Fail(problem, "nowhere to put the image");
    if (!IsBmpFile(data, size)) return Fail(problem, "not a BMP file");
    // This guarantees that the size field and the 40 bytes ParseInfoHeader reads lie inside the
    // data.
    if (size < kInfoOffset + kInfoHeaderSize) return Fail(problem, "shorter than a BMP header");
    const std::uint32_t info_size = ReadU32(data + kInfoOffset);
    if (!IsKnownInfoSize(info_size))
        return Fail(problem, "an info header of " + std::to_string(info_size) + " bytes");
    // The whole announced header, for example 124 bytes, must fit before anything past its first
    // 40 bytes is read.
    if (size - kInfoOffset < info_size) return Fail(problem, "shorter than its info header");
    const BitmapInfoHeader info = ParseInfoHeader(data + kInfoOffset);
    const std::uint32_t bits = info.biBitCount;
    if (info.biPlanes != 1) return Fail(problem, std::to_string(info.biPlanes) + " planes");
    // Width must be positive. Height may be negative, which marks a top-down image for plain rows.
    if (info.biWidth <= 0 || info.biHeight == 0)
        return Fail(problem, "announces " + std::to_string(info.biWidth) + " x " +
                                 std::to_string(info.biHeight) + " pixels");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(problem, std::to_string(bits) + " bits per pixel");
    switch (info.biCompression) {
        case kBiRgb:
        case kBiBitfields:
            return ReadPlainRows(data, size, info_size, info, options, header, pixels, problem);
        case kBiRle8:
        case kBiRle4:
            return ReadRunLengthRows(data, size, info_size, info, options, header, pixels, problem);
        // Embedded streams are not rows.
        default:
            return Fail(problem, "compression " + std::to_string(info.biCompression) + ", which is not rows");
    }
}
