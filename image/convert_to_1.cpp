// Conversion to 1 bit: grey values diffused to black and white with Stucki's
// weights, errors held in 42nds of a grey step.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "image/dib_image.h"
#include "image/picture_size.h"
#include "image/row_unpacker.h"

namespace {

// Weights in 42nds for the neighbours at (x + dx, y + dy), dx = -2 ... 2, of
// the next two rows; (2, 2) is left out: it takes whatever is left.
constexpr std::int32_t kNextRowWeight[5] = {2, 4, 8, 4, 2};
constexpr std::int32_t kAfterNextRowWeight[4] = {1, 2, 4, 2};

}  // namespace

bool DibImage::ConvertTo1(std::uint32_t /*mode*/) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(*this, &width, &height, &rows)) return false;
    RowUnpacker source;
    if (!source.Prepare(*this)) return false;

    // One row of grey values and the three error rows (the current row, the next
    // and the one after), all taken before the new picture is made, which is
    // written while the old one is read: running out of memory leaves the image
    // as it was.
    const std::size_t w = static_cast<std::size_t>(width);
    std::unique_ptr<std::uint8_t[]> grey(new (std::nothrow) std::uint8_t[w]);
    std::unique_ptr<std::int32_t[]> error_rows(new (std::nothrow) std::int32_t[3 * w]());
    if (!grey || !error_rows) return false;
    DibImage target;
    if (!target.Create(width, height, 1)) return false;
    const std::uint32_t stride = target.RowStride();
    std::memset(target.pixels, 0, std::size_t{stride} * rows);

    std::int32_t *current = error_rows.get();
    std::int32_t *next = current + w;
    std::int32_t *after_next = next + w;
    for (std::uint32_t y = 0; y < rows; ++y) {
        source.RowToGrey(y, grey.get());
        std::uint8_t *out = target.pixels + std::size_t{y} * stride;
        const bool has_next = y + 1 < rows;
        const bool has_after_next = y + 2 < rows;
        for (std::int32_t x = 0; x < width; ++x) {
            // The quotient truncates toward zero and the remainder keeps the
            // sign: the 42nds below one step travel on with the error.
            const std::int32_t carried = current[x];
            const std::int32_t steps = carried / 42;
            const std::int32_t remainder = carried - 42 * steps;
            std::int32_t v = grey[x] + steps;
            if (v >= 128) {
                out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
                v -= 255;
            }
            std::int32_t rest = remainder + 42 * v;

            if (x >= 2 && x + 2 < width && has_after_next) {
                // Every neighbour is inside: the common case, without the checks.
                current[x + 1] += 8 * v;
                current[x + 2] += 4 * v;
                next[x - 2] += 2 * v;
                next[x - 1] += 4 * v;
                next[x] += 8 * v;
                next[x + 1] += 4 * v;
                next[x + 2] += 2 * v;
                after_next[x - 2] += v;
                after_next[x - 1] += 2 * v;
                after_next[x] += 4 * v;
                after_next[x + 1] += 2 * v;
                after_next[x + 2] += rest - 41 * v;
                continue;
            }

            // Shares that fall outside the image stay in the rest.
            if (x + 1 < width) {
                current[x + 1] += 8 * v;
                rest -= 8 * v;
            }
            if (x + 2 < width) {
                current[x + 2] += 4 * v;
                rest -= 4 * v;
            }
            for (std::int32_t dx = -2; dx <= 2; ++dx) {
                const std::int32_t column = x + dx;
                if (column < 0 || column >= width) continue;
                if (has_next) {
                    next[column] += kNextRowWeight[dx + 2] * v;
                    rest -= kNextRowWeight[dx + 2] * v;
                }
                if (has_after_next && dx < 2) {
                    after_next[column] += kAfterNextRowWeight[dx + 2] * v;
                    rest -= kAfterNextRowWeight[dx + 2] * v;
                }
            }
            if (has_after_next && x + 2 < width) after_next[x + 2] += rest;
        }
        // Move the rows up; the emptied one becomes the row after next.
        std::int32_t *emptied = current;
        current = next;
        next = after_next;
        after_next = emptied;
        std::memset(after_next, 0, w * sizeof(std::int32_t));
    }
    MoveBlocks(target, *this);
    return true;
}
