#include "mesh/corner_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// A hand-made mesh: vertices, faces over them, and its corner normals as the
// scene writer computes them (face normals first, then the corners).
struct TestMesh {
    std::vector<float> positions;
    std::vector<int> corner_vertices;
    std::vector<std::uint32_t> face_offsets{0};
    bool smooth = false;
    float smooth_angle = 59.5f;

    void AddVertex(float x, float y, float z) { positions.insert(positions.end(), {x, y, z}); }
    void AddFace(std::initializer_list<int> points) {
        corner_vertices.insert(corner_vertices.end(), points);
        face_offsets.push_back(static_cast<std::uint32_t>(corner_vertices.size()));
    }
    std::size_t face_count() const { return face_offsets.size() - 1; }

    std::vector<float> FaceNormals() const {
        std::vector<float> normals(face_count() * 3, -7.0f);
        ComputeFaceNormals(normals.data(), positions.data(), positions.size() / 3, 3, corner_vertices.data(),
                           face_offsets.data(), face_count());
        return normals;
    }
    std::vector<float> CornerNormals() const {
        const std::vector<float> faces = FaceNormals();
        // Filled with a value no normal has, so that an unwritten corner shows.
        std::vector<float> corners(corner_vertices.size() * 3, -7.0f);
        ComputeCornerNormals(corners.data(), corner_vertices.data(), face_offsets.data(), face_count(),
                             positions.size() / 3, faces.data(), smooth, smooth_angle);
        return corners;
    }
    Normal3 Corner(const std::vector<float> &corners, int face, int k) const {
        const std::size_t at = (face_offsets[face] + static_cast<std::size_t>(k)) * 3;
        return {corners[at], corners[at + 1], corners[at + 2]};
    }
};

void ExpectNormal(const Normal3 &actual, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

void ExpectZero(const Normal3 &actual) {
    EXPECT_EQ(actual[0], 0.0f);
    EXPECT_EQ(actual[1], 0.0f);
    EXPECT_EQ(actual[2], 0.0f);
}

TEST(CornerNormals, MeshWithoutFacesGivesNoCorners) {
    TestMesh mesh;
    mesh.smooth = true;
    mesh.AddVertex(1, 2, 3);
    EXPECT_TRUE(mesh.CornerNormals().empty());
}

TEST(CornerNormals, FlatTrianglePointsWhereItsPointsRunClockwise) {
    TestMesh mesh;
    mesh.AddVertex(1, 0, 0);
    mesh.AddVertex(0, 0, 0);
    mesh.AddVertex(0, 1, 0);
    mesh.AddFace({0, 1, 2});
    const std::vector<float> corners = mesh.CornerNormals();
    ASSERT_EQ(corners.size(), 9u);
    for (int k = 0; k < 3; ++k) ExpectNormal(mesh.Corner(corners, 0, k), 0, 0, 1, 0);
}

TEST(CornerNormals, CollinearTriangleHasTheZeroNormal) {
    for (const auto &[smooth, angle] :
         std::vector<std::pair<bool, float>>{{false, 30}, {true, 90}, {true, 45}, {true, 0}}) {
        SCOPED_TRACE(testing::Message() << "smooth " << smooth << " angle " << angle);
        TestMesh mesh;
        mesh.smooth = smooth;
        mesh.smooth_angle = angle;
        mesh.AddVertex(0, 0, 0);
        mesh.AddVertex(1, 1, 1);
        mesh.AddVertex(2, 2, 2);
        mesh.AddFace({0, 1, 2});
        const std::vector<float> corners = mesh.CornerNormals();
        for (int k = 0; k < 3; ++k) ExpectZero(mesh.Corner(corners, 0, k));
    }
}

// Squares of a tiny cross product underflow: the normal is zero, never inf or nan.
TEST(CornerNormals, TinyTriangleWhoseLengthUnderflowsHasTheZeroNormal) {
    const float p0[3] = {3e-13f, 0, 0}, p1[3] = {0, 0, 0}, p2[3] = {0, 3e-13f, 0};
    ExpectZero(TriangleNormal(p0, p1, p2));
}

struct QuadCase {
    const char *name;
    float points[4][3];
    Normal3 expected;
    float tolerance;
};

class QuadNormalTest : public testing::TestWithParam<QuadCase> {};

TEST_P(QuadNormalTest, SplitsAlongTheDiagonalWhoseHalvesAgreeBest) {
    const QuadCase &c = GetParam();
    const Normal3 n = QuadNormal(c.points[0], c.points[1], c.points[2], c.points[3]);
    ExpectNormal(n, c.expected[0], c.expected[1], c.expected[2], c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Quads, QuadNormalTest,
    testing::Values(QuadCase{"planar", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, -1}, 0},
                    // Both agreements are 0; the tie takes t3 + t4, one of them zero.
                    QuadCase{
                        "coincident_points", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, -1}, 0},
                    // p0-p2 halves agree by 0.8165, p1-p3 halves by 0.8000 (which would give -0.2357).
                    QuadCase{"p0_p2_wins",
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}},
                             {-0.2142f, 0.2142f, -0.9530f},
                             5e-4f},
                    QuadCase{"p1_p3_wins",
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}},
                             {0.2142f, 0.2142f, -0.9530f},
                             5e-4f},
                    QuadCase{"all_one_point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0}, 0}),
    [](const testing::TestParamInfo<QuadCase> &param) { return std::string(param.param.name); });

// Outlines in their own point order; the normal of each is known.
struct PolygonCase {
    const char *name;
    std::vector<float> points;  // x, y, z per point
    Normal3 expected;
};

class PolygonNormalTest : public testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonNormalTest, PointsWhereTheOutlineRunsClockwise) {
    const PolygonCase &c = GetParam();
    std::vector<int> polygon;
    for (std::size_t k = 0; k < c.points.size() / 3; ++k) polygon.push_back(static_cast<int>(k));
    const Normal3 n = PolygonNormal(c.points.data(), 3, polygon.data(), polygon.size());
    ExpectNormal(n, c.expected[0], c.expected[1], c.expected[2], 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, PolygonNormalTest,
    testing::Values(
        // The same outline as TriangleNormal's example.
        PolygonCase{"triangle", {1, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 1}},
        // An L of six points in the plane x = 2, concave at its fifth point.
        PolygonCase{"concave_l", {2, 0, 0, 2, 0, 2, 2, 1, 2, 2, 1, 1, 2, 2, 1, 2, 2, 0}, {1, 0, 0}},
        // Far from the origin: the area is still found.
        PolygonCase{"far_away",
                    {10000, 10000, 5, 10000, 10000.5f, 5, 10000.5f, 10000.5f, 5, 10000.5f, 10000, 5,
                     10000.25f, 9999.75f, 5},
                    {0, 0, 1}},
        PolygonCase{"collinear", {0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0, 4, 4, 0}, {0, 0, 0}},
        // A figure of eight whose two loops cancel.
        PolygonCase{"cancelling_loops", {0, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<PolygonCase> &param) { return std::string(param.param.name); });

TEST(CornerNormals, FaceNormalsFollowThePointCount) {
    TestMesh mesh;
    const float points[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}, {-1, 0.5f, 0}, {2, 2, 2}};
    for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace({0, 1, 2});
    mesh.AddFace({0, 1, 2, 3});
    mesh.AddFace({0, 1, 2, 3, 4});
    mesh.AddFace({0, 1});
    mesh.AddFace({0, 1, 9});
    const std::vector<float> normals = mesh.FaceNormals();
    const Normal3 triangle = TriangleNormal(points[0], points[1], points[2]);
    const Normal3 quad = QuadNormal(points[0], points[1], points[2], points[3]);
    const int pentagon[5] = {0, 1, 2, 3, 4};
    const Normal3 polygon = PolygonNormal(&points[0][0], 3, pentagon, 5);
    EXPECT_EQ((Normal3{normals[0], normals[1], normals[2]}), triangle);
    EXPECT_EQ((Normal3{normals[3], normals[4], normals[5]}), quad);
    EXPECT_EQ((Normal3{normals[6], normals[7], normals[8]}), polygon);
    EXPECT_LT(polygon[2], -0.9f);
    for (int face : {3, 4}) ExpectZero({normals[face * 3], normals[face * 3 + 1], normals[face * 3 + 2]});
}

// Two triangles meeting at a right angle along the edge of vertices 1 and 2,
// with normals (0, 0, 1) and (1, 0, 0), and a collinear (zero-normal) triangle
// on the same edge. The agreement of the right angle is exactly 0.
struct AngleCase {
    float angle;
    bool right_angle_merges;
    bool zero_face_joins;
};

class SmoothAngleTest : public testing::TestWithParam<AngleCase> {};

TEST_P(SmoothAngleTest, RightAngleAndZeroNormalFaceFollowTheThreshold) {
    const AngleCase &c = GetParam();
    TestMesh mesh;
    mesh.smooth = true;
    mesh.smooth_angle = c.angle;
    const float points[5][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0}};
    for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace({0, 1, 2});  // normal (0, 0, 1)
    mesh.AddFace({1, 3, 2});  // normal (1, 0, 0)
    mesh.AddFace({1, 2, 4});  // collinear: the zero normal
    const std::vector<float> set = mesh.CornerNormals();

    const float s = 1.0f / std::sqrt(2.0f);
    // Corners away from the shared edge keep their face normals.
    ExpectNormal(mesh.Corner(set, 0, 0), 0, 0, 1, 0);
    ExpectNormal(mesh.Corner(set, 1, 1), 1, 0, 0, 0);
    // Shared vertices 1 and 2: corners 1, 2 of face 0 and corners 0, 2 of face 1.
    for (const auto &[face, k] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 0}, {1, 2}}) {
        SCOPED_TRACE(testing::Message() << "face " << face << " corner " << k);
        if (c.right_angle_merges)
            ExpectNormal(mesh.Corner(set, face, k), s, 0, s);
        else if (face == 0)
            ExpectNormal(mesh.Corner(set, face, k), 0, 0, 1, 0);
        else
            ExpectNormal(mesh.Corner(set, face, k), 1, 0, 0, 0);
    }
    // The zero-normal face joins the first cluster of vertices 1 and 2 without
    // moving its sum, or founds clusters of its own that carry zero.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(testing::Message() << "zero face corner " << k);
        if (!c.zero_face_joins)
            ExpectZero(mesh.Corner(set, 2, k));
        else if (c.right_angle_merges)
            ExpectNormal(mesh.Corner(set, 2, k), s, 0, s);
        else
            ExpectNormal(mesh.Corner(set, 2, k), 0, 0, 1, 0);
    }
    ExpectZero(mesh.Corner(set, 2, 2));  // vertex 4 has no other face
}

INSTANTIATE_TEST_SUITE_P(Angles, SmoothAngleTest,
                         testing::Values(AngleCase{0, false, false}, AngleCase{45, false, false},
                                         AngleCase{90, false, false}, AngleCase{91, true, true},
                                         AngleCase{150, true, true}, AngleCase{180, true, true}),
                         [](const testing::TestParamInfo<AngleCase> &param) {
                             return "angle_" + std::to_string(static_cast<int>(param.param.angle));
                         });

TEST(CornerNormals, AngleZeroMergesOnlyIdenticalNormals) {
    TestMesh mesh;
    mesh.smooth = true;
    mesh.smooth_angle = 0;
    // Two triangles of the plane z = 0 share the edge 1-2; a third leans 1 degree away.
    const float lean = std::sin(1.0f * kPi / 180.0f);
    const float points[5][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 1, 0}, {0, 2, lean}};
    for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace({0, 1, 2});
    mesh.AddFace({1, 3, 2});
    mesh.AddFace({2, 3, 4});
    const std::vector<float> set = mesh.CornerNormals();
    ExpectNormal(mesh.Corner(set, 0, 2), 0, 0, 1, 0);
    ExpectNormal(mesh.Corner(set, 1, 2), 0, 0, 1, 0);
    // The leaning face keeps its own normal at the shared vertices 2 and 3.
    const Normal3 own = mesh.Corner(set, 2, 2);
    EXPECT_LT(own[2], 1.0f);
    EXPECT_EQ(mesh.Corner(set, 2, 0), own);
    EXPECT_EQ(mesh.Corner(set, 2, 1), own);
}

// Three triangles share vertex 0; their normals lie in the x-z plane at the
// given angles from +z. Each triangle (w, o, u) has its own w and u.
TestMesh Fan(const std::vector<float> &degrees) {
    TestMesh mesh;
    mesh.smooth = true;
    mesh.smooth_angle = 45;
    mesh.AddVertex(0, 0, 0);
    for (float d : degrees) {
        const float r = d * kPi / 180.0f;
        const int w = static_cast<int>(mesh.positions.size() / 3);
        mesh.AddVertex(std::cos(r), 0, -std::sin(r));
        mesh.AddVertex(0, 1, 0);
        mesh.AddFace({w, 0, w + 1});
    }
    return mesh;
}

void ExpectAt(const Normal3 &n, float degrees) {
    const float r = degrees * kPi / 180.0f;
    ExpectNormal(n, std::sin(r), 0, std::cos(r), 2e-6f);
}

TEST(CornerNormals, ClustersFollowTheRunningSumInFaceOrder) {
    {
        SCOPED_TRACE("0, 40, 80");
        const TestMesh mesh = Fan({0, 40, 80});
        const std::vector<float> set = mesh.CornerNormals();
        ExpectAt(mesh.Corner(set, 0, 1), 20);
        ExpectAt(mesh.Corner(set, 1, 1), 20);
        ExpectAt(mesh.Corner(set, 2, 1), 80);  // 60 degrees from the running sum
        ExpectAt(mesh.Corner(set, 2, 0), 80);
    }
    {
        SCOPED_TRACE("80, 40, 0");
        const TestMesh mesh = Fan({80, 40, 0});
        const std::vector<float> set = mesh.CornerNormals();
        ExpectAt(mesh.Corner(set, 0, 1), 60);
        ExpectAt(mesh.Corner(set, 1, 1), 60);
        ExpectAt(mesh.Corner(set, 2, 1), 0);
    }
}

TEST(CornerNormals, FacesOfFewerThanThreeCornersHaveZeroNormalsAndJoinNothing) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(testing::Message() << "smooth " << smooth);
        TestMesh mesh;
        mesh.smooth = smooth;
        mesh.smooth_angle = 180;
        const float points[4][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
        mesh.AddFace({1, 2});
        mesh.AddFace({0, 1, 2});
        mesh.AddFace({2});
        const std::vector<float> set = mesh.CornerNormals();
        ASSERT_EQ(set.size(), 6u * 3u);
        for (int k = 0; k < 2; ++k) ExpectZero(mesh.Corner(set, 0, k));
        ExpectZero(mesh.Corner(set, 2, 0));
        for (int k = 0; k < 3; ++k) ExpectNormal(mesh.Corner(set, 1, k), 0, 0, 1, 0);
    }
}

// A face of five or more corners takes part like any other: flat, its corners
// carry its plane's normal; smooth, they merge with their neighbours.
TEST(CornerNormals, PolygonFacesTakePartWithTheirPlaneNormal) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(testing::Message() << "smooth " << smooth);
        TestMesh mesh;
        mesh.smooth = smooth;
        mesh.smooth_angle = 180;
        // A pentagon in z = 0 (normal (0, 0, 1)) and a triangle standing on
        // its edge 0-1 (normal (0, 1, 0)).
        const float points[6][3] = {{0, 0, 0},    {1, 0, 0},     {1.5f, 1, 0},
                                    {0.5f, 2, 0}, {-0.5f, 1, 0}, {0, 0, 1}};
        for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
        mesh.AddFace({0, 4, 3, 2, 1});
        mesh.AddFace({0, 1, 5});
        const std::vector<float> set = mesh.CornerNormals();
        const float s = 1.0f / std::sqrt(2.0f);
        for (int k : {2, 3}) ExpectNormal(mesh.Corner(set, 0, k), 0, 0, 1, 0);
        if (smooth) {
            ExpectNormal(mesh.Corner(set, 0, 0), 0, s, s);
            ExpectNormal(mesh.Corner(set, 1, 1), 0, s, s);
        } else {
            ExpectNormal(mesh.Corner(set, 0, 0), 0, 0, 1, 0);
            ExpectNormal(mesh.Corner(set, 1, 0), 0, 1, 0, 0);
        }
    }
}

TEST(CornerNormals, FaceNamingAMissingVertexHasZeroNormalsAndJoinsNothing) {
    for (int bad : {3, 1000000, -1}) {
        SCOPED_TRACE(testing::Message() << "index " << bad);
        TestMesh mesh;
        mesh.smooth = true;
        mesh.smooth_angle = 180;
        mesh.AddVertex(1, 0, 0);
        mesh.AddVertex(0, 0, 0);
        mesh.AddVertex(0, 1, 0);
        mesh.AddFace({0, 1, 2});
        // At 180 degrees any face joining vertices 2 and 1 would take (0, 0, 1) there.
        mesh.AddFace({2, 1, bad});
        for (bool smooth : {true, false}) {
            mesh.smooth = smooth;
            const std::vector<float> set = mesh.CornerNormals();
            for (int k = 0; k < 3; ++k) ExpectZero(mesh.Corner(set, 1, k));
            for (int k = 0; k < 3; ++k) ExpectNormal(mesh.Corner(set, 0, k), 0, 0, 1, 0);
        }
    }
}

TEST(CornerNormals, FlatShadingKeepsEachFacesNormal) {
    TestMesh mesh;
    mesh.smooth_angle = 180;
    const float points[4][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace({0, 1, 2});
    mesh.AddFace({1, 3, 2});
    const std::vector<float> set = mesh.CornerNormals();
    for (int k = 0; k < 3; ++k) ExpectNormal(mesh.Corner(set, 0, k), 0, 0, 1, 0);
    for (int k = 0; k < 3; ++k) ExpectNormal(mesh.Corner(set, 1, k), 1, 0, 0, 0);
}

TEST(CornerNormals, QuadCornersAllCarryTheNormal) {
    TestMesh mesh;
    const float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const auto &p : points) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace({0, 1, 2, 3});
    const std::vector<float> set = mesh.CornerNormals();
    for (int k = 0; k < 4; ++k) ExpectNormal(mesh.Corner(set, 0, k), 0, 0, -1, 0);
}

}  // namespace
