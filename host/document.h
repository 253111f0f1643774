// The stand-in host's document model: what the modeller holds in memory and
// hands to plug-ins through opaque handles. The host completes the handle types
// that the plug-in only ever sees as pointers.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/inline_vector.h"
#include "host/standin_api.h"
#include "hostapi/host_types.h"

namespace standin {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Triangles and quads, nearly every face of a scene, keep their corners in
// place: a load of millions of faces then costs no heap block per face.
struct Face {
    InlineVector<int, 4> points;  // vertex index per corner
    InlineVector<float, 8> uv;    // u, v per corner: 2 x points.size() entries
    int material = -1;            // index into the document's materials; negative = none
};

}  // namespace standin

struct STANDIN_API MQCObject {
    std::string name;
    std::vector<standin::Vec3> vertices;
    std::vector<standin::Face> faces;
    int shading = 0;  // 0 flat, 1 smooth
    float smooth_angle = 59.5f;
    DWORD visible = 0xFFFFFFFF;
    int patch_type = 0, patch_segment = 1;
    int mirror_type = 0, lathe_type = 0, lathe_segment = 3;
    DWORD mirror_axis = 1, lathe_axis = 1;
    float mirror_distance = 0;
    // Lets a test make MQObj_Clone fail for this object.
    bool refuse_clone = false;

    // Adds a face of any point count; uv may be empty (all zero) or 2 per point.
    int AddFace(std::vector<int> points, int material = -1, std::vector<float> uv = {});
};

struct STANDIN_API MQCMaterial {
    std::string name;
    std::array<float, 3> color{1, 1, 1};
    float alpha = 1, diffuse = 0.8f, ambient = 0.6f, emission = 0, specular = 0, power = 5;
    std::string texture, alpha_map, bump_map;
};

struct STANDIN_API MQCDocument {
    // Slots may be empty (null), as in the modeller after deletions.
    std::vector<std::unique_ptr<MQCObject>> objects;
    std::vector<std::unique_ptr<MQCMaterial>> materials;
    // The document's own file; textures that are not found as named are looked
    // for beside it.
    std::string path;
    // Texture names as materials give them to plug-ins (relative, safe to
    // write beside the export) with the file each stands for, as a scene
    // reader found it; empty when it found none.
    std::map<std::string, std::string> texture_files;
    int current_object = 0, current_material = 0;

    MQCObject &AddObject(std::string name);
    MQCMaterial &AddMaterial(std::string name);
};

namespace standin {
using Document = MQCDocument;
using Object = MQCObject;
using Material = MQCMaterial;
}  // namespace standin
