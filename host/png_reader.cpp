#include "host/png_reader.h"

#include <png.h>

#include <cstring>

#include "image/image_blocks.h"

namespace standin {
namespace {

// libpng's simplified interface reports errors in the image record instead of
// jumping out, and releases its own state on every failure.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

// The message libpng's reader from memory gives when the data ends early.
bool RanOutOfData(const png_image &image) {
    return std::strstr(image.message, "beyond end of data") != nullptr;
}

bool Fail(std::string *problem, std::string text) {
    *problem = std::move(text);
    return false;
}

}  // namespace

bool ReadPngImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                  void **pixels, std::string *error) {
    std::string ignored;
    std::string *const problem = error != nullptr ? error : &ignored;
    problem->clear();
    if (!IsPngFile(data, size) || header == nullptr || pixels == nullptr)
        return Fail(problem, "not a PNG file");
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size))
        return Fail(problem, std::string("a damaged PNG header: ") + png.image.message);
    const png_uint_32 file_format = png.image.format;

    // Transparency is kept where the depth can hold it (32 bits) and otherwise
    // read past, never composed onto a background: libpng refuses to drop alpha
    // without one, which would reject every paletted or grey PNG with tRNS.
    const bool has_alpha = (file_format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool paletted = (file_format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    std::uint32_t bits = 24;
    if (paletted) {
        bits = 8;
        png.image.format = has_alpha ? PNG_FORMAT_BGRA_COLORMAP : PNG_FORMAT_BGR_COLORMAP;
    } else if (has_alpha) {
        bits = 32;
        png.image.format = PNG_FORMAT_BGRA;
    } else if ((file_format & PNG_FORMAT_FLAG_COLOR) == 0) {
        bits = 8;
        png.image.format = PNG_FORMAT_GRAY;
    } else {
        png.image.format = PNG_FORMAT_BGR;
    }
    if (png.image.width > kLongestImageSide || png.image.height > kLongestImageSide) {
        CheckAnnouncedImageSize(png.image.width, png.image.height, bits, 0, options, problem);
        return false;
    }
    ImageBlocks blocks;
    if (!blocks.Allocate(static_cast<std::int32_t>(png.image.width),
                         -static_cast<std::int32_t>(png.image.height), bits, options, problem))
        return false;
    // Rows are whole DIB rows; 8-bit components make the stride a count of bytes.
    const auto stride = static_cast<png_int_32>(blocks.row_stride());
    if (paletted && png.image.colormap_entries > 256)
        return Fail(problem, "a palette of more than 256 entries");
    const std::size_t map_channels = has_alpha ? 4 : 3;
    std::uint8_t colormap[256 * 4] = {};
    if (!png_image_finish_read(&png.image, nullptr, blocks.row(0), stride, paletted ? colormap : nullptr)) {
        // The rows read before the data ended are in place, the rest zero.
        if (!RanOutOfData(png.image))
            return Fail(problem, std::string("a damaged PNG: ") + png.image.message);
        *problem = "truncated: its data ends before the end of the picture";
        if (!options.accept_truncated) return false;
    }
    if (paletted) {
        for (png_uint_32 i = 0; i < png.image.colormap_entries && i < 256; ++i) {
            const std::uint8_t *entry = colormap + map_channels * i;
            blocks.palette()[i] = {entry[0], entry[1], entry[2], 0};
        }
    } else if (bits == 8) {
        blocks.SetGreyPalette();
    }
    blocks.Detach(header, pixels);
    return true;
}

}  // namespace standin
