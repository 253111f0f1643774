// Image files through the host's loader and the whole texture pipeline: rows
// made top-down, 24 bits, 256 x 256, red and blue exchanged, written as TGA.
// The loader recognises the format (BMP of every depth and compression, PNG,
// JPEG, TGA) from the bytes, so one target serves every reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/texture_pass.h"
#include "fuzz/scratch_dir.h"
#include "host/image_loader.h"
#include "image/dib_image.h"

namespace {

void Fault(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string image_path = fuzz_support::ScratchPath("texture.img");
    static const std::string tga_path = fuzz_support::ScratchPath("texture.tga");
    if (!fuzz_support::WriteScratchFile(image_path, data, size)) std::abort();

    void *header = nullptr;
    void *pixels = nullptr;
    if (!standin::LoadImageFile(image_path.c_str(), &header, &pixels)) {
        if (header != nullptr || pixels != nullptr) Fault("a failed load handed out blocks");
        return 0;
    }
    if (header == nullptr || pixels == nullptr) Fault("a successful load without both blocks");
    DibImage image;
    image.Attach(header, MemoryKind::LocalFixed, pixels, MemoryKind::LocalFixed);
    if (!image.HasReadableLayout()) Fault("the loader made a header that cannot be read");

    if (ConvertAndWriteTexture(image, tga_path.c_str())) {
        // Every loaded picture becomes a 256 x 256 true-colour TGA without a colour map.
        const long long expected = 18 + 256LL * 256 * 3;
        if (fuzz_support::ScratchFileSize(tga_path) != expected) Fault("the TGA is not 256 x 256 x 24 bits");
    }
    std::remove(tga_path.c_str());
    return 0;
}
