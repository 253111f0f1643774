// The PNG and JPEG contracts for a build without a decoder for them: the
// files are recognised, so the host can say what they are, and never decoded.
#include <cstring>

#include "host/jpeg_reader.h"
#include "host/png_reader.h"

namespace standin {

bool IsPngFile(const std::uint8_t *data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data != nullptr && size >= sizeof kSignature &&
           std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool ReadPngImage(const std::uint8_t *, std::size_t, const ImageReadOptions &, void **, void **,
                  std::string *error) {
    if (error != nullptr) *error = "a PNG file, which this build cannot decode";
    return false;
}

bool IsJpegFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool ReadJpegImage(const std::uint8_t *, std::size_t, const ImageReadOptions &, void **, void **,
                   std::string *error) {
    if (error != nullptr) *error = "a JPEG file, which this build cannot decode";
    return false;
}

}  // namespace standin
