// The PNG and JPEG contracts served by stb_image, for the Windows build, which
// has neither libpng nor libjpeg. For 8-bit colour and grey PNG files without
// gamma or colour-space chunks, and paletted ones without transparency, both
// decoders give the same pixels, so the texture written is the same: a paletted
// file arrives expanded to 24 bits, which the plug-in's conversion to 24 bits
// turns into the same pixels as the 8-bit image with its palette. Sixteen-bit
// channels, gamma chunks and JPEG files may differ in the last bits, as two
// JPEG decoders do.
#include <cstring>

#include "host/jpeg_reader.h"
#include "host/png_reader.h"
#include "host/stb_image_reader.h"

namespace standin {

bool IsPngFile(const std::uint8_t *data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data != nullptr && size >= sizeof kSignature &&
           std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool ReadPngImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                  void **pixels, std::string *error) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    if (!IsPngFile(data, size)) {
        problem = "not a PNG file";
        return false;
    }
    return ReadImageWithStb(data, size, true, options, header, pixels, &problem);
}

bool IsJpegFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool ReadJpegImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                   void **pixels, std::string *error) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    if (!IsJpegFile(data, size)) {
        problem = "not a JPEG file";
        return false;
    }
    return ReadImageWithStb(data, size, false, options, header, pixels, &problem);
}

}  // namespace standin
