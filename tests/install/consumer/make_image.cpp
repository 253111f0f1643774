// Builds a small image with the installed image library, reduces it to a
// median-cut palette and writes it as a TGA file, checking every step.
#include <cstdint>
#include <cstdio>

#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/tga_file.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image OUTPUT.tga\n");
        return 2;
    }
    // 6 x 5, odd and asymmetric: red rises to the right, blue downwards.
    constexpr std::int32_t kWidth = 6, kHeight = 5;
    DibImage image;
    if (!image.Create(kWidth, kHeight, 24)) return 1;
    const std::size_t stride = (kWidth * 3 + 3) / 4 * 4;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t *pixel = image.pixels + y * stride + x * 3;
            pixel[0] = static_cast<std::uint8_t>(y * 60);
            pixel[1] = 0;
            pixel[2] = static_cast<std::uint8_t>(x * 50);
        }
    }
    if (!image.ConvertDepth(8, static_cast<std::uint32_t>(DepthMethod::MedianCut))) return 1;
    if (image.header->biBitCount != 8) return 1;
    if (!WriteTga(argv[1], image, nullptr, 0)) return 1;
    std::printf("made a %d x %d image at %d bits\n", kWidth, kHeight, image.header->biBitCount);
    return 0;
}
