// Splitting faces into triangles that stay inside them: faces of five or more
// points cut by ear clipping, quads turned so that their fixed split fits, so
// that no face of a mesh is lost or folded in a format that holds triangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/gathered_mesh.h"

// Splits a polygon of point_count (3 or more) points into point_count - 2
// triangles and writes their corners to `destination`: 3 x (point_count - 2)
// point numbers (0 .. point_count - 1), three per triangle, each triangle in the
// polygon's own direction of travel, so that it faces where the polygon faces.
// Point k of the polygon is at positions + polygon[k] * position_stride; every
// polygon[k] must name a point of `positions`.
//
// The polygon is cut by ear clipping in its best-fit plane (the plane normal to
// its Newell normal), which is right for convex, concave and moderately
// non-planar polygons. The fallback never drops a piece: a polygon that
// encloses no area (collinear points, or loops that cancel) is fanned from its
// first point, and where no ear is left (as an outline that crosses itself in
// that plane can leave none) or the search grows too long for an outline of very
// many points, the points not yet cut off are fanned from the first of them.
// Where such an outline (or one that winds round more than once) leaves
// triangles folded back over others, the fan from the first point is taken
// instead when it covers less. Either way the triangles' vector areas add up
// to the polygon's. Returns true when every triangle is an ear, false when the
// fallback cut some or all of them.
// Throws std::bad_alloc when memory for the outline's scratch runs out.
bool TriangulatePolygon(std::uint32_t *destination, const float *positions, std::size_t position_stride,
                        const int *polygon, std::size_t point_count);

// Replaces every face of five or more corners of `mesh` by its triangles
// (TriangulatePolygon), each a face of three corners of its own, in the
// polygon's place in face order, with the polygon's material and its normal:
// `face_normals` holds 3 floats per face and is rewritten alongside. Corners are
// copied with their vertex and texture coordinates. A polygon with a vertex
// outside the mesh is fanned from its first point. Faces of up to four corners,
// and a mesh without larger faces, are left as they are. Throws std::bad_alloc
// when memory runs out or the triangles would need more than 2^32 - 1 corners;
// `mesh` and `face_normals` are then unchanged.
void TriangulateLargeFaces(GatheredMesh *mesh, std::vector<float> *face_normals);

// True when the quad p0, p1, p2, p3 (3 floats each) must be split along p1-p3:
// its p0-p2 split would put a triangle outside it (the quad is concave at p1 or
// p3) and the p1-p3 split would not. Convex quads, and quads that neither split
// fits (an outline that crosses itself, or no area), keep the p0-p2 split.
bool QuadNeedsOtherDiagonal(const float *p0, const float *p1, const float *p2, const float *p3);

// Turns every quad of `mesh` for which QuadNeedsOtherDiagonal holds by one
// corner (points p1, p2, p3, p0, each with its texture coordinates), so that a
// writer that always splits quads along their first and third corners cuts it
// along the diagonal inside it: its triangles become (p1, p2, p3) and
// (p1, p3, p0). Quads with a vertex outside the mesh, and all other faces, stay
// as they are. Face normals do not change; compute them before, as a turned
// quad's QuadNormal may differ in its last bits.
void TurnConcaveQuads(GatheredMesh *mesh);
