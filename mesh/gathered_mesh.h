// One object's geometry as plain arrays, read from the host once, so that the
// mesh algorithms and the scene writer never go back to the host per face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GatheredMesh {
    // 3 floats (x, y, z) per vertex, in the host's own axes.
    std::vector<float> positions;
    // face_count + 1 entries: the corners of face f are face_offsets[f] to
    // face_offsets[f + 1] - 1. A face of fewer than three points has no
    // corners: it has no surface to write.
    std::vector<std::uint32_t> face_offsets;
    // The vertex of each corner, as the host reports it: an index outside
    // 0 .. vertex_count() - 1 is possible and is the reader's to handle.
    std::vector<int> corner_vertices;
    // 2 floats (u, v) per corner.
    std::vector<float> corner_texcoords;
    // The material index of each face, as the host reports it (negative: none).
    std::vector<int> face_materials;
    // Smooth shading merges the normals met at a vertex within smooth_angle
    // degrees; otherwise every corner carries its face's normal.
    bool smooth = false;
    float smooth_angle = 0.0f;

    std::size_t vertex_count() const { return positions.size() / 3; }
    std::size_t face_count() const { return face_offsets.empty() ? 0 : face_offsets.size() - 1; }
    std::size_t corner_count() const { return corner_vertices.size(); }
    std::uint32_t face_size(std::size_t face) const { return face_offsets[face + 1] - face_offsets[face]; }
};
