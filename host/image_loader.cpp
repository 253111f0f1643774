#include "host/image_loader.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "host/bmp_reader.h"
#include "host/bmp_rle.h"
#include "host/jpeg_reader.h"
#include "host/png_reader.h"
#include "host/tga_reader.h"

namespace standin {
namespace {

// One file format the host reads: how to recognise its bytes and how to turn
// them into the two blocks. A new format is one more row of kFormats.
struct ImageFormat {
    bool (*Recognise)(const std::uint8_t *data, std::size_t size);
    bool (*Read)(const std::uint8_t *data, std::size_t size, void **header, void **pixels);
};

constexpr ImageFormat kFormats[] = {
    {IsRunLengthBmpFile, ReadRunLengthBmpImage},
    {IsBmpFile, ReadBmpImage},
    {IsPngFile, ReadPngImage},
    {IsJpegFile, ReadJpegImage},
    // TGA has no signature: its header is tried last.
    {IsTgaFile, ReadTgaImage},
};

bool ReadWholeFile(const char *path, std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool LoadImageFile(const char *path, void **header, void **pixels) {
    if (path == nullptr || header == nullptr || pixels == nullptr) return false;
    try {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(path, bytes)) return false;
        for (const ImageFormat &format : kFormats) {
            if (format.Recognise(bytes.data(), bytes.size()))
                return format.Read(bytes.data(), bytes.size(), header, pixels);
        }
        return false;
    } catch (const std::bad_alloc &) {
        // The host functions are called across a C boundary: nothing may escape.
        return false;
    }
}

}  // namespace standin
