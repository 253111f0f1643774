// Wavefront MTL material libraries into the stand-in document's materials.
#pragma once

#include <string>
#include <unordered_map>

#include "host/document.h"
#include "host/scene_messages.h"
#include "host/standin_api.h"

namespace standin {

// The document's materials by name, shared by the OBJ reader (usemtl) and the
// MTL reader (newmtl), so a material named before its library is read is filled
// in place rather than duplicated.
using MaterialIndex = std::unordered_map<std::string, int>;

// Reads the MTL file at `path`. Each newmtl fills the document's material of
// that name, adding it when new: Kd as the colour, Ks (mean of its three
// values) as the specular, Ns as the power, d (or 1 - Tr) as the alpha, map_Kd
// as the texture name. Relative texture names get `texture_folder` (the
// library's folder as seen from the scene's folder, empty or ending in '/') in
// front, so that they stay relative to the scene file. Statements the document
// has no place for are skipped, with one warning per kind. False with
// messages.error set ("file:line: problem") on a malformed statement or a file
// that cannot be read.
STANDIN_API bool ReadMtlFile(const std::string &path, const std::string &texture_folder, Document &doc,
                             MaterialIndex &materials, SceneMessages &messages);

// The same on text already in memory; `path` only names it in messages.
STANDIN_API bool ReadMtlText(std::string_view text, const std::string &path,
                             const std::string &texture_folder, Document &doc, MaterialIndex &materials,
                             SceneMessages &messages);

// The material called `name`, added with default values when the document has none yet.
STANDIN_API int FindOrAddMaterial(const std::string &name, Document &doc, MaterialIndex &materials);

}  // namespace standin
