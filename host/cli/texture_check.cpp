/*
 * Walks the document's materials through the host function table, making the same calls the
 * plug-in makes. For each material that names a texture it records the material's name, the TGA
 * name, where the host finds the file and whether the image loader can read it. An entry whose
 * texture is not found keeps the default kMissing status.
 */
#include "host/cli/texture_check.h"

#include "host/image_loader.h"
#include "hostapi/change_extension.h"
#include "hostapi/host_function_table.h"
#include "platform/local_memory.h"

namespace cli {

std::vector<TextureEntry> CheckTextures(MQDocument doc) {
    std::vector<TextureEntry> entries;
    const int count = Host().MQDoc_GetMaterialCount(doc);
    for (int i = 0; i < count; ++i) {
        MQMaterial material = Host().MQDoc_GetMaterial(doc, i);
        // Deleted material slots come back null and are skipped.
        if (material == nullptr) continue;
        char name[kHostTextSize] = {};
        Host().MQMat_GetTextureName(material, name, kHostTextSize);
        if (name[0] == '\0') continue;
        TextureEntry entry;
        char text[kHostTextSize] = {};
        Host().MQMat_GetName(material, text, kHostTextSize);
        entry.material = text;
        entry.name = name;
        char tga[kHostTextSize] = {};
        // When ChangeExtension refuses the name, tga_name stays empty.
        if (ChangeExtension(tga, name, ".tga")) entry.tga_name = tga;
        char found[kHostTextSize] = {};
        if (Host().MQDoc_FindMappingFile(doc, found, name, 1)) {
            entry.found = found;
            // Loading it once tells a usable file from one the export would skip, and why.
            void *header = nullptr, *pixels = nullptr;
            if (standin::LoadImageFile(found, &header, &pixels, &entry.problem)) {
                // The loaded blocks are freed at once, because only the outcome of the load
                // matters here.
                LocalFree(static_cast<HLOCAL>(header));
                LocalFree(static_cast<HLOCAL>(pixels));
                entry.status = TextureEntry::Status::kUsable;
            } else {
                entry.status = TextureEntry::Status::kUnreadable;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace cli
