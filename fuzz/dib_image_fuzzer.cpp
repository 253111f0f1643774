// DibImage on arbitrary header blocks and the pixel blocks they describe:
// a depth conversion chosen by the input (every depth, including ones that do
// not exist, with every method) followed by the texture pass's other steps,
// then resampling, row order, the red/blue exchange, the unpackers, cloning
// and TGA writing on the image as given. An operation that reports failure
// must leave both blocks exactly as they were.
//
// Input: one byte choosing the two blocks' memory kinds; two bytes for the
// resampling target (1 to 64 each; the second is also the median-cut colour
// count); one byte choosing the depth and method of the conversion; one byte
// for the length of the header bytes that follow; the header bytes
// (zero-padded to 40 and to the end of the palette); pixel bytes, repeated to
// fill |height| rows of RowStride() bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/scratch_dir.h"
#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/tga_file.h"

namespace {

// Pixel blocks above this are left alone: they add time, not paths.
constexpr std::uint64_t kMostPixelBytes = 16 * 1024;
constexpr std::uint64_t kMostPixels = 4 * 1024;
// Header blocks whose palette starts beyond this are left alone for the same reason.
constexpr std::uint32_t kMostHeaderSize = 4096;

void Fault(const char *operation, const char *what) {
    std::fprintf(stderr, "%s: %s\n", operation, what);
    std::abort();
}

struct Blocks {
    std::vector<std::uint8_t> header, pixels;
    MemoryKind header_kind = MemoryKind::GlobalFixed, pixel_kind = MemoryKind::GlobalFixed;
};

// A new image holding copies of `blocks` in blocks of their kinds.
void Load(const Blocks &blocks, DibImage &image) {
    void *header = AllocBlock(blocks.header_kind, static_cast<std::uint32_t>(blocks.header.size()));
    void *pixels = AllocBlock(blocks.pixel_kind, static_cast<std::uint32_t>(blocks.pixels.size()));
    if (header == nullptr || pixels == nullptr) std::abort();
    std::memcpy(header, blocks.header.data(), blocks.header.size());
    if (!blocks.pixels.empty()) std::memcpy(pixels, blocks.pixels.data(), blocks.pixels.size());
    if (!image.Attach(header, blocks.header_kind, pixels, blocks.pixel_kind)) std::abort();
}

// After a failed operation: the image must hold what it was given.
void ExpectUnchanged(const char *operation, const Blocks &blocks, const DibImage &image) {
    if (image.header == nullptr || image.pixels == nullptr) Fault(operation, "failed and dropped a block");
    if (std::memcmp(image.header, blocks.header.data(), blocks.header.size()) != 0)
        Fault(operation, "failed and changed the header");
    if (!blocks.pixels.empty() && std::memcmp(image.pixels, blocks.pixels.data(), blocks.pixels.size()) != 0)
        Fault(operation, "failed and changed the pixels");
}

// After a successful operation: a header every reader can walk, of the promised size and depth.
void ExpectReadable(const char *operation, const DibImage &image, std::int32_t width, std::int32_t height,
                    std::uint32_t bits) {
    if (!image.HasReadableLayout()) Fault(operation, "left a header that cannot be read");
    if (image.header->biWidth != width || image.header->biHeight != height)
        Fault(operation, "changed the picture's size");
    if (image.header->biBitCount != bits) Fault(operation, "left another depth");
}

bool ParseBlocks(const std::uint8_t *data, std::size_t size, Blocks &blocks) {
    constexpr MemoryKind kKinds[] = {MemoryKind::HeapBlock, MemoryKind::LocalMoveable,
                                     MemoryKind::GlobalMoveable, MemoryKind::LocalFixed,
                                     MemoryKind::GlobalFixed};
    if (size < 5) return false;
    blocks.header_kind = kKinds[data[0] % 5];
    blocks.pixel_kind = kKinds[data[0] / 5 % 5];
    const std::size_t header_length = std::min<std::size_t>(data[4], size - 5);
    const std::uint8_t *header_bytes = data + 5;
    const std::uint8_t *pixel_bytes = header_bytes + header_length;
    const std::size_t pixel_length = size - 5 - header_length;

    // The header block: the given bytes, then zeros up to the palette's end.
    BitmapInfoHeader info{};
    std::memcpy(&info, header_bytes, std::min<std::size_t>(header_length, sizeof info));
    if (info.biSize > kMostHeaderSize) return false;
    const std::uint32_t entries =
        std::min<std::uint32_t>(PaletteEntryCount(info.biBitCount, info.biClrUsed), 256);
    blocks.header.assign(std::max<std::size_t>({header_length, kInfoHeaderSize, info.biSize + 4 * entries}),
                         0);
    std::memcpy(blocks.header.data(), header_bytes, header_length);

    // The pixel block: what the header describes when it can be read, else the bytes as given.
    std::uint64_t pixel_block = pixel_length;
    if (IsReadableHeader(info)) {
        std::uint32_t stride = 0, rows = 0;
        if (!ComputeRowStride(info.biBitCount, info.biWidth, &stride) ||
            !AbsoluteHeight(info.biHeight, &rows))
            return false;
        pixel_block = std::uint64_t{stride} * rows;
        // Rows of no pixels still cost a step each: a zero width counts as one.
        const std::uint64_t pixels = std::max<std::uint64_t>(std::uint64_t(info.biWidth), 1) * rows;
        if (pixel_block > kMostPixelBytes || pixels > kMostPixels) return false;
    }
    blocks.pixels.resize(static_cast<std::size_t>(pixel_block));
    for (std::size_t i = 0; i < blocks.pixels.size() && pixel_length != 0; ++i)
        blocks.pixels[i] = pixel_bytes[i % pixel_length];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string tga_path = fuzz_support::ScratchPath("image.tga");
    Blocks blocks;
    if (!ParseBlocks(data, size, blocks)) return 0;
    const int resample_width = 1 + data[1] % 64;
    const int resample_height = 1 + data[2] % 64;
    const std::uint32_t selector = data[3];
    BitmapInfoHeader info{};
    std::memcpy(&info, blocks.header.data(), sizeof info);

    // One depth conversion per input, the depth (including ones that do not
    // exist) and the method chosen by the input, so that each run stays short.
    constexpr std::uint32_t kDepths[] = {1, 4, 8, 16, 24, 32, 0, 2};
    const std::uint32_t bits = kDepths[selector % 8];
    const std::uint32_t modes[] = {MakeDepthMode(DepthMethod::Default, 0),
                                   MakeDepthMode(DepthMethod::Dither, 0),
                                   MakeDepthMode(DepthMethod::MedianCut, 0),
                                   MakeDepthMode(DepthMethod::MedianCut, data[2]), 0xFFFF0007u};
    const std::uint32_t mode = modes[selector / 8 % 5];
    {
        DibImage image;
        Load(blocks, image);
        if (image.ConvertDepth(bits, mode)) {
            ExpectReadable("ConvertDepth", image, info.biWidth, info.biHeight, bits);
            // The converted image goes on through the texture pass's other steps.
            image.Resample(resample_width, resample_height);
            image.SwapRedBlue();
            WriteTga(tga_path.c_str(), image, nullptr, 0);
            std::remove(tga_path.c_str());
        } else {
            ExpectUnchanged("ConvertDepth", blocks, image);
        }
    }

    {
        DibImage image;
        Load(blocks, image);
        if (image.Resample(resample_width, resample_height)) {
            ExpectReadable("Resample", image, resample_width,
                           info.biHeight < 0 ? -resample_height : resample_height, info.biBitCount);
        } else {
            ExpectUnchanged("Resample", blocks, image);
        }
    }

    {
        DibImage image;
        Load(blocks, image);
        image.SetRowOrder(true);
        image.SetRowOrder(false);
        image.SwapRedBlue();
        if (image.HasReadableLayout()) {
            const bool top_down = info.biHeight < 0;
            image.SetRowOrder(!top_down);
            if ((image.header->biHeight < 0) == top_down && info.biHeight != 0)
                Fault("SetRowOrder", "kept the row order");
        }
        const bool readable = image.HasReadableLayout();
        const GlobalBuffer packed24 = image.UnpackTo24();
        const GlobalBuffer grey = image.UnpackToGrey8();
        const GlobalBuffer packed32 = image.UnpackTo32();
        const std::uint64_t pixels =
            readable ? std::uint64_t(info.biWidth) * std::abs(std::int64_t{info.biHeight}) : 0;
        if (readable && pixels != 0 && (packed24 == nullptr || grey == nullptr || packed32 == nullptr))
            Fault("Unpack", "refused a readable image");
        const std::unique_ptr<DibImage> copy = image.Clone();
        if (readable && copy == nullptr) Fault("Clone", "refused a readable image");
        WriteTga(tga_path.c_str(), image, nullptr, 0);
        std::remove(tga_path.c_str());
    }
    return 0;
}
