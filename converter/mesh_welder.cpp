#include "converter/mesh_welder.h"

#include <cmath>
#include <cstring>

namespace ovx_converter {

namespace {

constexpr std::uint32_t kNoVertex = 0xFFFFFFFFu;

struct Vec3 {
    float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit length, or false when the vector has none.
bool Normalize(Vec3 *v) {
    const double length = std::sqrt(double{v->x} * v->x + double{v->y} * v->y + double{v->z} * v->z);
    if (!(length > 0) || !std::isfinite(length)) return false;
    v->x = static_cast<float>(v->x / length);
    v->y = static_cast<float>(v->y / length);
    v->z = static_cast<float>(v->z / length);
    return true;
}

// Adding +0 turns -0 into +0, so that corners equal in value are equal in bits.
float Canonical(float value) {
    return value + 0.0f;
}

}  // namespace

void WeldMesh(const SdfMesh &mesh, WeldedMesh *out) {
    const std::size_t triangles = mesh.triangle_count();
    const std::size_t material_count = mesh.materials.size();
    out->vertices.clear();
    out->primitives.clear();
    out->indices.resize(triangles * 3);
    if (triangles == 0) return;

    // Where each material's triangles start in the index list.
    std::vector<std::size_t> next_index(material_count + 1, 0);
    for (std::size_t t = 0; t < triangles; ++t) ++next_index[mesh.face_materials[t] + 1];
    for (std::size_t m = 0; m < material_count; ++m) {
        if (next_index[m + 1] != 0) {
            out->primitives.push_back(
                {static_cast<std::uint32_t>(m), next_index[m] * 3, next_index[m + 1] * 3});
        }
        next_index[m + 1] += next_index[m];
    }
    for (std::size_t &start : next_index) start *= 3;

    // Corners can only be identical where they share a position, so each
    // position keeps a chain of the vertices made at it. Corners of one position
    // lie close together in the file, which keeps the chains in cache. A chain
    // is searched to a fixed depth, so no input can make the search quadratic;
    // past it a corner simply gets a vertex of its own.
    constexpr int kMaxChainSearch = 32;
    std::vector<std::uint32_t> chain_head(mesh.positions.size() / 3, kNoVertex);
    std::vector<std::uint32_t> chain_next;
    chain_next.reserve(triangles * 3 / 2 + 16);
    out->vertices.reserve(triangles * 3 / 2 + 16);

    const float *positions = mesh.positions.data();
    const float *normals = mesh.normals.data();
    const float *texcoords = mesh.texcoords.data();
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t *position_index = &mesh.face_positions[t * 3];
        Vec3 corner[3];
        for (int k = 0; k < 3; ++k) {
            const float *p = positions + std::size_t{position_index[k]} * 3;
            corner[k] = {Canonical(-p[0]), p[1], p[2]};
        }
        // The triangle's own facing, for corners whose normal has no length.
        Vec3 face_normal = Cross(Sub(corner[1], corner[0]), Sub(corner[2], corner[0]));
        if (!Normalize(&face_normal)) face_normal = {0, 0, 1};

        std::size_t &write = next_index[mesh.face_materials[t]];
        for (int k = 0; k < 3; ++k) {
            WeldedVertex vertex;
            vertex.position[0] = corner[k].x;
            vertex.position[1] = Canonical(corner[k].y);
            vertex.position[2] = Canonical(corner[k].z);
            const float *n = normals + std::size_t{mesh.face_normals[t * 3 + k]} * 3;
            Vec3 normal{-n[0], n[1], n[2]};
            if (!Normalize(&normal)) normal = face_normal;
            vertex.normal[0] = Canonical(normal.x);
            vertex.normal[1] = Canonical(normal.y);
            vertex.normal[2] = Canonical(normal.z);
            const float *uv = texcoords + std::size_t{mesh.face_texcoords[t * 3 + k]} * 2;
            vertex.texcoord[0] = Canonical(uv[0]);
            vertex.texcoord[1] = Canonical(-uv[1]);

            std::uint32_t &head = chain_head[position_index[k]];
            std::uint32_t found = kNoVertex;
            std::uint32_t id = head;
            for (int depth = 0; id != kNoVertex && depth < kMaxChainSearch; ++depth, id = chain_next[id]) {
                if (std::memcmp(&out->vertices[id], &vertex, sizeof vertex) == 0) {
                    found = id;
                    break;
                }
            }
            if (found == kNoVertex) {
                found = static_cast<std::uint32_t>(out->vertices.size());
                out->vertices.push_back(vertex);
                chain_next.push_back(head);
                head = found;
            }
            out->indices[write++] = found;
        }
    }

    // Bounds, which glTF requires of every position accessor.
    out->min = {out->vertices[0].position[0], out->vertices[0].position[1], out->vertices[0].position[2]};
    out->max = out->min;
    for (const WeldedVertex &vertex : out->vertices) {
        for (int i = 0; i < 3; ++i) {
            out->min[i] = std::fmin(out->min[i], vertex.position[i]);
            out->max[i] = std::fmax(out->max[i], vertex.position[i]);
        }
    }
}

}  // namespace ovx_converter
