#include "mesh/corner_normals.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// Every operation on the float data is single precision, in the order written,
// and this file is built without fused multiply-add: every build writes the
// same normals, bit for bit.

namespace {

// Degrees to radians, held as a float on purpose: at 90 degrees the threshold
// is then about +1.2e-8, not 0, so faces at exactly a right angle stay apart.
constexpr float kRadiansPerDegree = 0.017453292f;
// Marks a corner that joined no cluster; it keeps the zero normal.
constexpr std::int32_t kNoCluster = -1;

// One group of faces sharing a normal at one vertex, while the normals are built.
struct NormalCluster {
    float sum[3];          // running sum of the members' face normals; then the corner normal
    std::int32_t members;  // corners that joined; 0 marks a head no corner has reached
    std::int32_t next;     // pool index of the vertex's next cluster in founding order; 0 = none
};

Normal3 Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Squares that underflow give length 0 for a non-zero vector, and squares
    // that overflow give infinity: neither may reach the file as inf or nan.
    if (!(length > 0.0f) || length == std::numeric_limits<float>::infinity()) return {0.0f, 0.0f, 0.0f};
    return {x / length, y / length, z / length};
}

float Dot(const Normal3 &a, const Normal3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// True when the face has a surface whose every vertex exists.
bool FaceIsUsable(const int *vertices, std::uint32_t corner_count, std::size_t vertex_count) {
    if (corner_count < 3) return false;
    for (std::uint32_t k = 0; k < corner_count; ++k) {
        if (vertices[k] < 0 || static_cast<std::size_t>(vertices[k]) >= vertex_count) return false;
    }
    return true;
}

// The agreement of a face normal with a cluster's running sum, compared with
// the threshold. The squared lengths are single precision; their product, root
// and the quotient are double.
bool Agrees(const Normal3 &face_normal, float face_length2, const float *sum, double threshold) {
    const float sum_length2 = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
    double agreement = 0.0;
    if (face_length2 > 0.0f && sum_length2 > 0.0f) {
        const float dot = face_normal[0] * sum[0] + face_normal[1] * sum[1] + face_normal[2] * sum[2];
        agreement = static_cast<double>(dot) /
                    std::sqrt(static_cast<double>(sum_length2) * static_cast<double>(face_length2));
    }
    return agreement >= threshold;
}

// Smooth shading: groups the corners met at each vertex into clusters and
// writes each corner's normalised cluster sum.
void SmoothCornerNormals(float *destination, const int *corner_vertices, const std::uint32_t *face_offsets,
                         std::size_t face_count, std::size_t vertex_count, const float *face_normals,
                         float smooth_angle) {
    const float threshold_float = static_cast<float>(
        std::cos(static_cast<double>(smooth_angle) * static_cast<double>(kRadiansPerDegree)));
    const double threshold = threshold_float;

    // The pool holds the vertex heads and one record for every corner that could
    // found a cluster, so no record is ever allocated per corner. Records above
    // the heads are written when handed out, so only the heads are cleared;
    // untouched pages of the pool cost no memory.
    const std::size_t corner_count = face_offsets[face_count];
    const auto kMaxPool = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (vertex_count > kMaxPool || corner_count > kMaxPool - vertex_count) throw std::bad_alloc();
    const std::size_t pool_size = vertex_count + corner_count;
    const std::unique_ptr<NormalCluster[]> pool = std::make_unique_for_overwrite<NormalCluster[]>(pool_size);
    for (std::size_t v = 0; v < vertex_count; ++v) pool[v] = NormalCluster{{0.0f, 0.0f, 0.0f}, 0, 0};
    auto next_free = static_cast<std::int32_t>(vertex_count);
    // Until the normals are written, the first float of each corner's output
    // holds the corner's cluster: no array of its own for them.
    const auto set_cluster = [destination](std::size_t corner, std::int32_t cluster) {
        std::memcpy(destination + corner * 3, &cluster, sizeof cluster);
    };
    for (std::size_t corner = 0; corner < corner_count; ++corner) set_cluster(corner, kNoCluster);

    // Join every corner to the first cluster of its vertex that agrees with it.
    // Heads are founded first; pool records never index below vertex_count, so
    // next = 0 can mean "none".
    for (std::size_t f = 0; f < face_count; ++f) {
        const std::uint32_t first = face_offsets[f];
        const std::uint32_t corners = face_offsets[f + 1] - first;
        const int *vertices = corner_vertices + first;
        if (!FaceIsUsable(vertices, corners, vertex_count)) continue;
        const float *fn_data = face_normals + f * 3;
        const Normal3 fn = {fn_data[0], fn_data[1], fn_data[2]};
        const float fn_length2 = fn[0] * fn[0] + fn[1] * fn[1] + fn[2] * fn[2];
        for (std::uint32_t k = 0; k < corners; ++k) {
            std::int32_t c = vertices[k];
            if (pool[c].members != 0) {
                for (;;) {
                    NormalCluster &cluster = pool[c];
                    if (Agrees(fn, fn_length2, cluster.sum, threshold)) {
                        cluster.sum[0] += fn[0];
                        cluster.sum[1] += fn[1];
                        cluster.sum[2] += fn[2];
                        ++cluster.members;
                        break;
                    }
                    if (cluster.next == 0) {
                        const std::int32_t founded = next_free++;
                        pool[founded] = NormalCluster{{fn[0], fn[1], fn[2]}, 1, 0};
                        cluster.next = founded;
                        c = founded;
                        break;
                    }
                    c = cluster.next;
                }
            } else {
                pool[c] = NormalCluster{{fn[0], fn[1], fn[2]}, 1, 0};
            }
            set_cluster(first + k, c);
        }
    }

    // A single member's sum is its face normal, already unit length or zero.
    for (std::int32_t c = 0; c < next_free; ++c) {
        NormalCluster &cluster = pool[c];
        if (cluster.members < 2) continue;
        const Normal3 n = Normalised(cluster.sum[0], cluster.sum[1], cluster.sum[2]);
        cluster.sum[0] = n[0];
        cluster.sum[1] = n[1];
        cluster.sum[2] = n[2];
    }

    for (std::size_t corner = 0; corner < corner_count; ++corner) {
        float *out = destination + corner * 3;
        std::int32_t c;
        std::memcpy(&c, out, sizeof c);
        if (c == kNoCluster) {
            out[0] = out[1] = out[2] = 0.0f;
            continue;
        }
        out[0] = pool[c].sum[0];
        out[1] = pool[c].sum[1];
        out[2] = pool[c].sum[2];
    }
}

// Every corner of a face carries the face normal.
void FlatCornerNormals(float *destination, const int *corner_vertices, const std::uint32_t *face_offsets,
                       std::size_t face_count, std::size_t vertex_count, const float *face_normals) {
    for (std::size_t f = 0; f < face_count; ++f) {
        const std::uint32_t first = face_offsets[f];
        const std::uint32_t corners = face_offsets[f + 1] - first;
        const bool usable = FaceIsUsable(corner_vertices + first, corners, vertex_count);
        const float *fn = face_normals + f * 3;
        float *out = destination + static_cast<std::size_t>(first) * 3;
        for (std::uint32_t k = 0; k < corners; ++k, out += 3) {
            out[0] = usable ? fn[0] : 0.0f;
            out[1] = usable ? fn[1] : 0.0f;
            out[2] = usable ? fn[2] : 0.0f;
        }
    }
}

}  // namespace

Normal3 TriangleNormal(const float *p0, const float *p1, const float *p2) {
    const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    return Normalised(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

Normal3 QuadNormal(const float *p0, const float *p1, const float *p2, const float *p3) {
    const Normal3 t1 = TriangleNormal(p0, p1, p2);
    const Normal3 t2 = TriangleNormal(p0, p2, p3);
    const Normal3 t3 = TriangleNormal(p1, p2, p3);
    const Normal3 t4 = TriangleNormal(p1, p3, p0);
    // A tie goes to the p1-p3 diagonal.
    if (Dot(t3, t4) >= Dot(t1, t2)) return Normalised(t3[0] + t4[0], t3[1] + t4[1], t3[2] + t4[2]);
    return Normalised(t1[0] + t2[0], t1[1] + t2[1], t1[2] + t2[2]);
}

Normal3 PolygonNormal(const float *positions, std::size_t position_stride, const int *polygon,
                      std::size_t point_count) {
    if (point_count < 3) return {0.0f, 0.0f, 0.0f};
    // The fan sum of cross products from the first point equals Newell's sum,
    // with less cancellation far from the origin; double keeps long outlines
    // of small steps from losing their area.
    const float *origin = positions + static_cast<std::size_t>(polygon[0]) * position_stride;
    double n[3] = {0.0, 0.0, 0.0};
    double previous[3] = {0.0, 0.0, 0.0};
    for (std::size_t k = 1; k < point_count; ++k) {
        const float *p = positions + static_cast<std::size_t>(polygon[k]) * position_stride;
        const double d[3] = {static_cast<double>(p[0]) - origin[0], static_cast<double>(p[1]) - origin[1],
                             static_cast<double>(p[2]) - origin[2]};
        n[0] += previous[1] * d[2] - previous[2] * d[1];
        n[1] += previous[2] * d[0] - previous[0] * d[2];
        n[2] += previous[0] * d[1] - previous[1] * d[0];
        previous[0] = d[0];
        previous[1] = d[1];
        previous[2] = d[2];
    }
    // That sum points to where the points run anticlockwise; the modeller's
    // faces are clockwise seen from their front.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
    return {static_cast<float>(-n[0] / length), static_cast<float>(-n[1] / length),
            static_cast<float>(-n[2] / length)};
}

void ComputeFaceNormals(float *destination, const float *positions, std::size_t vertex_count,
                        std::size_t position_stride, const int *corner_vertices,
                        const std::uint32_t *face_offsets, std::size_t face_count) {
    for (std::size_t f = 0; f < face_count; ++f) {
        const std::uint32_t corners = face_offsets[f + 1] - face_offsets[f];
        const int *v = corner_vertices + face_offsets[f];
        Normal3 n = {0.0f, 0.0f, 0.0f};
        if (FaceIsUsable(v, corners, vertex_count)) {
            auto at = [&](int k) { return positions + static_cast<std::size_t>(v[k]) * position_stride; };
            if (corners == 3)
                n = TriangleNormal(at(0), at(1), at(2));
            else if (corners == 4)
                n = QuadNormal(at(0), at(1), at(2), at(3));
            else
                n = PolygonNormal(positions, position_stride, v, corners);
        }
        float *out = destination + f * 3;
        out[0] = n[0];
        out[1] = n[1];
        out[2] = n[2];
    }
}

void ComputeCornerNormals(float *destination, const int *corner_vertices, const std::uint32_t *face_offsets,
                          std::size_t face_count, std::size_t vertex_count, const float *face_normals,
                          bool smooth, float smooth_angle) {
    if (smooth)
        SmoothCornerNormals(destination, corner_vertices, face_offsets, face_count, vertex_count,
                            face_normals, smooth_angle);
    else
        FlatCornerNormals(destination, corner_vertices, face_offsets, face_count, vertex_count, face_normals);
}
