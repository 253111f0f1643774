// Per-corner normals of one host object: a normal per face, smoothed across the
// faces that meet at a vertex within the object's smoothing angle.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "hostapi/host_types.h"

// Corner slots per face: a face of up to four points has one slot per point.
constexpr int kCornerSlots = 4;
// Floats per face in CornerNormalSet::corners: four (x, y, z) slots.
constexpr int kCornerFloatsPerFace = kCornerSlots * 3;

using Normal3 = std::array<float, 3>;

// The normals of every corner of one object, in the host's own axes.
class CornerNormalSet {
public:
    CornerNormalSet() = default;
    explicit CornerNormalSet(std::vector<float> corner_floats) : corners(std::move(corner_floats)) {}
    CornerNormalSet(CornerNormalSet &&) = default;
    CornerNormalSet &operator=(CornerNormalSet &&) = default;
    CornerNormalSet(const CornerNormalSet &) = delete;
    CornerNormalSet &operator=(const CornerNormalSet &) = delete;
    virtual ~CornerNormalSet() = default;

    // faceCount x 12 floats, face-major: face f, slot k (0 to 3) is the normal of
    // the face's k-th point, (x, y, z) from index (f * 4 + k) * 3. Each normal is
    // unit length (up to float rounding) or exactly (0, 0, 0). Triangles leave
    // slot 3 zero; faces of other point counts, and faces naming a vertex the
    // object does not have, hold zero in every slot.
    std::vector<float> corners;
};

// One group of faces sharing a normal at one vertex, while the set is built.
struct NormalCluster {
    float sum[3];          // running sum of the members' face normals; then the corner normal
    std::int32_t members;  // corners that joined; 0 marks a head no corner has reached
    std::int32_t next;     // pool index of the vertex's next cluster in founding order; 0 = none
};

// The normal of the triangle p0, p1, p2: (p0 - p1) x (p2 - p1), normalised.
// Points run clockwise seen from where it points. Zero when degenerate or when
// its length does not compute to a positive finite float.
Normal3 TriangleNormal(const float *p0, const float *p1, const float *p2);

// The normal of a possibly non-planar quad, split along the diagonal whose two
// triangle normals agree best (a tie takes the p1-p3 diagonal).
Normal3 QuadNormal(const float *p0, const float *p1, const float *p2, const float *p3);

// The face normals of `object`: faceCount (x, y, z) triples, zero for faces
// that are neither triangles nor quads or that name a vertex outside
// 0 .. vertexCount - 1. Makes the host calls of the first pass only. Throws
// std::bad_alloc when memory runs out.
std::vector<float> ComputeFaceNormals(MQObject object, int face_count, int vertex_count);

// Builds the corner normals of `object` through the host function table: flat
// shading gives every corner its face normal, smooth shading (mode 1) merges
// the face normals met at each vertex within the object's smoothing angle.
// Shading modes other than 1 are treated as flat. Throws std::bad_alloc when
// memory runs out; nothing is kept between calls.
CornerNormalSet ComputeCornerNormals(MQObject object);
