#include "export/gather_mesh.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "hostapi/host_function_table.h"

namespace {

constexpr int kSmoothShading = 1;
// The most vertices, faces or corners whose 3-float records (positions, face
// and corner normals) can be sized without overflow.
constexpr std::size_t kMostPoints = std::numeric_limits<std::size_t>::max() / (3 * sizeof(float));

}  // namespace

void GatherMesh(MQObject object, GatheredMesh *mesh) {
    const int face_count = Host().MQObj_GetFaceCount(object);
    const int vertex_count = Host().MQObj_GetVertexCount(object);
    const std::size_t faces = face_count > 0 ? static_cast<std::size_t>(face_count) : 0;
    const std::size_t vertices = vertex_count > 0 ? static_cast<std::size_t>(vertex_count) : 0;

    // Positions. Sizes formed from int counts overflow only where size_t has 32 bits.
    if (vertices > kMostPoints || faces > kMostPoints) throw std::bad_alloc();
    mesh->positions.assign(vertices * 3, 0.0f);
    if (vertices > 0) Host().MQObj_GetVertexArray(object, mesh->positions.data());

    // Point counts first, so that every corner array is sized once: the host
    // writes one entry per point of a face, however many it has.
    mesh->face_offsets.assign(faces + 1, 0);
    std::uint64_t corners = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        const int point_count = Host().MQObj_GetFacePointCount(object, static_cast<int>(f));
        if (point_count >= 3) corners += static_cast<std::uint64_t>(point_count);
        if (corners > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        mesh->face_offsets[f + 1] = static_cast<std::uint32_t>(corners);
    }
    if (corners > kMostPoints) throw std::bad_alloc();
    mesh->corner_vertices.assign(static_cast<std::size_t>(corners), 0);
    mesh->corner_texcoords.assign(static_cast<std::size_t>(corners) * 2, 0.0f);
    mesh->face_materials.assign(faces, 0);

    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t first = mesh->face_offsets[f];
        if (mesh->face_offsets[f + 1] == first) continue;
        const int face = static_cast<int>(f);
        Host().MQObj_GetFacePointArray(object, face, mesh->corner_vertices.data() + first);
        Host().MQObj_GetFaceCoordinateArray(object, face,
                                            mesh->corner_texcoords.data() + 2 * std::size_t{first});
        mesh->face_materials[f] = Host().MQObj_GetFaceMaterial(object, face);
    }

    mesh->smooth = Host().MQObj_GetShading(object) == kSmoothShading;
    mesh->smooth_angle = mesh->smooth ? Host().MQObj_GetSmoothAngle(object) : 0.0f;
}
