// Per-corner normals of one mesh given as plain arrays: a normal per face, then,
// in smooth shading, the face normals met at each vertex merged where they lie
// within the smoothing angle.
//
// A mesh here is a list of faces over a list of corners: face f owns the corners
// face_offsets[f] to face_offsets[f + 1] - 1 (face_offsets holds face_count + 1
// entries), and corner c lies on vertex corner_vertices[c]. Points run clockwise
// seen from the side a face's normal points to, as the modeller keeps them.
// Normals are in the axes of the positions given; nothing here negates x.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Normal3 = std::array<float, 3>;

// The normal of the triangle p0, p1, p2: (p0 - p1) x (p2 - p1), normalised.
// Points run clockwise seen from where it points. Zero when degenerate or when
// its length does not compute to a positive finite float.
Normal3 TriangleNormal(const float *p0, const float *p1, const float *p2);

// The normal of a possibly non-planar quad, split along the diagonal whose two
// triangle normals agree best (a tie takes the p1-p3 diagonal).
Normal3 QuadNormal(const float *p0, const float *p1, const float *p2, const float *p3);

// The normal of the best-fit plane of a polygon of `point_count` points (its
// Newell normal), pointing to the same side as TriangleNormal would: point k is
// at positions + polygon[k] * position_stride. Zero when the polygon encloses
// no area (collinear points, or a self-intersecting outline whose parts cancel).
// Every polygon[k] must name a vertex of `positions`.
Normal3 PolygonNormal(const float *positions, std::size_t position_stride, const int *polygon,
                      std::size_t point_count);

// Writes face_count normals, 3 floats (x, y, z) each, to `destination`:
// TriangleNormal for faces of 3 corners, QuadNormal for 4, PolygonNormal for 5
// or more, and zero for faces of fewer than 3 corners or with a corner whose
// vertex is outside 0 .. vertex_count - 1. `positions` holds vertex_count
// points, position_stride floats apart (at least 3).
void ComputeFaceNormals(float *destination, const float *positions, std::size_t vertex_count,
                        std::size_t position_stride, const int *corner_vertices,
                        const std::uint32_t *face_offsets, std::size_t face_count);

// Writes one normal per corner, 3 floats each, face_offsets[face_count] x 3
// floats in all, to `destination`, in corner order. `face_normals` holds 3
// floats per face, each of unit length or zero (ComputeFaceNormals gives them,
// or a caller that splits a polygon gives its pieces the polygon's normal).
// Flat shading (`smooth` false) gives every corner its face's normal. Smooth
// shading groups the corners met at each vertex: in face order, then corner
// order, a corner joins the first group of its vertex whose running sum of face
// normals lies within `smooth_angle` degrees of its face normal, or founds a new
// one; each corner then takes its group's normalised sum. Membership thus
// depends on face order, as in the modeller. Faces of fewer than 3 corners and
// faces with a vertex outside 0 .. vertex_count - 1 join nothing and get zero.
// Each written normal is unit length (up to float rounding) or exactly zero.
// Throws std::bad_alloc when memory runs out (or the mesh has more than
// 2^31 - 1 vertices and corners together); nothing is kept between calls.
void ComputeCornerNormals(float *destination, const int *corner_vertices, const std::uint32_t *face_offsets,
                          std::size_t face_count, std::size_t vertex_count, const float *face_normals,
                          bool smooth, float smooth_angle);
