#include "image/dib_image.h"

bool DibImage::ConvertDepth(std::uint32_t bits, std::uint32_t mode) {
    if (pixels == nullptr) return false;
    // The current depth is not compared with the target: asking for the depth
    // the image already has rebuilds it all the same.
    switch (bits) {
        case 1:
            return ConvertTo1(mode);
        case 4:
            return ConvertTo4(mode);
        case 8:
            return ConvertTo8(mode);
        case 16:
            return ConvertTo16(mode);
        case 24:
            return ConvertTo24(mode);
        case 32:
            return ConvertTo32(mode);
        default:
            return false;
    }
}
