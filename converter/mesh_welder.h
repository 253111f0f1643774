// Turns one SDF mesh into indexed triangles in glTF's axes: identical corners
// (one position, equal normals, equal texture coordinates) become one vertex,
// and triangles are grouped by material.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "converter/sdf_scene.h"

namespace ovx_converter {

// One vertex as glTF stores it: position, unit normal, texture coordinate.
struct WeldedVertex {
    float position[3];
    float normal[3];
    float texcoord[2];
};
static_assert(sizeof(WeldedVertex) == 32, "vertices are written to the file as they lie in memory");

// The triangles of one material: `index_count` entries of `indices` from `first_index`.
struct WeldedPrimitive {
    std::uint32_t material = 0;  // index into the SDF mesh's MaterialArray
    std::size_t first_index = 0;
    std::size_t index_count = 0;
};

struct WeldedMesh {
    std::vector<WeldedVertex> vertices;
    std::vector<std::uint32_t> indices;       // 3 per triangle, grouped by material
    std::vector<WeldedPrimitive> primitives;  // one per material in use, in material order
    std::array<float, 3> min{}, max{};        // bounds of the positions
};

// Fills `out` from `mesh`, whose indices the reader has checked. The SDF holds
// the modeller's scene with x and v negated; both are negated back, which
// leaves the triangles' corner order as written facing the way its normals
// point. Normals are made unit length; a zero normal takes its triangle's own.
// Throws std::bad_alloc when memory runs out.
void WeldMesh(const SdfMesh &mesh, WeldedMesh *out);

}  // namespace ovx_converter
