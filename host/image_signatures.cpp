// How PNG and JPEG files begin: one answer for every decoder behind
// png_reader.h and jpeg_reader.h, whichever the build has.
#include <cstring>

#include "host/jpeg_reader.h"
#include "host/png_reader.h"

namespace standin {

bool IsPngFile(const std::uint8_t *data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data != nullptr && size >= sizeof kSignature &&
           std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool IsJpegFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

}  // namespace standin
