#include "host/stb_image_reader.h"

#include <climits>
#include <cstring>
#include <memory>

#include "host/dib_blocks.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 32768
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace standin {
namespace {

static_assert(STBI_MAX_DIMENSIONS == kLongestImageSide, "stb_image must refuse what the host refuses");

struct StbFree {
    void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

}  // namespace

// Grey with alpha is laid on black, as libpng does when it drops the alpha
// into zeroed rows.
bool ReadImageWithStb(const std::uint8_t *data, std::size_t size, bool keep_alpha, void **header,
                      void **pixels) {
    if (header == nullptr || pixels == nullptr || size > static_cast<std::size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return false;
    if (!keep_alpha && channels == 4) channels = 3;
    const std::uint32_t bits = channels <= 2 ? 8 : static_cast<std::uint32_t>(channels) * 8;
    // Refused before stb_image allocates the whole picture.
    if (width <= 0 || height <= 0 || width > kLongestImageSide || height > kLongestImageSide ||
        std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) * (bits / 8) >
            kMostImagePixelBytes) {
        return false;
    }
    int file_channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> decoded(
        stbi_load_from_memory(data, length, &width, &height, &file_channels, channels));
    if (!decoded) return false;

    DibBlocks blocks;
    if (!blocks.Allocate(width, -height, bits)) return false;
    for (int y = 0; y < height; ++y) {
        const stbi_uc *source = decoded.get() + std::size_t{static_cast<std::uint32_t>(y)} * width * channels;
        std::uint8_t *target = blocks.row(static_cast<std::uint32_t>(y));
        for (int x = 0; x < width; ++x, source += channels) {
            switch (channels) {
                case 1:
                    target[x] = source[0];
                    break;
                case 2:
                    target[x] = static_cast<std::uint8_t>((source[0] * source[1] + 127) / 255);
                    break;
                default:
                    // stb_image gives red, green, blue; rows hold blue, green, red.
                    target[x * channels] = source[2];
                    target[x * channels + 1] = source[1];
                    target[x * channels + 2] = source[0];
                    if (channels == 4) target[x * 4 + 3] = source[3];
                    break;
            }
        }
    }
    if (bits == 8) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<std::uint8_t>(i);
            blocks.palette()[i] = {grey, grey, grey, 0};
        }
    }
    blocks.Release(header, pixels);
    return true;
}

}  // namespace standin
