#include "mesh/polygon_triangulation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mesh/corner_normals.h"

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec &a, const Vec &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec &a, const Vec &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Vec &a) {
    return std::sqrt(Dot(a, a));
}

struct Polygon {
    std::vector<float> points;  // x, y, z per point, in outline order

    std::size_t size() const { return points.size() / 3; }
    Vec At(std::size_t k) const { return {points[3 * k], points[3 * k + 1], points[3 * k + 2]}; }
    // Newell's vector: twice the area, pointing to where the outline runs anticlockwise.
    Vec Newell() const {
        Vec n = {0, 0, 0};
        for (std::size_t k = 0; k < size(); ++k) {
            const Vec c = Cross(At(k), At((k + 1) % size()));
            for (int i = 0; i < 3; ++i) n[i] += c[i];
        }
        return n;
    }
    // Twice the triangle's area as a vector, on the same rule.
    Vec TwiceArea(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
        return Cross(Sub(At(b), At(a)), Sub(At(c), At(a)));
    }
};

struct Result {
    bool all_ears;
    std::vector<std::uint32_t> corners;
};

Result Triangulate(const Polygon &polygon) {
    std::vector<int> indices;
    for (std::size_t k = 0; k < polygon.size(); ++k) indices.push_back(static_cast<int>(k));
    Result result;
    result.corners.assign(3 * (polygon.size() - 2), 0xDEADu);
    result.all_ears =
        TriangulatePolygon(result.corners.data(), polygon.points.data(), 3, indices.data(), polygon.size());
    return result;
}

// Every outline edge is used once in its own direction and every cut twice, in
// opposite directions: the triangles tile the outline without a gap or a fold.
void ExpectTiling(const Polygon &polygon, const std::vector<std::uint32_t> &corners) {
    const auto n = static_cast<std::uint32_t>(polygon.size());
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t t = 0; t < corners.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = corners[t + k], b = corners[t + (k + 1) % 3];
            ASSERT_LT(a, n);
            ASSERT_NE(a, b) << "triangle " << t / 3 << " repeats a point";
            ++directed[{a, b}];
        }
    }
    for (const auto &[edge, count] : directed) {
        const bool outline = edge.second == (edge.first + 1) % n;
        if (outline) {
            EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        } else {
            EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
            EXPECT_EQ(directed.count({edge.second, edge.first}), 1u)
                << "cut " << edge.first << "-" << edge.second;
        }
    }
    for (std::uint32_t k = 0; k < n; ++k) EXPECT_EQ(directed.count({k, (k + 1) % n}), 1u) << "edge " << k;
}

struct PolygonCase {
    const char *name;
    Polygon polygon;
    bool planar;
};

class TriangulatePolygonTest : public testing::TestWithParam<PolygonCase> {};

// The triangles face where the polygon faces, tile it, and their areas add up
// to the polygon's (Newell's formula).
TEST_P(TriangulatePolygonTest, TrianglesTileThePolygonAndFaceItsWay) {
    const Polygon &polygon = GetParam().polygon;
    const Result result = Triangulate(polygon);
    EXPECT_TRUE(result.all_ears);
    ExpectTiling(polygon, result.corners);
    const Vec newell = polygon.Newell();
    const Vec unit = {newell[0] / Length(newell), newell[1] / Length(newell), newell[2] / Length(newell)};
    double area = 0, facing_area = 0;
    for (std::size_t t = 0; t < result.corners.size(); t += 3) {
        const Vec twice = polygon.TwiceArea(result.corners[t], result.corners[t + 1], result.corners[t + 2]);
        EXPECT_GE(Dot(twice, unit), 0.0) << "triangle " << t / 3 << " faces away";
        area += Length(twice) / 2;
        facing_area += Dot(twice, unit) / 2;
    }
    EXPECT_NEAR(facing_area, Length(newell) / 2, 1e-9 * (1 + Length(newell)));
    // Planar outlines: no triangle sticks out or overlaps another.
    if (GetParam().planar) {
        EXPECT_NEAR(area, Length(newell) / 2, 1e-5 * (1 + Length(newell)));
    }
}

Polygon Star(int points, float inner, float outer) {
    Polygon star;
    for (int k = 0; k < 2 * points; ++k) {
        const double angle = -k * 3.14159265358979 / points;  // clockwise seen from +z
        const float r = k % 2 == 0 ? outer : inner;
        star.points.insert(star.points.end(), {r * static_cast<float>(std::cos(angle)),
                                               r * static_cast<float>(std::sin(angle)), 0});
    }
    return star;
}

// A comb of `teeth` teeth pointing up, in the plane y = 3: many reflex points.
Polygon Comb(int teeth) {
    Polygon comb;
    comb.points.insert(comb.points.end(), {0, 3, 0});
    for (int t = 0; t < teeth; ++t) {
        const auto x = static_cast<float>(2 * t);
        comb.points.insert(comb.points.end(), {x, 3, 4, x + 1, 3, 4, x + 1, 3, 1, x + 2, 3, 1});
    }
    comb.points.insert(comb.points.end(), {static_cast<float>(2 * teeth), 3, 0});
    return comb;
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, TriangulatePolygonTest,
    testing::Values(
        PolygonCase{"convex_hexagon",
                    {{2, 0, 0, 1, 1.7f, 0, -1, 1.7f, 0, -2, 0, 0, -1, -1.7f, 0, 1, -1.7f, 0}},
                    true},
        // The notch at point 2 makes the first ear (4, 0, 1) the only way in.
        PolygonCase{"concave_notch", {{0, 0, 0, 0, 2, 0, 1, 1, 0, 2, 2, 0, 2, 0, 0}}, true},
        PolygonCase{"star", Star(5, 1, 3), true}, PolygonCase{"comb", Comb(6), true},
        // Points in the middle of edges, and a point given twice in a row.
        PolygonCase{"collinear_points",
                    {{0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 2, 0, 2, 2, 0, 2, 2, 0, 2, 0, 0, 1, 0, 0}},
                    true},
        // A hexagon whose points rise and fall out of its plane.
        PolygonCase{
            "bent_hexagon",
            {{2, 0, 0.3f, 1, 1.7f, -0.3f, -1, 1.7f, 0.3f, -2, 0, -0.3f, -1, -1.7f, 0.3f, 1, -1.7f, -0.3f}},
            false},
        PolygonCase{"bent_concave", {{0, 0, 0.2f, 0, 2, -0.2f, 1, 1, 0.3f, 2, 2, -0.2f, 2, 0, 0.2f}}, false},
        // The notched outline tilted, far from the origin, running the other way round.
        PolygonCase{"far_tilted",
                    {{10000, 10000, 10000, 10002, 10000, 10002, 10002, 10002, 10002, 10001, 10001, 10001,
                      10000, 10002, 10000}},
                    true}),
    [](const testing::TestParamInfo<PolygonCase> &param) { return std::string(param.param.name); });

struct FallbackCase {
    const char *name;
    Polygon polygon;
    bool must_fall_back;  // an outline that crosses itself may still be cut into ears
};

class FallbackTest : public testing::TestWithParam<FallbackCase> {};

// Outlines without a proper triangulation still give all their triangles, on
// valid points, and say when the fallback cut them.
TEST_P(FallbackTest, EveryTriangleIsWrittenAndTheFallbackReported) {
    const Polygon &polygon = GetParam().polygon;
    const Result result = Triangulate(polygon);
    if (GetParam().must_fall_back) {
        EXPECT_FALSE(result.all_ears);
    }
    ExpectTiling(polygon, result.corners);
    // The vector areas of any such set of triangles add up to the outline's.
    Vec sum = {0, 0, 0};
    for (std::size_t t = 0; t < result.corners.size(); t += 3) {
        const Vec twice = polygon.TwiceArea(result.corners[t], result.corners[t + 1], result.corners[t + 2]);
        for (int i = 0; i < 3; ++i) sum[i] += twice[i];
    }
    const Vec newell = polygon.Newell();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i], newell[i], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, FallbackTest,
    testing::Values(
        FallbackCase{"all_collinear", {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}}, true},
        FallbackCase{"all_one_point", {{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}}, true},
        // Crosses itself so that every point that turns the outline's way
        // holds another point in its triangle: no ear from the start.
        FallbackCase{"crossing_without_ears", {{2, 0, 0, 3, 0, 0, 0, 3, 0, 3, 3, 0, 1, 1, 0, 1, 2, 0}}, true},
        // Two loops of unequal size, crossing at (1, 0.5).
        FallbackCase{"figure_of_eight", {{0, 0, 0, 2, 1, 0, 3, 0.5f, 0, 2, 0, 0, 0, 1, 0}}, false},
        // A pentagram drawn in one stroke crosses itself five times.
        FallbackCase{"pentagram",
                     {{0, 3, 0, 1.76f, -2.43f, 0, -2.85f, 0.93f, 0, 2.85f, 0.93f, 0, -1.76f, -2.43f, 0}},
                     false}),
    [](const testing::TestParamInfo<FallbackCase> &param) { return std::string(param.param.name); });

// A square outlined three times over: ear cuts fold back over each other, the
// fan from the first point does not, and covers the square three times.
TEST(TriangulatePolygon, OutlineWindingRoundThriceIsFannedWithoutFolds) {
    Polygon thrice;
    for (int loop = 0; loop < 3; ++loop)
        thrice.points.insert(thrice.points.end(), {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f,
                                                   -0.5f, -0.5f, 0.5f, 0.5f});
    const Result result = Triangulate(thrice);
    EXPECT_FALSE(result.all_ears);
    ExpectTiling(thrice, result.corners);
    const Vec newell = thrice.Newell();
    double area = 0;
    for (std::size_t t = 0; t < result.corners.size(); t += 3) {
        const Vec twice = thrice.TwiceArea(result.corners[t], result.corners[t + 1], result.corners[t + 2]);
        EXPECT_GE(Dot(twice, newell), 0.0) << "triangle " << t / 3 << " is folded back";
        area += Length(twice) / 2;
    }
    EXPECT_NEAR(area, 3.0, 1e-9);
    EXPECT_NEAR(Length(newell) / 2, 3.0, 1e-9);
}

TEST(TriangulatePolygon, TriangleIsItself) {
    const Polygon triangle{{1, 0, 0, 0, 0, 0, 0, 1, 0}};
    const Result result = Triangulate(triangle);
    EXPECT_TRUE(result.all_ears);
    EXPECT_EQ(result.corners, (std::vector<std::uint32_t>{2, 0, 1}));
}

// A mesh as gathered: a triangle, a hexagon, a line, a polygon naming a
// vertex the mesh does not have, and a quad.
TEST(TriangulateLargeFaces, PolygonsBecomeTrianglesInTheirPlace) {
    GatheredMesh mesh;
    mesh.positions = {0, 0, 0, 0, 2, 0, 1, 1, 0, 2, 2, 0, 2, 0, 0, 3, 0, 0};
    mesh.face_offsets = {0, 3, 8, 8, 13, 17};
    mesh.corner_vertices = {0, 1, 2, /**/ 0, 1, 2, 3, 4, /**/ 0, 1, 2, 99, 3, /**/ 0, 1, 3, 4};
    for (std::size_t c = 0; c < mesh.corner_vertices.size(); ++c) {
        mesh.corner_texcoords.push_back(static_cast<float>(c));
        mesh.corner_texcoords.push_back(static_cast<float>(c) + 0.5f);
    }
    mesh.face_materials = {7, 8, 9, 10, 11};
    std::vector<float> normals;
    for (int f = 0; f < 5; ++f) normals.insert(normals.end(), {static_cast<float>(f), 0, 1});

    TriangulateLargeFaces(&mesh, &normals);

    EXPECT_EQ(mesh.face_offsets, (std::vector<std::uint32_t>{0, 3, 6, 9, 12, 12, 15, 18, 21, 25}));
    ASSERT_EQ(mesh.corner_vertices.size(), 25u);
    // The notched pentagon 0, 1, 2, 3, 4 in ear order (the point on the line
    // from 0 to 3 is no ear); the polygon with the missing vertex as a fan from
    // its first point.
    EXPECT_EQ(mesh.corner_vertices,
              (std::vector<int>{0,      1, 2, /**/ 0, 1, 2,  /**/ 2, 3,  4, /**/ 2, 4, 0,
                                /**/ 0, 1, 2, /**/ 0, 2, 99, /**/ 0, 99, 3,
                                /**/ 0, 1, 3, 4}));
    // Texture coordinates travel with their corners.
    const std::vector<int> source = {0, 1,  2, 3,  4,  5, 5,  6,  7,  5,  7,  3, 8,
                                     9, 10, 8, 10, 11, 8, 11, 12, 13, 14, 15, 16};
    for (std::size_t c = 0; c < source.size(); ++c) {
        EXPECT_EQ(mesh.corner_texcoords[2 * c], static_cast<float>(source[c])) << c;
        EXPECT_EQ(mesh.corner_texcoords[2 * c + 1], static_cast<float>(source[c]) + 0.5f) << c;
    }
    EXPECT_EQ(mesh.face_materials, (std::vector<int>{7, 8, 8, 8, 9, 10, 10, 10, 11}));
    const std::vector<float> faces_of = {0, 1, 1, 1, 2, 3, 3, 3, 4};
    ASSERT_EQ(normals.size(), 27u);
    for (std::size_t f = 0; f < faces_of.size(); ++f) EXPECT_EQ(normals[3 * f], faces_of[f]) << f;
}

TEST(TriangulateLargeFaces, MeshOfTrianglesAndQuadsIsLeftAsItIs) {
    GatheredMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.face_offsets = {0, 3, 7};
    mesh.corner_vertices = {0, 1, 2, 0, 1, 2, 3};
    mesh.corner_texcoords.assign(14, 0.25f);
    mesh.face_materials = {1, 2};
    std::vector<float> normals = {0, 0, 1, 0, 0, -1};
    const GatheredMesh before = mesh;
    const std::vector<float> normals_before = normals;
    TriangulateLargeFaces(&mesh, &normals);
    EXPECT_EQ(mesh.face_offsets, before.face_offsets);
    EXPECT_EQ(mesh.corner_vertices, before.corner_vertices);
    EXPECT_EQ(mesh.corner_texcoords, before.corner_texcoords);
    EXPECT_EQ(mesh.face_materials, before.face_materials);
    EXPECT_EQ(normals, normals_before);
}

struct QuadSplitCase {
    const char *name;
    float points[4][3];
    bool other_diagonal;
};

class QuadSplitTest : public testing::TestWithParam<QuadSplitCase> {};

TEST_P(QuadSplitTest, OtherDiagonalOnlyWhereTheFixedSplitLeavesTheQuad) {
    const QuadSplitCase &c = GetParam();
    EXPECT_EQ(QuadNeedsOtherDiagonal(c.points[0], c.points[1], c.points[2], c.points[3]), c.other_diagonal);
}

// The dart (0, 0), (1, 3), (2, 0) with its notch at (1, 1), clockwise seen
// from +z, starting at each of its points in turn: the p0-p2 split leaves it
// when the notch is p1 or p3.
INSTANTIATE_TEST_SUITE_P(
    Quads, QuadSplitTest,
    testing::Values(QuadSplitCase{"convex", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, false},
                    QuadSplitCase{"notch_at_p3", {{0, 0, 0}, {1, 3, 0}, {2, 0, 0}, {1, 1, 0}}, true},
                    QuadSplitCase{"notch_at_p2", {{1, 3, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}}, false},
                    QuadSplitCase{"notch_at_p1", {{2, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 3, 0}}, true},
                    QuadSplitCase{"notch_at_p0", {{1, 1, 0}, {0, 0, 0}, {1, 3, 0}, {2, 0, 0}}, false},
                    // Bent out of its plane, but convex seen along its normal.
                    QuadSplitCase{"bent_convex", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}}, false},
                    QuadSplitCase{"crossing", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, false},
                    QuadSplitCase{"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false},
                    QuadSplitCase{"one_point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false}),
    [](const testing::TestParamInfo<QuadSplitCase> &param) { return std::string(param.param.name); });

// Whatever point the dart starts at, once turned its fixed split (q0, q1, q2),
// (q0, q2, q3) faces the dart's way and covers its area exactly.
TEST(TurnConcaveQuads, FixedSplitOfEveryStartStaysInsideTheDart) {
    const float dart[4][3] = {{0, 0, 0}, {1, 3, 0}, {2, 0, 0}, {1, 1, 0}};
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        GatheredMesh mesh;
        Polygon outline;
        for (int k = 0; k < 4; ++k) {
            const float *p = dart[(start + k) % 4];
            mesh.positions.insert(mesh.positions.end(), p, p + 3);
            outline.points.insert(outline.points.end(), p, p + 3);
        }
        mesh.face_offsets = {0, 4};
        mesh.corner_vertices = {0, 1, 2, 3};
        mesh.corner_texcoords = {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f};
        mesh.face_materials = {0};
        TurnConcaveQuads(&mesh);

        const std::vector<int> &q = mesh.corner_vertices;
        const bool turned = q[0] != 0;
        EXPECT_EQ(turned, start % 2 == 0) << "the notch is p1 or p3 when the dart starts at (0, 0) or (2, 0)";
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q[k], (k + (turned ? 1 : 0)) % 4);
            EXPECT_EQ(mesh.corner_texcoords[2 * k], static_cast<float>(q[k]));
            EXPECT_EQ(mesh.corner_texcoords[2 * k + 1], static_cast<float>(q[k]) + 0.5f);
        }
        const Vec newell = outline.Newell();
        double area = 0;
        for (const auto &[a, b, c] :
             {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            const Vec twice = outline.TwiceArea(a, b, c);
            EXPECT_GT(Dot(twice, newell), 0.0);
            area += Length(twice) / 2;
        }
        EXPECT_DOUBLE_EQ(area, Length(newell) / 2);
        EXPECT_DOUBLE_EQ(area, 2.0);
    }
}

TEST(TurnConcaveQuads, OtherFacesAndQuadsOnMissingVerticesStay) {
    GatheredMesh mesh;
    mesh.positions = {0, 0, 0, 1, 3, 0, 2, 0, 0, 1, 1, 0};
    mesh.face_offsets = {0, 3, 7, 11, 15};
    // A triangle, a convex-split quad, a dart with a missing vertex, the dart.
    mesh.corner_vertices = {0, 1, 2, /**/ 1, 2, 3, 0, /**/ 0, 1, 2, 9, /**/ 0, 1, 2, 3};
    mesh.corner_texcoords.assign(30, 0.0f);
    mesh.face_materials = {0, 0, 0, 0};
    TurnConcaveQuads(&mesh);
    EXPECT_EQ(mesh.corner_vertices, (std::vector<int>{0, 1, 2, 1, 2, 3, 0, 0, 1, 2, 9, 1, 2, 3, 0}));
}

}  // namespace
