/*
 * Reads a TGA file of colour-mapped, true-colour or grey kind, plain or run-length, into a header
 * block and a pixel block handed to the caller. ParseTgaHeader pulls the fixed header fields, and
 * IsSupported narrows them to the forms decoded here. ReadTgaFile skips the image ID and colour
 * map, checks that the data can hold the announced picture before allocating, and fills the rows
 * through a PixelSink. Rows are filled in file order: a top-down file is given a negative height
 * rather than being reordered, while right-to-left rows are mirrored afterwards. With
 * accept_truncated set, short data still yields the pixels present, with a problem message
 * alongside a true result.
 */
#include "image/tga_file.h"

#include <algorithm>
#include <cstring>

#include "image/image_blocks.h"
#include "platform/checked_size.h"

namespace {

std::uint16_t ReadU16(const std::uint8_t *at) {
    // Fields are stored little-endian, so the first byte is the low one.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

bool Fail(std::string *problem, std::string text) {
    *problem = std::move(text);
    return false;
}

int BaseType(const TgaHeader &header) {
    // The low three bits name the kind (1 colour-mapped, 2 true colour, 3 grey), and bit 3 marks
    // run-length coding, so 9, 10 and 11 are the coded forms of 1, 2 and 3.
    return header.image_type & 7;
}
bool IsRunLength(const TgaHeader &header) {
    return (header.image_type & 8) != 0;
}

bool IsSupported(const TgaHeader &header) {
    if (header.image_type != 1 && header.image_type != 2 && header.image_type != 3 &&
        header.image_type != 9 && header.image_type != 10 && header.image_type != 11) {
        return false;
    }
    if (header.map_type > 1 || header.width == 0 || header.height == 0) return false;
    // Bits 6 and 7 of the descriptor (interleaving) must be clear.
    if ((header.descriptor & 0xC0) != 0) return false;
    switch (BaseType(header)) {
        case 1:
            // The first entry plus the length must stay within 256, so that every map entry
            // written later lands inside the 8-bit palette.
            return header.map_type == 1 && header.pixel_bits == 8 && header.map_length > 0 &&
                   std::size_t{header.map_first} + header.map_length <= 256 &&
                   (header.map_entry_bits == 15 || header.map_entry_bits == 16 ||
                    header.map_entry_bits == 24 || header.map_entry_bits == 32);
        case 2:
            return header.pixel_bits == 15 || header.pixel_bits == 16 || header.pixel_bits == 24 ||
                   header.pixel_bits == 32;
        default:
            return header.pixel_bits == 8;
    }
}

// A 15/16-bit colour, 5 bits each of red, green and blue from the top, as a palette entry.
RgbQuad FromFiveBits(std::uint16_t value) {
    // The five bits are repeated into the low three, so 31 widens to 255 and 16 to 132. The low
    // field becomes the blue byte.
    auto widen = [](unsigned five) { return static_cast<std::uint8_t>(five << 3 | five >> 2); };
    return {widen(value & 0x1F), widen(value >> 5 & 0x1F), widen(value >> 10 & 0x1F), 0};
}

// Places whole pixels into the rows in file order, left to right.
class PixelSink {
public:
    PixelSink(ImageBlocks &blocks, std::size_t width, std::size_t pixel_bytes)
        : blocks_(blocks), width_(width), pixel_bytes_(pixel_bytes) {}

    bool Full() const { return row_ >= blocks_.rows(); }
    // Copies up to `count` pixels from `from` (count x pixel_bytes bytes); the number placed.
    std::size_t PutMany(const std::uint8_t *from, std::size_t count) {
        std::size_t placed = 0;
        while (placed < count && !Full()) {
            // A copy never runs past the end of a row, because rows are reached one at a time
            // through blocks_.row and need not be contiguous.
            const std::size_t take = std::min(count - placed, width_ - column_);
            std::memcpy(blocks_.row(row_) + column_ * pixel_bytes_, from + placed * pixel_bytes_,
                        take * pixel_bytes_);
            Advance(take);
            placed += take;
        }
        return placed;
    }
    // Places `count` copies of one pixel.
    void PutRepeated(const std::uint8_t *pixel, std::size_t count) {
        for (std::size_t i = 0; i < count && !Full(); ++i) {
            std::memcpy(blocks_.row(row_) + column_ * pixel_bytes_, pixel, pixel_bytes_);
            Advance(1);
        }
    }

private:
    void Advance(std::size_t pixels) {
        column_ += pixels;
        if (column_ == width_) {
            column_ = 0;
            ++row_;
        }
    }

    ImageBlocks &blocks_;
    std::size_t width_, pixel_bytes_;
    std::uint32_t row_ = 0;
    std::size_t column_ = 0;
};

// Expands the run-length packets into the rows; a packet may run past the end
// of a row, never past the picture. False when the data ends first.
bool DecodeRunLength(const std::uint8_t *at, const std::uint8_t *end, std::size_t pixel_bytes,
                     PixelSink &out) {
    while (!out.Full()) {
        if (at >= end) return false;
        const std::uint8_t packet = *at++;
        // The count is the low seven bits plus one, so 1 to 128 pixels. A set high bit means one
        // pixel value repeated; otherwise that many pixels follow.
        const std::size_t count = std::size_t{packet & 0x7Fu} + 1;
        if ((packet & 0x80) != 0) {
            if (static_cast<std::size_t>(end - at) < pixel_bytes) return false;
            out.PutRepeated(at, count);
            at += pixel_bytes;
        } else {
            // Whole pixels that are present are placed before failure is reported, so truncated
            // data still fills what it can.
            const std::size_t present = static_cast<std::size_t>(end - at) / pixel_bytes;
            out.PutMany(at, std::min(count, present));
            if (present < count) return false;
            at += count * pixel_bytes;
        }
    }
    return true;
}

}  // namespace

bool ParseTgaHeader(const std::uint8_t *data, std::size_t size, TgaHeader *header) {
    if (data == nullptr || size < kTgaHeaderSize) return false;
    *header = {data[0],
               data[1],
               data[2],
               ReadU16(data + 3),
               ReadU16(data + 5),
               data[7],
               ReadU16(data + 12),
               ReadU16(data + 14),
               data[16],
               data[17]};
    return true;
}

bool IsTgaFile(const std::uint8_t *data, std::size_t size) {
    TgaHeader header{};
    return ParseTgaHeader(data, size, &header) && IsSupported(header);
}

bool ReadTgaFile(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                 void **pixels, std::string *error) {
    std::string ignored;
    // Messages always have somewhere to go, so a null error pointer only discards them.
    std::string *const problem = error != nullptr ? error : &ignored;
    problem->clear();
    if (header == nullptr || pixels == nullptr) return Fail(problem, "nowhere to put the image");
    TgaHeader tga{};
    if (!ParseTgaHeader(data, size, &tga) || !IsSupported(tga))
        return Fail(problem, "not a TGA file of a kind read here");
    const std::uint8_t *const end = data + size;
    const std::uint8_t *at = data + kTgaHeaderSize;
    if (static_cast<std::size_t>(end - at) < tga.id_length) return Fail(problem, "shorter than its header");
    at += tga.id_length;

    // The colour map, present whenever the header says so, used only by mapped images.
    const std::size_t entry_bytes = (tga.map_entry_bits + 7u) / 8u;
    // A declared map is skipped even for a true-colour image, because the pixels start after it.
    const std::size_t map_bytes = tga.map_type == 1 ? entry_bytes * tga.map_length : 0;
    if (static_cast<std::size_t>(end - at) < map_bytes) return Fail(problem, "shorter than its colour map");
    const std::uint8_t *map = at;
    at += map_bytes;

    // 15-bit pixels occupy two bytes, so they are handled as 16-bit ones.
    const std::uint32_t bits = tga.pixel_bits == 15 ? 16 : tga.pixel_bits;
    const std::size_t pixel_bytes = bits / 8;
    const std::size_t pixel_count = std::size_t{tga.width} * tga.height;
    const std::size_t present = static_cast<std::size_t>(end - at);
    // Whether the data can hold the picture is known before anything is
    // allocated for it: plain pixels need their bytes, and a run-length packet
    // of 1 + pixel_bytes bytes gives at most 128 pixels.
    if (!CheckAnnouncedImageSize(tga.width, tga.height, bits, 0, options, problem)) return false;
    bool whole = true;
    if (IsRunLength(tga)) {
        // Example: 8-bit pixels with 10 bytes left allow 10 / 2 x 128 = 640 pixels at most; a
        // partial trailing packet counts for nothing.
        const std::size_t most_pixels = present / (1 + pixel_bytes) * 128;
        if (most_pixels < pixel_count) {
            *problem = "truncated: its " + std::to_string(present) +
                       " bytes of run-length data cannot hold the " + std::to_string(pixel_count) +
                       " pixels its header announces";
            if (!options.accept_truncated) return false;
        }
    } else if (present < pixel_count * pixel_bytes) {
        *problem = TruncatedProblem(present, pixel_count * pixel_bytes, "pixels");
        if (!options.accept_truncated) return false;
    }

    ImageBlocks blocks;
    std::string allocation_problem;
    if (!blocks.Allocate(tga.width, tga.top_down() ? -static_cast<std::int32_t>(tga.height) : tga.height,
                         bits, options, &allocation_problem))
        return Fail(problem, allocation_problem);
    PixelSink sink(blocks, tga.width, pixel_bytes);
    if (IsRunLength(tga)) {
        whole = DecodeRunLength(at, end, pixel_bytes, sink);
    } else {
        whole = sink.PutMany(at, std::min(pixel_count, present / pixel_bytes)) == pixel_count;
    }
    if (!whole) {
        // The size check above may already have described the shortfall, and that text is kept.
        if (problem->empty()) *problem = "truncated: its run-length data ends before the end of the picture";
        if (!options.accept_truncated) return false;
    }
    if (tga.right_to_left()) {
        for (std::uint32_t r = 0; r < blocks.rows(); ++r) {
            std::uint8_t *row = blocks.row(r);
            // Each pass swaps pixel_bytes bytes between the two ends. A one-pixel row has left ==
            // right and stays as it is.
            for (std::size_t left = 0, right = tga.width - 1u; left < right; ++left, --right) {
                std::swap_ranges(row + left * pixel_bytes, row + (left + 1) * pixel_bytes,
                                 row + right * pixel_bytes);
            }
        }
    }

    if (BaseType(tga) == 1) {
        for (std::size_t i = 0; i < tga.map_length; ++i) {
            const std::uint8_t *entry = map + i * entry_bytes;
            blocks.palette()[tga.map_first + i] =
                entry_bytes == 2 ? FromFiveBits(ReadU16(entry)) : RgbQuad{entry[0], entry[1], entry[2], 0};
        }
    } else if (BaseType(tga) == 3) {
        blocks.SetGreyPalette();
    }
    // After this the caller owns both blocks.
    blocks.Detach(header, pixels);
    return true;
}
