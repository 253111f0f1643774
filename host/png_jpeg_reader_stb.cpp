// The PNG and JPEG contracts served by stb_image, for the Windows build, which
// has neither libpng nor libjpeg. For 8-bit colour and grey PNG files without
// gamma or colour-space chunks, and paletted ones without transparency, both
// decoders give the same pixels, so the texture written is the same: a paletted
// file arrives expanded to 24 bits, which the plug-in's conversion to 24 bits
// turns into the same pixels as the 8-bit image with its palette. Sixteen-bit
// channels, gamma chunks and JPEG files may differ in the last bits, as two
// JPEG decoders do.

#include "host/jpeg_reader.h"
#include "host/png_reader.h"
#include "host/stb_image_reader.h"

namespace standin {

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
