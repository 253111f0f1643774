/*
 * Parses TGA files into the host's header and pixel blocks. IsTgaFile parses the 18-byte header
 * and accepts only plain or run-length colour-mapped, true-colour and grey images. ReadTgaImage
 * checks the header again, skips the ID field, takes the colour map and allocates blocks at the
 * file's depth and row order. It then fills them from the file's bytes, or from the packets that
 * DecodeRunLength expands. The palette is filled last, and any short data returns false before
 * Release hands the blocks over.
 */
#include "host/tga_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/dib_blocks.h"
#include "image/checked_size.h"

namespace standin {
namespace {

constexpr std::size_t kHeaderSize = 18;

struct TgaHeader {
    std::uint8_t id_length, map_type, image_type;
    std::uint16_t map_first, map_length;
    std::uint8_t map_entry_bits;
    std::uint16_t width, height;
    std::uint8_t pixel_bits, descriptor;
};

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint16_t ReadU16(const std::uint8_t *at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Bytes 8 to 11 (the image origin) are not read.
TgaHeader ParseHeader(const std::uint8_t *data) {
    return {data[0],
            data[1],
            data[2],
            ReadU16(data + 3),
            ReadU16(data + 5),
            data[7],
            ReadU16(data + 12),
            ReadU16(data + 14),
            data[16],
            data[17]};
}

int BaseType(const TgaHeader &header) {
    // The low three bits give the kind (1 mapped, 2 true colour, 3 grey), so types 9, 10 and 11
    // share the checks of 1, 2 and 3.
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
            // The indices are 8 bits, so the map must start and end within the 256 palette entries
            // that an 8-bit block holds.
            return header.map_type == 1 && header.pixel_bits == 8 && header.map_length > 0 &&
                   std::size_t{header.map_first} + header.map_length <= 256 &&
                   (header.map_entry_bits == 15 || header.map_entry_bits == 16 ||
                    header.map_entry_bits == 24 || header.map_entry_bits == 32);
        case 2:
            return header.pixel_bits == 15 || header.pixel_bits == 16 || header.pixel_bits == 24 ||
                   header.pixel_bits == 32;
        default:
            // Only the grey types 3 and 11 reach this case.
            return header.pixel_bits == 8;
    }
}

// A 15/16-bit colour, 5 bits each of red, green and blue from the top, as a palette entry.
RgbQuad FromFiveBits(std::uint16_t value) {
    // Spreads five bits over eight by repeating the top bits below: 31 becomes 248 | 7 = 255, and
    // 16 becomes 128 | 4 = 132.
    auto widen = [](unsigned five) { return static_cast<std::uint8_t>(five << 3 | five >> 2); };
    return {widen(value & 0x1F), widen(value >> 5 & 0x1F), widen(value >> 10 & 0x1F), 0};
}

// Expands the run-length packets into `out` (exactly out.size() bytes of
// whole pixels). False when the data ends first.
bool DecodeRunLength(const std::uint8_t *at, const std::uint8_t *end, std::size_t pixel_bytes,
                     std::vector<std::uint8_t> &out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (at >= end) return false;
        const std::uint8_t packet = *at++;
        // The low seven bits hold the count minus one: packet 0x83 is a run of four pixels.
        const std::size_t count = std::size_t{packet & 0x7Fu} + 1;
        // A packet may run past the end of a row, but never past the picture.
        const std::size_t bytes = std::min(count * pixel_bytes, out.size() - filled);
        if ((packet & 0x80) != 0) {
            // A run packet holds one pixel value, which is repeated `count` times.
            if (static_cast<std::size_t>(end - at) < pixel_bytes) return false;
            for (std::size_t done = 0; done < bytes; done += pixel_bytes) {
                std::memcpy(out.data() + filled + done, at, std::min(pixel_bytes, bytes - done));
            }
            at += pixel_bytes;
        } else {
            if (static_cast<std::size_t>(end - at) < bytes) return false;
            std::memcpy(out.data() + filled, at, bytes);
            at += count * pixel_bytes;
        }
        filled += bytes;
    }
    return true;
}

}  // namespace

bool IsTgaFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= kHeaderSize && IsSupported(ParseHeader(data));
}

bool ReadTgaImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels) {
    if (!IsTgaFile(data, size) || header == nullptr || pixels == nullptr) return false;
    const TgaHeader tga = ParseHeader(data);
    const std::uint8_t *const end = data + size;
    const std::uint8_t *at = data + kHeaderSize;
    // The ID field sits between the header and the colour map and is skipped unread.
    if (static_cast<std::size_t>(end - at) < tga.id_length) return false;
    at += tga.id_length;

    // The colour map, present whenever the header says so, used only by mapped images.
    const std::size_t entry_bytes = (tga.map_entry_bits + 7u) / 8u;
    // The map is skipped whenever map_type is 1, even for true-colour images, so that `at` reaches
    // the pixels.
    const std::size_t map_bytes = tga.map_type == 1 ? entry_bytes * tga.map_length : 0;
    if (static_cast<std::size_t>(end - at) < map_bytes) return false;
    const std::uint8_t *map = at;
    at += map_bytes;

    // 15-bit pixels are stored in two bytes, so they use the 16-bit 5-5-5 layout.
    const std::uint32_t bits = tga.pixel_bits == 15 ? 16 : tga.pixel_bits;
    const std::size_t pixel_bytes = bits / 8;
    const bool top_down = (tga.descriptor & 0x20) != 0;
    DibBlocks blocks;
    if (!blocks.Allocate(tga.width, top_down ? -static_cast<std::int32_t>(tga.height) : tga.height, bits)) {
        return false;
    }
    std::size_t picture_bytes = 0;
    // The row size cannot overflow (at most 65535 x 4); only the product with the height is
    // checked.
    if (!CheckedMultiply(std::size_t{tga.width} * pixel_bytes, std::size_t{tga.height}, picture_bytes))
        return false;

    // The packed picture, from the file or from its packets.
    std::vector<std::uint8_t> unpacked;
    const std::uint8_t *picture = at;
    if (IsRunLength(tga)) {
        unpacked.resize(picture_bytes);
        // Packets are expanded to the same tightly packed layout as plain data, so the row copy
        // below handles both cases.
        if (!DecodeRunLength(at, end, pixel_bytes, unpacked)) return false;
        picture = unpacked.data();
    } else if (static_cast<std::size_t>(end - at) < picture_bytes) {
        return false;
    }
    const std::size_t row_bytes = std::size_t{tga.width} * pixel_bytes;
    const bool right_to_left = (tga.descriptor & 0x10) != 0;
    for (std::uint32_t r = 0; r < blocks.rows(); ++r) {
        std::uint8_t *row = blocks.row(r);
        // Each row copies only width x pixel_bytes bytes from the packed picture; the source rows
        // have no padding.
        std::memcpy(row, picture + r * row_bytes, row_bytes);
        if (right_to_left) {
            // Swaps whole pixels from both ends inward: for width 4 it swaps 0 with 3, then 1 with
            // 2.
            for (std::size_t left = 0, right = tga.width - 1u; left < right; ++left, --right) {
                std::swap_ranges(row + left * pixel_bytes, row + (left + 1) * pixel_bytes,
                                 row + right * pixel_bytes);
            }
        }
    }

    if (BaseType(tga) == 1) {
        for (std::size_t i = 0; i < tga.map_length; ++i) {
            const std::uint8_t *entry = map + i * entry_bytes;
            // IsSupported keeps map_first + map_length within 256, so this index stays inside the
            // palette.
            blocks.palette()[tga.map_first + i] =
                entry_bytes == 2 ? FromFiveBits(ReadU16(entry)) : RgbQuad{entry[0], entry[1], entry[2], 0};
        }
    } else if (BaseType(tga) == 3) {
        // Grey pixels index a ramp where entry i is grey level i.
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<std::uint8_t>(i);
            blocks.palette()[i] = {grey, grey, grey, 0};
        }
    }
    // Only here do the blocks pass to the caller; every earlier return leaves them with `blocks`.
    blocks.Release(header, pixels);
    return true;
}

}  // namespace standin
