#include "converter/png_encoder.h"

#include <png.h>

#include <cstring>
#include <limits>

namespace ovx_converter {

// libpng's simplified interface reports errors through its result, so no
// longjmp ever crosses our frames.
bool EncodePng(const RgbImage &image, std::vector<std::uint8_t> *png) {
    if (image.width == 0 || image.height == 0 || image.width > std::numeric_limits<png_int_32>::max() / 3 ||
        image.pixels.size() != std::size_t{image.width} * 3 * image.height)
        return false;
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = image.width;
    info.height = image.height;
    info.format = PNG_FORMAT_RGB;
    const png_int_32 stride = static_cast<png_int_32>(image.width * 3);

    // Encoded once, into room for the largest result: asking for the size first
    // would compress the image twice.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(info);
    png->resize(size);
    const bool ok =
        png_image_write_to_memory(&info, png->data(), &size, 0, image.pixels.data(), stride, nullptr);
    png_image_free(&info);
    if (!ok) return false;
    png->resize(size);
    return true;
}

}  // namespace ovx_converter
