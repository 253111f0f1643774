// Turns one SDF mesh into indexed triangles in glTF's axes, one primitive per
// material in use. Each primitive carries only the attributes a viewer needs:
// no normals where every triangle is flat (viewers compute the same ones), no
// texture coordinates where its material shows no texture. Corners equal in
// every attribute a primitive carries become one vertex.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "converter/sdf_scene.h"

namespace ovx_converter {

// The triangles of one material and the vertices they use.
struct WeldedPrimitive {
    std::uint32_t material = 0;  // index into the SDF mesh's MaterialArray
    bool has_normals = false;
    bool has_texcoords = false;
    // Interleaved, `stride()` floats per vertex: position, then the normal
    // (unit length) when carried, then the texture coordinate when carried.
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;  // 3 per triangle, the front counter-clockwise
    std::array<float, 3> min{}, max{};   // bounds of the positions

    std::size_t stride() const { return 3 + (has_normals ? 3 : 0) + (has_texcoords ? 2 : 0); }
    std::size_t vertex_count() const { return vertices.size() / stride(); }
};

struct WeldedMesh {
    // `primitive_count` are in use, in material order; the rest only keep
    // their buffers for the next mesh.
    std::vector<WeldedPrimitive> primitives;
    std::size_t primitive_count = 0;
};

// Fills `out` from `mesh`, whose indices the reader has checked; `textured`
// holds one entry per material of the mesh, nonzero where the material shows
// a texture. The SDF holds the modeller's scene with x and v negated; both are
// negated back. Each triangle's corners are ordered so that its front faces
// where its normals point (their sum decides). Normals are made unit length; a
// zero normal takes its triangle's own. Throws std::bad_alloc when memory runs out.
void WeldMesh(const SdfMesh &mesh, const std::vector<char> &textured, WeldedMesh *out);

}  // namespace ovx_converter
