#include "converter/png_encoder_zlib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "converter/png_encoder.h"

namespace ovx_converter {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// libpng refuses larger images unless told otherwise.
constexpr std::uint32_t kMaxSide = 1000000;
// libpng's output buffer size, and so the size of every IDAT chunk but the last.
constexpr std::size_t kIdatChunkSize = 8192;
constexpr int kBytesPerPixel = 3;

enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void PutBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutChunk(std::vector<std::uint8_t> &out, const char *type, const std::uint8_t *data, std::size_t size) {
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + type_at, static_cast<uInt>(size + 4));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// How far a filtered byte is from zero, read as a signed byte: libpng's measure
// of how well a row will compress.
std::size_t Cost(std::uint8_t value) {
    return value < 128 ? value : 256u - value;
}

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = b - c;
    const int pc_part = a - c;
    const int pa = std::abs(p);
    const int pb = std::abs(pc_part);
    const int pc = std::abs(p + pc_part);
    return static_cast<std::uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c);
}

// Filters `row` with `type` into `out` (filter byte first) and returns the
// row's cost. `previous` is the unfiltered row above (zeros for the first).
std::size_t FilterRow(FilterType type, const std::uint8_t *row, const std::uint8_t *previous,
                      std::size_t length, std::uint8_t *out) {
    out[0] = type;
    std::size_t cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
        const int up = previous[i];
        const int up_left = i >= kBytesPerPixel ? previous[i - kBytesPerPixel] : 0;
        int predicted = 0;
        switch (type) {
            case kNone:
                predicted = 0;
                break;
            case kSub:
                predicted = left;
                break;
            case kUp:
                predicted = up;
                break;
            case kAverage:
                predicted = (left + up) / 2;
                break;
            case kPaeth:
                predicted = PaethPredictor(left, up, up_left);
                break;
        }
        out[i + 1] = static_cast<std::uint8_t>((row[i] - predicted) & 0xff);
        cost += Cost(out[i + 1]);
    }
    return cost;
}

// The filters libpng tries: all five, less those that need a row above when
// there is only one row, and those that need a pixel to the left when rows
// hold a single pixel.
std::vector<FilterType> CandidateFilters(const RgbImage &image) {
    std::vector<FilterType> filters = {kNone, kSub, kUp, kAverage, kPaeth};
    auto drop = [&filters](FilterType type) {
        filters.erase(std::remove(filters.begin(), filters.end(), type), filters.end());
    };
    if (image.height == 1) {
        drop(kUp);
        drop(kAverage);
        drop(kPaeth);
    }
    if (image.width == 1) {
        drop(kSub);
        drop(kAverage);
        drop(kPaeth);
    }
    return filters;
}

// Every row preceded by its filter byte, each with the filter of least cost;
// the first of equal costs wins, in the order None, Sub, Up, Average, Paeth.
std::vector<std::uint8_t> FilteredRows(const RgbImage &image, const std::vector<FilterType> &filters) {
    const std::size_t row_bytes = std::size_t{image.width} * kBytesPerPixel;
    std::vector<std::uint8_t> filtered((row_bytes + 1) * image.height);
    std::vector<std::uint8_t> zeros(row_bytes, 0);
    std::vector<std::uint8_t> trial(row_bytes + 1), best(row_bytes + 1);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t *row = image.pixels.data() + y * row_bytes;
        const std::uint8_t *previous = y == 0 ? zeros.data() : row - row_bytes;
        std::size_t best_cost = 0;
        for (std::size_t k = 0; k < filters.size(); ++k) {
            const std::size_t cost = FilterRow(filters[k], row, previous, row_bytes, trial.data());
            if (k == 0 || cost < best_cost) {
                best_cost = cost;
                best.swap(trial);
            }
        }
        std::memcpy(filtered.data() + y * (row_bytes + 1), best.data(), row_bytes + 1);
    }
    return filtered;
}

// The zlib window libpng asks for: the smallest that still holds all the data
// (plus zlib's 262 bytes of lookahead) when there is little data.
int WindowBits(std::size_t data_size) {
    int bits = 15;
    if (data_size <= 16384) {
        std::size_t half_window = std::size_t{1} << (bits - 1);
        while (data_size + 262 <= half_window) {
            half_window >>= 1;
            --bits;
        }
    }
    return bits;
}

// libpng then announces, in the stream header, the smallest window an inflater
// needs for this much data, and corrects the header's check bits.
void ShrinkAnnouncedWindow(std::uint8_t *header, std::size_t data_size) {
    if (data_size > 16384) return;
    unsigned cmf = header[0];
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
    unsigned cinfo = cmf >> 4;
    unsigned half_window = 1u << (cinfo + 7);
    if (data_size > half_window) return;
    do {
        half_window >>= 1;
        --cinfo;
    } while (cinfo > 0 && data_size <= half_window);
    cmf = (cmf & 0x0f) | (cinfo << 4);
    header[0] = static_cast<std::uint8_t>(cmf);
    unsigned flags = header[1] & 0xe0u;
    flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
    header[1] = static_cast<std::uint8_t>(flags);
}

bool Deflate(const std::vector<std::uint8_t> &data, bool filtered, std::vector<std::uint8_t> &stream) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    const int strategy = filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(data.size()), 8, strategy) != Z_OK) {
        return false;
    }
    stream.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    const int result = deflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END || produced < 2) return false;
    stream.resize(produced);
    ShrinkAnnouncedWindow(stream.data(), data.size());
    return true;
}

}  // namespace

bool EncodePngWithZlib(const RgbImage &image, std::vector<std::uint8_t> *png) {
    if (png == nullptr || image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide ||
        image.pixels.size() != std::size_t{image.width} * kBytesPerPixel * image.height) {
        return false;
    }
    // The filtered data must fit zlib's 32-bit counts.
    const std::uint64_t data_size = (std::uint64_t{image.width} * kBytesPerPixel + 1) * image.height;
    if (data_size > 0xffffffffu / 2) return false;
    try {
        const std::vector<FilterType> filters = CandidateFilters(image);
        std::vector<std::uint8_t> stream;
        if (!Deflate(FilteredRows(image, filters), filters.size() > 1, stream)) return false;

        png->assign(std::begin(kSignature), std::end(kSignature));
        // 8 bits, RGB, deflate, adaptive filters, not interlaced.
        std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            header[i] = static_cast<std::uint8_t>(image.width >> (24 - 8 * i));
            header[4 + i] = static_cast<std::uint8_t>(image.height >> (24 - 8 * i));
        }
        PutChunk(*png, "IHDR", header, sizeof header);
        const std::uint8_t perceptual = 0;
        PutChunk(*png, "sRGB", &perceptual, 1);
        for (std::size_t at = 0; at < stream.size(); at += kIdatChunkSize) {
            PutChunk(*png, "IDAT", stream.data() + at, std::min(kIdatChunkSize, stream.size() - at));
        }
        PutChunk(*png, "IEND", nullptr, 0);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

#if defined(OVX_PNG_ENCODER_ZLIB)
// Where this encoder stands in for libpng's.
bool EncodePng(const RgbImage &image, std::vector<std::uint8_t> *png) {
    return EncodePngWithZlib(image, png);
}
#endif

}  // namespace ovx_converter
