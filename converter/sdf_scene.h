// The scene of an SDF file as the reader hands it over: the fixed head (camera,
// light, group) and one model at a time, in the file's own axes (x and v negated
// by the writer) and index spaces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovx_converter {

using SdfColor = std::array<float, 3>;

// A node transform: three rows of rotation, then the translation, as written.
struct SdfTransform {
    std::array<std::array<float, 3>, 4> rows{};
};

struct SdfNode {
    std::string name;
    std::string parent_name;
    SdfTransform transform;
};

struct SdfCamera {
    SdfNode node;
    std::string type;  // "Perspective"
    float height = 0;
    SdfColor clear_color{};
};

struct SdfLight {
    SdfNode node;
    std::string type;  // "DIRECTIONAL"
    SdfColor color{};
    std::array<float, 3> attenuation{};
    float spot_angle = 0;
};

struct SdfSceneHead {
    std::int64_t version = 0;
    std::string export_time;
    SdfCamera camera;
    SdfLight light;
    SdfNode group;
};

struct SdfMaterial {
    std::string name;
    SdfColor ambient{}, diffuse{}, specular{}, emissive{};
    float power = 0;  // the writer's "Power" line
    float opacity = 1;
    float shininess = 0;  // the "Shinniness Pct" line
    // The diffuse texture file as written (empty: none) and the line naming it.
    std::string texture;
    long texture_line = 0;
};

// One Mesh block. Triangle t owns entries 3t .. 3t + 2 of the face arrays and
// entry t of face_materials; every index has been checked against its array.
struct SdfMesh {
    std::vector<SdfMaterial> materials;
    std::vector<std::uint32_t> face_positions;
    std::vector<std::uint32_t> face_normals;
    std::vector<std::uint32_t> face_texcoords;
    std::vector<std::uint32_t> face_materials;
    std::vector<float> positions;  // x, y, z per position
    std::vector<float> normals;    // x, y, z per normal
    std::vector<float> texcoords;  // u, v per texture coordinate

    std::size_t triangle_count() const { return face_materials.size(); }
};

struct SdfModel {
    SdfNode node;
    // The model's MeshGroup; `mesh_count` of them are in use, the rest are kept
    // only so that their buffers serve the next model.
    std::vector<SdfMesh> meshes;
    std::size_t mesh_count = 0;
    long line = 0;  // where the Model block starts

    // For a model read from a stretch of the file whose first line was counted
    // as 1: moves every line it records `by` lines on.
    void ShiftLines(long by) {
        line += by;
        for (std::size_t m = 0; m < mesh_count; ++m) {
            for (SdfMaterial &material : meshes[m].materials) {
                if (material.texture_line > 0) material.texture_line += by;
            }
        }
    }
};

}  // namespace ovx_converter
