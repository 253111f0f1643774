#include "mesh/corner_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"

namespace {

constexpr float kPi = 3.14159265358979f;

Normal3 Corner(const CornerNormalSet &set, int face, int slot) {
    const std::size_t at = (static_cast<std::size_t>(face) * kCornerSlots + slot) * 3;
    return {set.corners[at], set.corners[at + 1], set.corners[at + 2]};
}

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

class CornerNormalsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1); }
    void TearDown() override { standin::StopRecordingCalls(); }

    standin::Object &NewObject(int shading, float angle = 59.5f) {
        standin::Object &object = doc_.AddObject("o");
        object.shading = shading;
        object.smooth_angle = angle;
        return object;
    }

    standin::Document doc_;
};

TEST_F(CornerNormalsTest, ObjectWithoutFacesGivesNoCorners) {
    standin::Object &object = NewObject(1);
    object.vertices = {{1, 2, 3}};
    EXPECT_TRUE(ComputeCornerNormals(&object).corners.empty());
}

TEST_F(CornerNormalsTest, FlatTrianglePointsWhereItsPointsRunClockwise) {
    standin::Object &object = NewObject(0);
    object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    object.AddFace({0, 1, 2});
    const CornerNormalSet set = ComputeCornerNormals(&object);
    ASSERT_EQ(set.corners.size(), 12u);
    for (int k = 0; k < 3; ++k) ExpectNormal(Corner(set, 0, k), 0, 0, 1, 0);
    ExpectZero(Corner(set, 0, 3));
}

TEST_F(CornerNormalsTest, CollinearTriangleHasTheZeroNormal) {
    for (const auto &[shading, angle] :
         std::vector<std::pair<int, float>>{{0, 30}, {1, 90}, {1, 45}, {1, 0}}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading << " angle " << angle);
        standin::Object &object = NewObject(shading, angle);
        object.vertices = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
        object.AddFace({0, 1, 2});
        const CornerNormalSet set = ComputeCornerNormals(&object);
        for (int k = 0; k < 4; ++k) ExpectZero(Corner(set, 0, k));
    }
}

// Squares of a tiny cross product underflow: the normal is zero, never inf or nan.
TEST_F(CornerNormalsTest, TinyTriangleWhoseLengthUnderflowsHasTheZeroNormal) {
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

// Two triangles meeting at a right angle along the edge of vertices 1 and 2,
// with normals (0, 0, 1) and (1, 0, 0), and a collinear (zero-normal) triangle
// on the same edge. The agreement of the right angle is exactly 0.
struct AngleCase {
    float angle;
    bool right_angle_merges;
    bool zero_face_joins;
};

class SmoothAngleTest : public testing::TestWithParam<AngleCase> {
protected:
    void SetUp() override { ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1); }
    standin::Document doc_;
};

TEST_P(SmoothAngleTest, RightAngleAndZeroNormalFaceFollowTheThreshold) {
    const AngleCase &c = GetParam();
    standin::Object &object = doc_.AddObject("o");
    object.shading = 1;
    object.smooth_angle = c.angle;
    object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0}};
    object.AddFace({0, 1, 2});  // normal (0, 0, 1)
    object.AddFace({1, 3, 2});  // normal (1, 0, 0)
    object.AddFace({1, 2, 4});  // collinear: the zero normal
    const CornerNormalSet set = ComputeCornerNormals(&object);

    const float s = 1.0f / std::sqrt(2.0f);
    // Corners away from the shared edge keep their face normals.
    ExpectNormal(Corner(set, 0, 0), 0, 0, 1, 0);
    ExpectNormal(Corner(set, 1, 1), 1, 0, 0, 0);
    // Shared vertices 1 and 2: slots 1, 2 of face 0 and slots 0, 2 of face 1.
    for (const auto &[face, slot] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 0}, {1, 2}}) {
        SCOPED_TRACE(testing::Message() << "face " << face << " slot " << slot);
        if (c.right_angle_merges)
            ExpectNormal(Corner(set, face, slot), s, 0, s);
        else if (face == 0)
            ExpectNormal(Corner(set, face, slot), 0, 0, 1, 0);
        else
            ExpectNormal(Corner(set, face, slot), 1, 0, 0, 0);
    }
    // The zero-normal face joins the first cluster of vertices 1 and 2 without
    // moving its sum, or founds clusters of its own that carry zero.
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(testing::Message() << "zero face slot " << slot);
        if (!c.zero_face_joins)
            ExpectZero(Corner(set, 2, slot));
        else if (c.right_angle_merges)
            ExpectNormal(Corner(set, 2, slot), s, 0, s);
        else
            ExpectNormal(Corner(set, 2, slot), 0, 0, 1, 0);
    }
    ExpectZero(Corner(set, 2, 2));  // vertex 4 has no other face
    ExpectZero(Corner(set, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(Angles, SmoothAngleTest,
                         testing::Values(AngleCase{0, false, false}, AngleCase{45, false, false},
                                         AngleCase{90, false, false}, AngleCase{91, true, true},
                                         AngleCase{150, true, true}, AngleCase{180, true, true}),
                         [](const testing::TestParamInfo<AngleCase> &param) {
                             return "angle_" + std::to_string(static_cast<int>(param.param.angle));
                         });

TEST_F(CornerNormalsTest, AngleZeroMergesOnlyIdenticalNormals) {
    standin::Object &object = NewObject(1, 0);
    // Two triangles of the plane z = 0 share the edge 1-2; a third leans 1 degree away.
    const float lean = std::sin(1.0f * kPi / 180.0f);
    object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 1, 0}, {0, 2, lean}};
    object.AddFace({0, 1, 2});
    object.AddFace({1, 3, 2});
    object.AddFace({2, 3, 4});
    const CornerNormalSet set = ComputeCornerNormals(&object);
    ExpectNormal(Corner(set, 0, 2), 0, 0, 1, 0);
    ExpectNormal(Corner(set, 1, 2), 0, 0, 1, 0);
    // The leaning face keeps its own normal at the shared vertices 2 and 3.
    const Normal3 own = Corner(set, 2, 2);
    EXPECT_LT(own[2], 1.0f);
    EXPECT_EQ(Corner(set, 2, 0), own);
    EXPECT_EQ(Corner(set, 2, 1), own);
}

// Three triangles share vertex 0; their normals lie in the x-z plane at the
// given angles from +z. Each triangle (w, o, u) has its own w and u.
standin::Object &AddFan(standin::Document &doc, const std::vector<float> &degrees) {
    standin::Object &object = doc.AddObject("fan");
    object.shading = 1;
    object.smooth_angle = 45;
    object.vertices = {{0, 0, 0}};
    for (float d : degrees) {
        const float r = d * kPi / 180.0f;
        const int w = static_cast<int>(object.vertices.size());
        object.vertices.push_back({std::cos(r), 0, -std::sin(r)});
        object.vertices.push_back({0, 1, 0});
        object.AddFace({w, 0, w + 1});
    }
    return object;
}

void ExpectAt(const Normal3 &n, float degrees) {
    const float r = degrees * kPi / 180.0f;
    ExpectNormal(n, std::sin(r), 0, std::cos(r), 2e-6f);
}

TEST_F(CornerNormalsTest, ClustersFollowTheRunningSumInFaceOrder) {
    {
        SCOPED_TRACE("0, 40, 80");
        const CornerNormalSet set = ComputeCornerNormals(&AddFan(doc_, {0, 40, 80}));
        ExpectAt(Corner(set, 0, 1), 20);
        ExpectAt(Corner(set, 1, 1), 20);
        ExpectAt(Corner(set, 2, 1), 80);  // 60 degrees from the running sum
        ExpectAt(Corner(set, 2, 0), 80);
    }
    {
        SCOPED_TRACE("80, 40, 0");
        const CornerNormalSet set = ComputeCornerNormals(&AddFan(doc_, {80, 40, 0}));
        ExpectAt(Corner(set, 0, 1), 60);
        ExpectAt(Corner(set, 1, 1), 60);
        ExpectAt(Corner(set, 2, 1), 0);
    }
}

TEST_F(CornerNormalsTest, FacesOtherThanTrianglesAndQuadsHaveZeroNormalsAndJoinNothing) {
    for (int shading : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading);
        standin::Object &object = NewObject(shading, 180);
        object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 0}};
        // The host writes one index per point: a four-entry buffer must never see these.
        object.AddFace({0, 1, 2, 3, 4});
        object.AddFace({1, 2});
        object.AddFace({0, 1, 2});
        object.AddFace({1, 3, 2, 5, 4, 0});
        const CornerNormalSet set = ComputeCornerNormals(&object);
        ASSERT_EQ(set.corners.size(), 4u * 12u);
        for (int face : {0, 1, 3})
            for (int k = 0; k < 4; ++k) ExpectZero(Corner(set, face, k));
        for (int k = 0; k < 3; ++k) ExpectNormal(Corner(set, 2, k), 0, 0, 1, 0);
    }
}

TEST_F(CornerNormalsTest, FaceNamingAMissingVertexHasZeroNormalsAndJoinsNothing) {
    for (int bad : {3, 1000000, -1}) {
        SCOPED_TRACE(testing::Message() << "index " << bad);
        standin::Object &object = NewObject(1, 180);
        object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
        object.AddFace({0, 1, 2});
        // At 180 degrees any face joining vertices 2 and 1 would take (0, 0, 1) there.
        object.AddFace({2, 1, bad});
        const CornerNormalSet set = ComputeCornerNormals(&object);
        for (int k = 0; k < 4; ++k) ExpectZero(Corner(set, 1, k));
        for (int k = 0; k < 3; ++k) ExpectNormal(Corner(set, 0, k), 0, 0, 1, 0);
    }
}

TEST_F(CornerNormalsTest, ShadingModesOtherThanSmoothAreFlat) {
    for (int shading : {2, -1, 7}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading);
        standin::Object &object = NewObject(shading, 180);
        object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        object.AddFace({0, 1, 2});
        object.AddFace({1, 3, 2});
        const CornerNormalSet set = ComputeCornerNormals(&object);
        for (int k = 0; k < 3; ++k) ExpectNormal(Corner(set, 0, k), 0, 0, 1, 0);
        for (int k = 0; k < 3; ++k) ExpectNormal(Corner(set, 1, k), 1, 0, 0, 0);
        ExpectZero(Corner(set, 0, 3));
    }
}

TEST_F(CornerNormalsTest, QuadCornersAllCarryTheNormal) {
    standin::Object &object = NewObject(0);
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    object.AddFace({0, 1, 2, 3});
    const CornerNormalSet set = ComputeCornerNormals(&object);
    for (int k = 0; k < 4; ++k) ExpectNormal(Corner(set, 0, k), 0, 0, -1, 0);
}

std::vector<std::string> ExpectedCalls(bool smooth, const std::vector<int> &point_counts) {
    std::vector<std::string> calls = {"MQObj_GetFaceCount", "MQObj_GetVertexCount"};
    for (int n : point_counts) {
        calls.push_back("MQObj_GetFacePointCount");
        if (n != 3 && n != 4) continue;
        calls.push_back("MQObj_GetFacePointArray");
        for (int k = 0; k < n; ++k) calls.push_back("MQObj_GetVertex");
    }
    calls.push_back("MQObj_GetShading");
    if (smooth) {
        calls.push_back("MQObj_GetSmoothAngle");
        for (int n : point_counts) {
            calls.push_back("MQObj_GetFacePointCount");
            if (n == 3 || n == 4) calls.push_back("MQObj_GetFacePointArray");
        }
    }
    for (std::size_t f = 0; f < point_counts.size(); ++f) calls.push_back("MQObj_GetFacePointCount");
    return calls;
}

TEST_F(CornerNormalsTest, HostIsAskedInPassOrder) {
    for (int shading : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading);
        standin::Object &object = NewObject(shading);
        object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};
        object.AddFace({0, 1, 2});
        object.AddFace({0, 1});
        object.AddFace({0, 1, 2, 3});
        object.AddFace({0, 1, 2, 3, 4});
        standin::StartRecordingCalls();
        ComputeCornerNormals(&object);
        standin::StopRecordingCalls();
        EXPECT_EQ(standin::RecordedCalls(), ExpectedCalls(shading == 1, {3, 2, 4, 5}));
    }
}

}  // namespace
