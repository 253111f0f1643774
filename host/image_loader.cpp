#include "host/image_loader.h"

#include <cstdint>
#include <new>

#include "host/jpeg_reader.h"
#include "host/png_reader.h"
#include "image/bmp_file.h"
#include "image/tga_file.h"
#include "platform/whole_file.h"

namespace standin {
namespace {

// One file format the host reads: how to recognise its bytes and how to turn
// them into the two blocks. A new format is one more row of kFormats.
struct ImageFormat {
    bool (*Recognise)(const std::uint8_t *data, std::size_t size);
    bool (*Read)(const std::uint8_t *data, std::size_t size, const ImageReadOptions &options, void **header,
                 void **pixels, std::string *error);
};

constexpr ImageFormat kFormats[] = {
    {IsBmpFile, ReadBmpFile},
    {IsPngFile, ReadPngImage},
    {IsJpegFile, ReadJpegImage},
    // TGA has no signature: its header is tried last.
    {IsTgaFile, ReadTgaFile},
};

ImageReadOptions &LoadOptions() {
    static ImageReadOptions options;
    return options;
}

bool Load(const char *path, void **header, void **pixels, std::string *problem) {
    FileBytes file;
    if (!ReadWholeFile(path, &file, problem)) return false;
    for (const ImageFormat &format : kFormats) {
        if (format.Recognise(file.bytes(), file.size))
            return format.Read(file.bytes(), file.size, LoadOptions(), header, pixels, problem);
    }
    *problem = "not a BMP, PNG, JPEG or TGA file";
    return false;
}

}  // namespace

void SetImageLoadOptions(const ImageReadOptions &options) {
    LoadOptions() = options;
}

ImageReadOptions GetImageLoadOptions() {
    return LoadOptions();
}

bool LoadImageFile(const char *path, void **header, void **pixels, std::string *problem) {
    std::string reason;
    bool loaded = false;
    if (path == nullptr || header == nullptr || pixels == nullptr) {
        reason = "no file or nowhere to put the image";
    } else {
        try {
            loaded = Load(path, header, pixels, &reason);
        } catch (const std::bad_alloc &) {
            // The host functions are called across a C boundary: nothing may escape.
            reason = "not enough memory";
        }
    }
    if (problem != nullptr) *problem = std::move(reason);
    return loaded;
}

}  // namespace standin
