// Wavefront MTL material libraries into the stand-in document's materials.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/document.h"
#include "host/scene_messages.h"
#include "host/standin_api.h"

namespace standin {

// The document's materials by name, shared by the OBJ reader (usemtl) and the
// MTL reader (newmtl), so a material named before its library is read is filled
// in place rather than duplicated.
struct MaterialIndex {
    std::unordered_map<std::string, int> by_name;
    // Per document material: whether a newmtl statement defined it.
    std::vector<bool> defined;
};

// Reads the MTL file at `path`. Each newmtl fills the document's material of
// that name, adding it when new (a nameless one gets a made-up name and a
// warning): Kd as the colour, Ks (mean of its three values) as the specular,
// Ns as the power, d (or 1 - Tr when there is no d) as the alpha, map_Kd as the
// texture, found and named as AddTextureFile does. Statements, map options and
// forms the document has no place for are skipped, with one warning per kind.
// False with messages.error set ("file:line: problem") on a malformed
// statement or a file that cannot be read.
STANDIN_API bool ReadMtlFile(const std::string &path, Document &doc, MaterialIndex &materials,
                             SceneMessages &messages);

// The same on text already in memory; `path` names it in messages and its
// folder is where textures are looked for first.
STANDIN_API bool ReadMtlText(std::string_view text, const std::string &path, Document &doc,
                             MaterialIndex &materials, SceneMessages &messages);

// The material called `name`, added with default values when the document has
// none yet. The nameless material is called "unnamed" (or "unnamed 2", ... when
// that is taken) in the document.
STANDIN_API int FindOrAddMaterial(const std::string &name, Document &doc, MaterialIndex &materials);

// Whether a newmtl statement has defined the material at `index`.
STANDIN_API bool IsMaterialDefined(const MaterialIndex &materials, int index);

}  // namespace standin
