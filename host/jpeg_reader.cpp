#include "host/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "host/dib_blocks.h"

namespace standin {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to Decode, whose frame holds nothing with a destructor.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnFatalError(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<JpegErrors *>(decoder->err)->jump, 1);
}

// Warnings (corrupt but decodable data) are not shown: the image is still used.
void OnMessage(j_common_ptr) {}

bool Decode(const std::uint8_t *data, std::size_t size, DibBlocks &blocks) {
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.output_message = OnMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && decoder.jpeg_color_space != JCS_YCbCr && decoder.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    // The library writes blue, green, red itself, which is the rows' own order.
    decoder.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Sized before the decoder allocates anything for the whole picture.
    if (decoder.image_width > static_cast<JDIMENSION>(kLongestImageSide) ||
        decoder.image_height > static_cast<JDIMENSION>(kLongestImageSide) ||
        !blocks.Allocate(static_cast<std::int32_t>(decoder.image_width),
                         -static_cast<std::int32_t>(decoder.image_height), grey ? 8 : 24)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_start_decompress(&decoder);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = blocks.row(decoder.output_scanline);
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

bool IsJpegFile(const std::uint8_t *data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool ReadJpegImage(const std::uint8_t *data, std::size_t size, void **header, void **pixels) {
    if (!IsJpegFile(data, size) || header == nullptr || pixels == nullptr) return false;
    DibBlocks blocks;
    if (!Decode(data, size, blocks)) return false;
    if (blocks.palette_entries() == 256) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<std::uint8_t>(i);
            blocks.palette()[i] = {grey, grey, grey, 0};
        }
    }
    blocks.Release(header, pixels);
    return true;
}

}  // namespace standin
