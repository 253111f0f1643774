#include "image/dib_image.h"

bool DibImage::ConvertDepth(std::uint32_t bits, std::uint32_t mode) {
    if (pixels == nullptr) return false;
    // The current depth is not compared with the target: asking for the depth
    // the image already has rebuilds it all the same.
    switch (bits) {
        case 24:
            return ConvertTo24(mode);
        // The 1, 4, 8, 16 and 32-bit targets are served by the low-depth and
        // median-cut conversions once they are linked in here.
        default:
            return false;
    }
}
