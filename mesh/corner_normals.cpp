#include "mesh/corner_normals.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "hostapi/host_function_table.h"

// Every operation on the float data is single precision, in the order written,
// and this file is built without fused multiply-add: every build writes the
// same normals, bit for bit.

namespace {

constexpr int kSmoothShading = 1;
// Degrees to radians, held as a float on purpose: at 90 degrees the threshold
// is then about +1.2e-8, not 0, so faces at exactly a right angle stay apart.
constexpr float kRadiansPerDegree = 0.017453292f;
// Marks a corner that joined no cluster; it keeps the zero normal.
constexpr std::int32_t kNoCluster = -1;

// count * per, or std::bad_alloc when that many elements of `element_size`
// bytes could never be allocated (the export treats it as exhausted memory).
std::size_t CheckedCount(std::size_t count, std::size_t per, std::size_t element_size) {
    const std::size_t limit = std::numeric_limits<std::size_t>::max() / element_size;
    if (per != 0 && count > limit / per) throw std::bad_alloc();
    return count * per;
}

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

bool IsTriangleOrQuad(int point_count) {
    return point_count == 3 || point_count == 4;
}

// True when every one of the face's point indices names a vertex of the object.
bool PointsInRange(const int *points, int point_count, int vertex_count) {
    for (int k = 0; k < point_count; ++k) {
        if (points[k] < 0 || points[k] >= vertex_count) return false;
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
// fills `corners` from the normalised cluster sums.
void SmoothCornerNormals(MQObject object, int face_count, int vertex_count,
                         const std::vector<float> &face_normals, std::vector<float> &corners) {
    const float angle = Host().MQObj_GetSmoothAngle(object);
    const float threshold_float =
        static_cast<float>(std::cos(static_cast<double>(angle) * static_cast<double>(kRadiansPerDegree)));
    const double threshold = threshold_float;

    // The pool holds the vertex heads and one record for every corner that could
    // found a cluster, so no record is ever allocated per corner. Records above
    // the heads are written when handed out, so only the heads are cleared;
    // untouched pages of the pool cost no memory.
    const std::size_t face_slots = CheckedCount(static_cast<std::size_t>(face_count), kCornerSlots, 1);
    const std::size_t pool_size = static_cast<std::size_t>(vertex_count) + face_slots;
    if (pool_size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        pool_size > std::numeric_limits<std::size_t>::max() / sizeof(NormalCluster))
        throw std::bad_alloc();
    const std::unique_ptr<NormalCluster[]> pool = std::make_unique_for_overwrite<NormalCluster[]>(pool_size);
    for (int v = 0; v < vertex_count; ++v) pool[v] = NormalCluster{{0.0f, 0.0f, 0.0f}, 0, 0};
    std::int32_t next_free = vertex_count;
    std::vector<std::int32_t> cluster_of(face_slots, kNoCluster);

    // Join every corner to the first cluster of its vertex that agrees with it.
    // Heads are founded first; pool records never index below vertex_count, so
    // next = 0 can mean "none".
    int points[kCornerSlots];
    for (int f = 0; f < face_count; ++f) {
        const int point_count = Host().MQObj_GetFacePointCount(object, f);
        if (!IsTriangleOrQuad(point_count)) continue;
        Host().MQObj_GetFacePointArray(object, f, points);
        if (!PointsInRange(points, point_count, vertex_count)) continue;
        const float *fn_data = &face_normals[static_cast<std::size_t>(f) * 3];
        const Normal3 fn = {fn_data[0], fn_data[1], fn_data[2]};
        const float fn_length2 = fn[0] * fn[0] + fn[1] * fn[1] + fn[2] * fn[2];
        for (int k = 0; k < point_count; ++k) {
            std::int32_t c = points[k];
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
            cluster_of[static_cast<std::size_t>(f) * kCornerSlots + k] = c;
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

    for (int f = 0; f < face_count; ++f) {
        int point_count = Host().MQObj_GetFacePointCount(object, f);
        if (point_count > kCornerSlots) point_count = kCornerSlots;
        for (int k = 0; k < point_count; ++k) {
            const std::size_t slot = static_cast<std::size_t>(f) * kCornerSlots + k;
            const std::int32_t c = cluster_of[slot];
            if (c == kNoCluster) continue;
            corners[slot * 3] = pool[c].sum[0];
            corners[slot * 3 + 1] = pool[c].sum[1];
            corners[slot * 3 + 2] = pool[c].sum[2];
        }
    }
}

// Every corner of a face carries the face normal.
void FlatCornerNormals(MQObject object, int face_count, const std::vector<float> &face_normals,
                       std::vector<float> &corners) {
    for (int f = 0; f < face_count; ++f) {
        int point_count = Host().MQObj_GetFacePointCount(object, f);
        if (point_count > kCornerSlots) point_count = kCornerSlots;
        const float *fn = &face_normals[static_cast<std::size_t>(f) * 3];
        float *slot = &corners[static_cast<std::size_t>(f) * kCornerFloatsPerFace];
        for (int k = 0; k < point_count; ++k, slot += 3) {
            slot[0] = fn[0];
            slot[1] = fn[1];
            slot[2] = fn[2];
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

std::vector<float> ComputeFaceNormals(MQObject object, int face_count, int vertex_count) {
    if (face_count < 0) face_count = 0;
    std::vector<float> normals(CheckedCount(static_cast<std::size_t>(face_count), 3, sizeof(float)), 0.0f);
    int points[kCornerSlots];
    float p[kCornerSlots][3];
    for (int f = 0; f < face_count; ++f) {
        const int point_count = Host().MQObj_GetFacePointCount(object, f);
        // Only triangles and quads fit the four-entry buffer; the host writes
        // one index per point, however many the face has.
        if (!IsTriangleOrQuad(point_count)) continue;
        Host().MQObj_GetFacePointArray(object, f, points);
        if (!PointsInRange(points, point_count, vertex_count)) continue;
        for (int k = 0; k < point_count; ++k) Host().MQObj_GetVertex(object, points[k], p[k]);
        const Normal3 n =
            point_count == 3 ? TriangleNormal(p[0], p[1], p[2]) : QuadNormal(p[0], p[1], p[2], p[3]);
        float *out = &normals[static_cast<std::size_t>(f) * 3];
        out[0] = n[0];
        out[1] = n[1];
        out[2] = n[2];
    }
    return normals;
}

CornerNormalSet ComputeCornerNormals(MQObject object) {
    int face_count = Host().MQObj_GetFaceCount(object);
    int vertex_count = Host().MQObj_GetVertexCount(object);
    if (face_count < 0) face_count = 0;
    if (vertex_count < 0) vertex_count = 0;

    const std::vector<float> face_normals = ComputeFaceNormals(object, face_count, vertex_count);
    std::vector<float> corners(
        CheckedCount(static_cast<std::size_t>(face_count), kCornerFloatsPerFace, sizeof(float)), 0.0f);
    // Modes other than flat and smooth are written flat rather than left unfilled.
    const int shading = Host().MQObj_GetShading(object);
    if (shading == kSmoothShading) {
        SmoothCornerNormals(object, face_count, vertex_count, face_normals, corners);
    } else {
        FlatCornerNormals(object, face_count, face_normals, corners);
    }
    return CornerNormalSet(std::move(corners));
}
