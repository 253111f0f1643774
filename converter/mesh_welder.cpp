#include "converter/mesh_welder.h"

#include <cmath>
#include <cstring>

namespace ovx_converter {

namespace {

constexpr std::uint32_t kNoVertex = 0xFFFFFFFFu;

// A corner normal this close to its triangle's own (as unit vectors) shades
// the same to the eye: the light it receives differs by less than a thousandth,
// a quarter of one step of an 8-bit colour. The SDF's six decimals put the
// normals of small triangles about that far from what their rounded corners give.
constexpr double kFlatTolerance = 1e-3;

struct Vec3 {
    float x, y, z;
};

// Adding +0 turns -0 into +0, so that corners equal in value are equal in bits.
float Canonical(float value) {
    return value + 0.0f;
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

// One triangle in glTF's axes, its corners in the order that faces its normals.
struct Triangle {
    std::uint32_t position_index[3];
    Vec3 position[3];
    Vec3 normal[3];           // unit length
    std::uint32_t corner[3];  // which SDF corner (0, 1, 2) stands in each place
    bool flat;                // every corner carries the triangle's own normal, or it covers no area
};

void ReadTriangle(const SdfMesh &mesh, std::size_t t, Triangle *out) {
    const std::uint32_t *position_index = &mesh.face_positions[t * 3];
    Vec3 position[3], normal[3];
    bool has_normal[3];
    for (int k = 0; k < 3; ++k) {
        const float *p = mesh.positions.data() + std::size_t{position_index[k]} * 3;
        position[k] = {Canonical(-p[0]), Canonical(p[1]), Canonical(p[2])};
        const float *n = mesh.normals.data() + std::size_t{mesh.face_normals[t * 3 + k]} * 3;
        normal[k] = {-n[0], n[1], n[2]};
        has_normal[k] = Normalize(&normal[k]);
    }
    // The facing of the corner order as written (counter-clockwise in front),
    // turned round when the normals point the other way. Double precision
    // keeps thin triangles from losing their facing to rounding.
    const double e1[3] = {double{position[1].x} - position[0].x, double{position[1].y} - position[0].y,
                          double{position[1].z} - position[0].z};
    const double e2[3] = {double{position[2].x} - position[0].x, double{position[2].y} - position[0].y,
                          double{position[2].z} - position[0].z};
    const double g[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double g_length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    double towards = 0;
    for (int k = 0; k < 3; ++k) {
        if (has_normal[k]) towards += g[0] * normal[k].x + g[1] * normal[k].y + g[2] * normal[k].z;
    }
    const bool turn = towards < 0;
    const bool has_area = g_length > 0 && std::isfinite(g_length);
    Vec3 own{0, 0, 1};
    if (has_area) {
        const double sign = turn ? -1.0 : 1.0;
        own = {static_cast<float>(sign * g[0] / g_length), static_cast<float>(sign * g[1] / g_length),
               static_cast<float>(sign * g[2] / g_length)};
    }
    static constexpr std::uint32_t kWritten[3] = {0, 1, 2}, kTurned[3] = {0, 2, 1};
    const std::uint32_t *order = turn ? kTurned : kWritten;
    out->flat = true;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t from = order[k];
        out->corner[k] = from;
        out->position_index[k] = position_index[from];
        out->position[k] = position[from];
        out->normal[k] = has_normal[from] ? normal[from] : own;
        if (has_area && has_normal[from]) {
            const Vec3 n = normal[from];
            const double dx = double{n.x} - own.x, dy = double{n.y} - own.y, dz = double{n.z} - own.z;
            if (dx * dx + dy * dy + dz * dz > kFlatTolerance * kFlatTolerance) out->flat = false;
        }
    }
}

}  // namespace

void WeldMesh(const SdfMesh &mesh, const std::vector<char> &textured, WeldedMesh *out) {
    const std::size_t triangles = mesh.triangle_count();
    const std::size_t material_count = mesh.materials.size();
    out->primitive_count = 0;
    if (triangles == 0) return;

    // The triangles in material order, each material's in file order.
    std::vector<std::size_t> first(material_count + 1, 0);
    for (std::size_t t = 0; t < triangles; ++t) ++first[mesh.face_materials[t] + 1];
    for (std::size_t m = 0; m < material_count; ++m) first[m + 1] += first[m];
    std::vector<std::uint32_t> by_material(triangles);
    {
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (std::size_t t = 0; t < triangles; ++t)
            by_material[next[mesh.face_materials[t]]++] = static_cast<std::uint32_t>(t);
    }

    // Corners can only be identical where they share a position, so each
    // position keeps a chain of the vertices made at it. Corners of one position
    // lie close together in the file, which keeps the chains in cache. A chain
    // is searched to a fixed depth, so no input can make the search quadratic;
    // past it a corner simply gets a vertex of its own.
    constexpr int kMaxChainSearch = 32;
    std::vector<std::uint32_t> chain_head(mesh.positions.size() / 3, kNoVertex);
    std::vector<std::uint32_t> chain_next;

    Triangle triangle;
    for (std::size_t m = 0; m < material_count; ++m) {
        const std::size_t begin = first[m], end = first[m + 1];
        if (begin == end) continue;
        if (out->primitives.size() <= out->primitive_count) out->primitives.emplace_back();
        WeldedPrimitive &primitive = out->primitives[out->primitive_count++];
        primitive.material = static_cast<std::uint32_t>(m);
        primitive.has_texcoords = m < textured.size() && textured[m] != 0;

        // Flat throughout: the normals can go.
        bool flat = true;
        for (std::size_t i = begin; i < end && flat; ++i) {
            ReadTriangle(mesh, by_material[i], &triangle);
            flat = triangle.flat;
        }
        primitive.has_normals = !flat;
        const std::size_t stride = primitive.stride();
        primitive.vertices.clear();
        primitive.indices.resize((end - begin) * 3);
        chain_next.clear();

        float vertex[8];
        std::uint32_t *index = primitive.indices.data();
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t t = by_material[i];
            ReadTriangle(mesh, t, &triangle);
            for (int k = 0; k < 3; ++k) {
                std::size_t at = 0;
                vertex[at++] = triangle.position[k].x;
                vertex[at++] = triangle.position[k].y;
                vertex[at++] = triangle.position[k].z;
                if (primitive.has_normals) {
                    vertex[at++] = Canonical(triangle.normal[k].x);
                    vertex[at++] = Canonical(triangle.normal[k].y);
                    vertex[at++] = Canonical(triangle.normal[k].z);
                }
                if (primitive.has_texcoords) {
                    const float *uv = mesh.texcoords.data() +
                                      std::size_t{mesh.face_texcoords[t * 3 + triangle.corner[k]]} * 2;
                    vertex[at++] = Canonical(uv[0]);
                    vertex[at++] = Canonical(-uv[1]);
                }

                std::uint32_t &head = chain_head[triangle.position_index[k]];
                std::uint32_t found = kNoVertex;
                std::uint32_t id = head;
                for (int depth = 0; id != kNoVertex && depth < kMaxChainSearch;
                     ++depth, id = chain_next[id]) {
                    if (std::memcmp(primitive.vertices.data() + std::size_t{id} * stride, vertex,
                                    stride * sizeof(float)) == 0) {
                        found = id;
                        break;
                    }
                }
                if (found == kNoVertex) {
                    found = static_cast<std::uint32_t>(chain_next.size());
                    primitive.vertices.insert(primitive.vertices.end(), vertex, vertex + stride);
                    chain_next.push_back(head);
                    head = found;
                }
                *index++ = found;
            }
        }
        // The chains belong to this primitive alone.
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t *position_index = &mesh.face_positions[std::size_t{by_material[i]} * 3];
            for (int k = 0; k < 3; ++k) chain_head[position_index[k]] = kNoVertex;
        }

        // Bounds, which glTF requires of every position accessor.
        const float *v = primitive.vertices.data();
        primitive.min = {v[0], v[1], v[2]};
        primitive.max = primitive.min;
        for (const float *end_v = v + primitive.vertices.size(); v != end_v; v += stride) {
            for (int c = 0; c < 3; ++c) {
                primitive.min[c] = std::fmin(primitive.min[c], v[c]);
                primitive.max[c] = std::fmax(primitive.max[c], v[c]);
            }
        }
    }
}

}  // namespace ovx_converter
