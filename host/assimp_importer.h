// The assimp half of scene_import.h: present only in builds that have the
// library; the other builds link assimp_importer_none.cpp instead.
#pragma once

#include <string>
#include <vector>

#include "host/document.h"
#include "host/obj_reader.h"
#include "host/scene_import.h"

namespace standin {

bool AssimpAvailable();
// The file extensions assimp reads, lower case, without the dot.
std::vector<std::string> AssimpExtensions();
bool ReadWithAssimp(const std::string &path, const ObjReadOptions &options, Document &doc,
                    ObjReadReport *report, EmbeddedTextures *embedded);

}  // namespace standin
