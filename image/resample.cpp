/*
 * Resample scales an image to a new width and height. Each axis gets a table of taps:
 * BuildSampleTaps picks two neighbouring source samples and smoothstep weights for each target
 * sample, and ResolveTaps clamps both neighbours into the source and picks the nearer one. Depths
 * of 1, 4, 8 and 16 bits copy the nearer source pixel, because palette indices and packed 16-bit
 * words cannot be averaged. 24- and 32-bit pixels blend four neighbours. The result goes into a
 * new block, and the header and pixels are replaced only once it is complete, so a false result
 * leaves the image as it was.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "image/dib_image.h"
#include "image/sample_tap.h"
#include "platform/checked_size.h"

void BuildSampleTaps(std::uint32_t source, std::uint32_t target, SampleTap *taps) {
    if (target > 1) {
        // Corner-aligned: the first and last target samples sit on the first and last source
        // samples. Example: 4 samples to 3 give step 1.5, so positions 0, 1.5 and 3.
        const double step = (static_cast<double>(source) - 1.0) / (static_cast<double>(target) - 1.0);
        double pos = 0.0;
        for (std::uint32_t i = 0; i < target; ++i) {
            double whole = 0.0;
            const double f = std::modf(pos, &whole);
            // Example: f = 0.5 gives 256 x 0.5 = 128 for each sample; f = 0.25 gives 256 x 0.15625
            // = 40, so weights 216 and 40.
            const auto weight1 = static_cast<std::uint16_t>(256.0 * ((3.0 - 2.0 * f) * f * f));
            taps[i] = SampleTap{static_cast<std::int32_t>(whole), static_cast<std::uint16_t>(256 - weight1),
                                weight1};
            // Repeated addition, not i * step: the positions drift exactly as
            // the established output expects.
            pos += step;
        }
    }
    // The last entry is set after the loop, and it alone fills the table when target is 1. In the
    // 4-to-3 example it is (2, 0, 256), putting all weight on sample 3.
    taps[target - 1] = SampleTap{static_cast<std::int32_t>(source) - 2, 0, 256};
}

namespace {

// A tap with both neighbours clamped into the source, so that one-sample
// sources and any drift of the summed position never read outside a row.
struct ResolvedTap {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t weight0;
    std::uint32_t weight1;
    // The sample that index-valued depths copy: the heavier, the first on a tie.
    std::uint32_t nearest;
};

std::uint32_t ClampSample(std::int64_t sample, std::uint32_t source) {
    if (sample < 0) return 0;
    if (sample >= source) return source - 1;
    return static_cast<std::uint32_t>(sample);
}

std::unique_ptr<ResolvedTap[]> ResolveTaps(std::uint32_t source, std::uint32_t target) {
    std::unique_ptr<SampleTap[]> taps(new (std::nothrow) SampleTap[target]);
    std::unique_ptr<ResolvedTap[]> resolved(new (std::nothrow) ResolvedTap[target]);
    if (taps == nullptr || resolved == nullptr) return nullptr;
    BuildSampleTaps(source, target, taps.get());
    for (std::uint32_t i = 0; i < target; ++i) {
        const SampleTap &tap = taps[i];
        ResolvedTap &out = resolved[i];
        out.first = ClampSample(tap.index, source);
        // For a one-sample source the last tap's index is -1, and both neighbours clamp to sample
        // 0.
        out.second = ClampSample(static_cast<std::int64_t>(tap.index) + 1, source);
        out.weight0 = tap.weight0;
        out.weight1 = tap.weight1;
        // Example: weights (128, 128) pick first; (127, 129) pick second.
        out.nearest = tap.weight0 < 128 ? out.second : out.first;
    }
    return resolved;
}

struct Plane {
    std::uint8_t *data;
    std::uint32_t stride;
    // The offset is computed in size_t rather than 32 bits.
    std::uint8_t *Row(std::uint32_t y) const { return data + static_cast<std::size_t>(y) * stride; }
};

void NearestBits(const Plane &src, const Plane &dst, const ResolvedTap *cols, std::uint32_t width,
                 const ResolvedTap *rows, std::uint32_t height, std::uint32_t bits) {
    // Packed depths start from zero so that only the set bits need writing.
    std::memset(dst.data, 0, static_cast<std::size_t>(dst.stride) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t *in = src.Row(rows[y].nearest);
        std::uint8_t *out = dst.Row(y);
        if (bits == 1) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t sx = cols[x].nearest;
                // Bit 7 of each byte is the leftmost pixel, in both source and target rows.
                if (in[sx >> 3] & (0x80u >> (sx & 7)))
                    out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t sx = cols[x].nearest;
                // An even column is the high nibble and an odd one the low nibble.
                const std::uint32_t value = (sx & 1) == 0 ? in[sx >> 1] >> 4 : in[sx >> 1] & 0x0F;
                out[x >> 1] |= static_cast<std::uint8_t>((x & 1) == 0 ? value << 4 : value);
            }
        }
    }
}

void NearestBytes(const Plane &src, const Plane &dst, const ResolvedTap *cols, std::uint32_t width,
                  const ResolvedTap *rows, std::uint32_t height, std::uint32_t bytes_per_pixel) {
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t *in = src.Row(rows[y].nearest);
        std::uint8_t *out = dst.Row(y);
        if (bytes_per_pixel == 1) {
            // 8-bit pixels are palette indices and are copied byte for byte.
            for (std::uint32_t x = 0; x < width; ++x) out[x] = in[cols[x].nearest];
        } else {
            // A 16-bit word is copied whole: its packed fields are never blended.
            for (std::uint32_t x = 0; x < width; ++x, out += 2) std::memcpy(out, in + 2 * cols[x].nearest, 2);
        }
    }
}

template <std::uint32_t kBytes>
void BlendRows(const Plane &src, const Plane &dst, const ResolvedTap *cols, std::uint32_t width,
               const ResolvedTap *rows, std::uint32_t height) {
    for (std::uint32_t y = 0; y < height; ++y) {
        const ResolvedTap &row = rows[y];
        const std::uint8_t *in0 = src.Row(row.first);
        const std::uint8_t *in1 = src.Row(row.second);
        const std::uint32_t p0 = row.weight0;
        const std::uint32_t p1 = row.weight1;
        std::uint8_t *out = dst.Row(y);
        for (std::uint32_t x = 0; x < width; ++x, out += kBytes) {
            const ResolvedTap &col = cols[x];
            const std::uint32_t q0 = col.weight0;
            const std::uint32_t q1 = col.weight1;
            const std::uint8_t *a = in0 + kBytes * col.first;
            const std::uint8_t *b = in0 + kBytes * col.second;
            const std::uint8_t *c = in1 + kBytes * col.first;
            const std::uint8_t *d = in1 + kBytes * col.second;
            // The weights total 65536, so the shifted sum stays within a byte.
            for (std::uint32_t k = 0; k < kBytes; ++k) {
                // Example: p0 = p1 = 128 with q0 = 256 gives (128 x 256 x a + 128 x 256 x c) >>
                // 16, the mean of a and c.
                out[k] = static_cast<std::uint8_t>(
                    (p0 * (q0 * a[k] + q1 * b[k]) + p1 * (q0 * c[k] + q1 * d[k])) >> 16);
            }
        }
    }
}

}  // namespace

bool DibImage::Resample(int width, int height) {
    if (pixels == nullptr || width < 1 || height < 1 || !HasReadableLayout()) return false;
    const std::uint32_t src_width = static_cast<std::uint32_t>(header->biWidth);
    std::uint32_t src_rows = 0;
    AbsoluteHeight(header->biHeight, &src_rows);
    // A width or height of zero gives no sample to start from.
    if (src_width == 0 || src_rows == 0) return false;

    // The new header keeps the row order of the old.
    const std::uint32_t bits = header->biBitCount;
    BitmapInfoHeader info{};
    // A negative height keeps a top-down image top-down.
    if (!InitInfoHeader(&info, width, header->biHeight > 0 ? height : -height, bits)) return false;
    // A longer header keeps its length, so the palette is still found where it
    // lies; and a palette shorter than the depth's full count keeps its count,
    // so later readers do not run past the block.
    if (header->biSize > kInfoHeaderSize) info.biSize = header->biSize;
    // Example: an 8-bit image with 16 palette entries keeps a count of 16.
    if (bits <= 8 && PaletteCount() < info.biClrUsed) info.biClrUsed = header->biClrUsed;

    const std::uint32_t dst_width = static_cast<std::uint32_t>(width);
    const std::uint32_t dst_rows = static_cast<std::uint32_t>(height);
    std::unique_ptr<ResolvedTap[]> cols = ResolveTaps(src_width, dst_width);
    std::unique_ptr<ResolvedTap[]> rows = ResolveTaps(src_rows, dst_rows);
    if (cols == nullptr || rows == nullptr) return false;
    std::uint8_t *block = NewPixelBlock(info);
    if (block == nullptr) return false;

    std::uint32_t dst_stride = 0;
    ComputeRowStride(bits, width, &dst_stride);
    const Plane src{pixels, RowStride()};
    const Plane dst{block, dst_stride};
    switch (bits) {
        case 1:
        case 4:
            NearestBits(src, dst, cols.get(), dst_width, rows.get(), dst_rows, bits);
            break;
        case 8:
            NearestBytes(src, dst, cols.get(), dst_width, rows.get(), dst_rows, 1);
            break;
        case 16:
            NearestBytes(src, dst, cols.get(), dst_width, rows.get(), dst_rows, 2);
            break;
        case 24:
            BlendRows<3>(src, dst, cols.get(), dst_width, rows.get(), dst_rows);
            break;
        case 32:
            BlendRows<4>(src, dst, cols.get(), dst_width, rows.get(), dst_rows);
            break;
    }

    // Only sizeof info bytes are overwritten, so a longer header's extra bytes and the palette
    // behind them stay in place.
    std::memcpy(header, &info, sizeof info);
    // Nothing after the allocation can fail. The old pixels are released, and the new block is
    // recorded as GlobalFixed, the kind by which it is freed.
    ReleasePixels();
    pixels = block;
    pixelKind = MemoryKind::GlobalFixed;
    return true;
}
