// The PNG and JPEG contracts for a build without a decoder for them: the
// files are recognised, so the host can say what they are, and never decoded.

#include "host/jpeg_reader.h"
#include "host/png_reader.h"

namespace standin {

bool ReadPngImage(const std::uint8_t *, std::size_t, const ImageReadOptions &, void **, void **,
                  std::string *error) {
    if (error != nullptr) *error = "a PNG file, which this build cannot decode";
    return false;
}

bool ReadJpegImage(const std::uint8_t *, std::size_t, const ImageReadOptions &, void **, void **,
                   std::string *error) {
    if (error != nullptr) *error = "a JPEG file, which this build cannot decode";
    return false;
}

}  // namespace standin
