#include "host/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// The message codes, for telling data that ends early from other warnings.
#include <jerror.h>

#include "image/image_blocks.h"

namespace standin {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to Decode, whose frame holds nothing with a destructor.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool ran_out = false;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnFatalError(j_common_ptr decoder) {
    auto *errors = reinterpret_cast<JpegErrors *>(decoder->err);
    errors->manager.format_message(decoder, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt but decodable data) are not shown: the image is still
// used. Data that ends early is noted: the decoder fills the rest itself.
void OnMessage(j_common_ptr decoder, int level) {
    auto *errors = reinterpret_cast<JpegErrors *>(decoder->err);
    if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->ran_out = true;
}

// The bytes a progressive file's coefficients take while it decodes: every
// component's blocks, rounded up to whole units, at 64 coefficients of 2 bytes.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct &decoder) {
    if (!decoder.progressive_mode) return 0;
    std::uint64_t bytes = 0;
    for (int i = 0; i < decoder.num_components; ++i) {
        const jpeg_component_info &component = decoder.comp_info[i];
        const auto across = (std::uint64_t{component.width_in_blocks} + component.h_samp_factor - 1) /
                            component.h_samp_factor * component.h_samp_factor;
        const auto down = (std::uint64_t{component.height_in_blocks} + component.v_samp_factor - 1) /
                          component.v_samp_factor * component.v_samp_factor;
        bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// How a decode ended. Decode itself forms no text: a function that calls setjmp
// must hold nothing that longjmp could leave half-updated, std::string included.
enum class Outcome { kDecoded, kTruncated, kDamaged, kNoImage, kOtherColourSpace, kRefusedSize };

struct Announced {
    std::uint64_t width = 0, height = 0, working_bytes = 0;
    std::uint32_t bits = 0;
};

Outcome Decode(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options,
               ImageBlocks &blocks, JpegErrors &errors, Announced &announced, std::string *size_problem) {
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.emit_message = OnMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&decoder);
        return Outcome::kDamaged;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&decoder);
        return Outcome::kNoImage;
    }
    const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && decoder.jpeg_color_space != JCS_YCbCr && decoder.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&decoder);
        return Outcome::kOtherColourSpace;
    }
    // The library writes blue, green, red itself, which is the rows' own order.
    decoder.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Sized, with the whole-picture buffer of a progressive file, before the
    // decoder allocates anything for the picture.
    announced = {decoder.image_width, decoder.image_height, CoefficientBytes(decoder), grey ? 8u : 24u};
    if (decoder.image_width > kLongestImageSide || decoder.image_height > kLongestImageSide ||
        !blocks.Allocate(static_cast<std::int32_t>(decoder.image_width),
                         -static_cast<std::int32_t>(decoder.image_height), announced.bits, options,
                         size_problem, announced.working_bytes)) {
        jpeg_destroy_decompress(&decoder);
        return Outcome::kRefusedSize;
    }
    jpeg_start_decompress(&decoder);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = blocks.row(decoder.output_scanline);
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return errors.ran_out ? Outcome::kTruncated : Outcome::kDecoded;
}

}  // namespace

bool ReadJpegImage(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                   void **pixels, std::string *error) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    problem.clear();
    if (!IsJpegFile(data, size) || header == nullptr || pixels == nullptr) {
        problem = "not a JPEG file";
        return false;
    }
    ImageBlocks blocks;
    JpegErrors errors{};
    Announced announced;
    switch (Decode(data, size, options, blocks, errors, announced, &problem)) {
        case Outcome::kDecoded:
            break;
        case Outcome::kTruncated:
            problem = "truncated: its data ends before the end of the picture";
            if (!options.accept_truncated) return false;
            break;
        case Outcome::kDamaged:
            problem = std::string("a damaged JPEG: ") + errors.message;
            return false;
        case Outcome::kNoImage:
            problem = "a JPEG without an image";
            return false;
        case Outcome::kOtherColourSpace:
            problem = "a JPEG in a colour space other than grey or colour";
            return false;
        case Outcome::kRefusedSize:
            if (problem.empty())
                CheckAnnouncedImageSize(announced.width, announced.height, announced.bits,
                                        announced.working_bytes, options, &problem);
            return false;
    }
    if (blocks.palette_entries() == 256) blocks.SetGreyPalette();
    blocks.Detach(header, pixels);
    return true;
}

}  // namespace standin
