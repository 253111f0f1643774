/*
 * Decides, before a reader allocates anything, whether an announced picture fits kLongestImageSide
 * and the pixel and byte limits of ImageReadOptions, and writes the reason when it does not. Every
 * problem text starts with the shared "announces W x H pixels" prefix, so messages name the size
 * the file claimed.
 */
#include "image/image_limits.h"

#include "platform/checked_size.h"

namespace {

std::string Announced(std::uint64_t width, std::uint64_t height) {
    return "announces " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

bool CheckAnnouncedImageSize(std::uint64_t width, std::uint64_t height, std::uint32_t bits,
                             std::uint64_t working_bytes, const ImageReadOptions &options,
                             std::string *error) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    // A side of 0 is refused before any limit, since such a picture has no rows to decode.
    if (width == 0 || height == 0) {
        problem = Announced(width, height) + ": an image without pixels";
        return false;
    }
    if (width > kLongestImageSide || height > kLongestImageSide) {
        problem = Announced(width, height) + ", more than the longest side read, " +
                  std::to_string(kLongestImageSide);
        return false;
    }
    // Both sides are at most 2^15 and bits at most 32: nothing below overflows.
    const std::uint64_t pixels = width * height;
    if (pixels > options.most_pixels) {
        problem = Announced(width, height) + ", more than the limit of " +
                  std::to_string(options.most_pixels) + " pixels";
        return false;
    }
    // Rows are padded to whole 4-byte words; a width of 3 at 24 bits gives (72 + 31) / 32 x 4 = 12
    // bytes.
    const std::uint64_t stride = (std::uint64_t{bits} * width + 31) / 32 * 4;
    std::uint64_t bytes = 0;
    // The limit covers the rows plus the decoder's working buffer together, not the rows alone.
    if (!CheckedMultiplyAdd(stride, height, working_bytes, &bytes) || bytes > options.most_bytes) {
        problem = Announced(width, height) + " at " + std::to_string(bits) + " bits, which would take " +
                  (bytes > 0 ? std::to_string(bytes) : std::string("more than 2^64")) +
                  " bytes to decode, more than the limit of " + std::to_string(options.most_bytes) + " bytes";
        return false;
    }
    return true;
}

std::string TruncatedProblem(std::uint64_t have, std::uint64_t need, const char *what) {
    return "truncated: it holds " + std::to_string(have) + " of the " + std::to_string(need) + " bytes of " +
           what + " its header announces";
}
