#include "host/stb_image_reader.h"

#include <climits>
#include <cstring>
#include <memory>

#include "image/image_blocks.h"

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

// The markers of a JPEG file after its start: true when one of them begins a
// progressive frame, whose coefficients stb_image keeps for the whole picture.
bool IsProgressiveJpeg(const std::uint8_t *data, std::size_t size) {
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) return true;
        if (marker == 0xDA) return false;  // the first scan: the frame was another kind
        at += 2 + (std::size_t{data[at + 2]} << 8 | data[at + 3]);
    }
    return false;
}

// A JPEG file is whole when an end-of-image marker follows its first scan: in
// the entropy-coded data a 0xFF byte is always followed by 0 or a restart code.
bool HasJpegEnd(const std::uint8_t *data, std::size_t size) {
    for (std::size_t at = size; at >= 2; --at) {
        if (data[at - 2] == 0xFF && data[at - 1] == 0xD9) return true;
    }
    return false;
}

bool Fail(std::string *problem, std::string text) {
    *problem = std::move(text);
    return false;
}

}  // namespace

// Grey with alpha is laid on black, as libpng does when it drops the alpha
// into zeroed rows.
bool ReadImageWithStb(const std::uint8_t *data, std::size_t size, bool keep_alpha,
                      const ImageReadOptions &options, void **header, void **pixels, std::string *error) {
    std::string ignored;
    std::string *const problem = error != nullptr ? error : &ignored;
    problem->clear();
    if (header == nullptr || pixels == nullptr) return Fail(problem, "nowhere to put the image");
    if (size > static_cast<std::size_t>(INT_MAX)) return Fail(problem, "a file larger than 2 GiB");
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return Fail(problem, std::string("a damaged image header: ") + stbi_failure_reason());
    if (!keep_alpha && channels == 4) channels = 3;
    const std::uint32_t bits = channels <= 2 ? 8 : static_cast<std::uint32_t>(channels) * 8;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    // stb_image's own decoded copy, and a progressive file's coefficients at
    // 2 bytes per sample of up to 3 components, besides the rows.
    const std::uint64_t samples =
        std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    const std::uint64_t working = samples * static_cast<std::uint32_t>(channels) +
                                  (jpeg && IsProgressiveJpeg(data, size) ? samples * 6 : 0);
    // Refused before stb_image allocates the whole picture.
    if (width <= 0 || height <= 0 ||
        !CheckAnnouncedImageSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), bits,
                                 working, options, problem))
        return problem->empty() ? Fail(problem, "an image without pixels") : false;
    const bool ran_out = jpeg && !HasJpegEnd(data, size);
    if (ran_out && !options.accept_truncated)
        return Fail(problem, "truncated: its data ends before the end of the picture");
    int file_channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> decoded(
        stbi_load_from_memory(data, length, &width, &height, &file_channels, channels));
    if (!decoded) return Fail(problem, std::string("a damaged or truncated image: ") + stbi_failure_reason());

    ImageBlocks blocks;
    if (!blocks.Allocate(width, -height, bits, options, problem)) return false;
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
    if (bits == 8) blocks.SetGreyPalette();
    if (ran_out) *problem = "truncated: its data ends before the end of the picture";
    blocks.Detach(header, pixels);
    return true;
}

}  // namespace standin
