#include "export/texture_pass.h"

#include <memory>
#include <new>

#include "hostapi/change_extension.h"
#include "hostapi/host_function_table.h"
#include "image/dib_image.h"
#include "image/tga_file.h"

namespace {

// One per material slot; owns the converted texture of its material, if any.
// Destroying a slot destroys its image, which frees both blocks by their kinds.
struct TextureSlot {
    std::unique_ptr<DibImage> image;
};

// The host's loader answers with fixed local blocks; they are ours to free
// when no image can take them over.
void FreeLoadedBlocks(void *header, void *pixels) {
    FreeBlock(header, MemoryKind::LocalFixed);
    FreeBlock(pixels, MemoryKind::LocalFixed);
}

// Loads, converts and writes the texture of material `index`. False ends the
// pass: the TGA could not be written, its path would not fit, or memory ran out.
bool ConvertMaterialTexture(MQDocument doc, int index, TextureSlot &slot, std::vector<std::string> *written) {
    const MQMaterial material = Host().MQDoc_GetMaterial(doc, index);
    if (material == nullptr) return true;
    char name[kHostTextSize] = {};
    Host().MQMat_GetTextureName(material, name, kHostTextSize);
    // The host may fill the buffer to its end; it is read as text only within it.
    name[kHostTextSize - 1] = '\0';
    if (name[0] == '\0') return true;
    char found[kHostTextSize] = {};
    if (!Host().MQDoc_FindMappingFile(doc, found, name, 1)) return true;
    found[kHostTextSize - 1] = '\0';
    void *header = nullptr;
    void *pixels = nullptr;
    if (!Host().MQ_LoadImage(found, &header, &pixels, 0)) return true;
    if (header == nullptr || pixels == nullptr) {
        // A loader that claims success without both blocks has loaded nothing.
        FreeLoadedBlocks(header, pixels);
        return true;
    }

    slot.image.reset(new (std::nothrow) DibImage);
    if (slot.image == nullptr) {
        FreeLoadedBlocks(header, pixels);
        return false;
    }
    slot.image->Attach(header, MemoryKind::LocalFixed, pixels, MemoryKind::LocalFixed);

    // The TGA lands at the name the material stores, not where the host found
    // the file; a relative name resolves against the current directory.
    char tga_path[kHostTextSize] = {};
    if (!ChangeExtension(tga_path, name, ".tga")) return false;
    if (!ConvertAndWriteTexture(*slot.image, tga_path)) return false;
    if (written != nullptr) written->push_back(tga_path);
    return true;
}

}  // namespace

bool ConvertAndWriteTexture(DibImage &image, const char *tga_path) {
    // A step that fails leaves the image as it was; only the write decides.
    image.SetRowOrder(true);
    image.ConvertDepth(24, 0);
    image.Resample(256, 256);
    image.SwapRedBlue();
    return WriteTga(tga_path, image, nullptr, 0);
}

bool ConvertTextures(MQDocument doc, std::vector<std::string> *written) {
    const int count = Host().MQDoc_GetMaterialCount(doc);
    const std::size_t slot_count = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Every converted texture is held until the pass ends.
    std::unique_ptr<TextureSlot[]> slots(new (std::nothrow) TextureSlot[slot_count]);
    if (slots == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (!ConvertMaterialTexture(doc, i, slots[static_cast<std::size_t>(i)], written)) return false;
    }
    return true;
}
