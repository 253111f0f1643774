/*
 * Checks that GatherMesh copies an object's geometry from the host into the flat arrays of a
 * GatheredMesh, and that it asks the host for each value only once. Faces with fewer than three
 * points add no corners and get material 0. face_offsets holds running corner counts, so face f's
 * corners sit from face_offsets[f] up to face_offsets[f + 1] in corner_vertices, with two texture
 * floats per corner in corner_texcoords.
 */
#include "export/gather_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"

namespace {

class GatherMeshTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1); }
    void TearDown() override { standin::StopRecordingCalls(); }
    standin::Document doc_;
};

TEST_F(GatherMeshTest, ArraysHoldWhatTheHostReports) {
    standin::Object &object = doc_.AddObject("o");
    object.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    object.AddFace({2, 1, 0}, 3, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    object.AddFace({0, 1});
    object.AddFace({0, 1, 2, 3}, -1, {1, 2, 3, 4, 5, 6, 7, 8});
    object.AddFace({3, 2, 1, 0, 2}, 1, {9, 9, 8, 8, 7, 7, 6, 6, 5, 5});
    object.shading = 1;
    object.smooth_angle = 33;
    GatheredMesh mesh;
    GatherMesh(&object, &mesh);
    EXPECT_EQ(mesh.positions, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Faces of 3, 2, 4 and 5 points: the two-point face adds nothing, so the offsets run 0, 3, 3,
    // 7, 12.
    EXPECT_EQ(mesh.face_offsets, (std::vector<std::uint32_t>{0, 3, 3, 7, 12}));
    EXPECT_EQ(mesh.corner_vertices, (std::vector<int>{2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0, 2}));
    EXPECT_EQ(mesh.corner_texcoords,
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 2, 3, 4, 5, 6,
                                  7,    8,    9,    9,    8,    8,    7, 7, 6, 6, 5, 5}));
    // Material indices are kept as the host reports them, 3 and -1 included, even though the
    // document has no materials.
    EXPECT_EQ(mesh.face_materials, (std::vector<int>{3, 0, -1, 1}));
    EXPECT_TRUE(mesh.smooth);
    EXPECT_EQ(mesh.smooth_angle, 33.0f);
}

// Only mode 1 is smooth; the angle is not asked of other modes.
TEST_F(GatherMeshTest, ShadingModesOtherThanSmoothAreFlat) {
    // Each mode is given an angle of 180, yet only mode 1 may set smooth, so the angle stays 0 for
    // all of these.
    for (int shading : {0, 2, -1, 7}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading);
        standin::Object &object = doc_.AddObject("o");
        object.shading = shading;
        object.smooth_angle = 180;
        GatheredMesh mesh;
        GatherMesh(&object, &mesh);
        EXPECT_FALSE(mesh.smooth);
        EXPECT_EQ(mesh.smooth_angle, 0.0f);
    }
}

// Expected host calls for one mesh: the counts and the vertex array, then one point count per
// face. Points, texture coordinates and material follow only for faces with three or more points.
// Shading comes last, followed by the angle only when smooth.
std::vector<std::string> ExpectedCalls(bool smooth, const std::vector<int> &point_counts) {
    std::vector<std::string> calls = {"MQObj_GetFaceCount", "MQObj_GetVertexCount", "MQObj_GetVertexArray"};
    for (std::size_t f = 0; f < point_counts.size(); ++f) calls.push_back("MQObj_GetFacePointCount");
    for (int n : point_counts) {
        if (n < 3) continue;
        calls.insert(calls.end(),
                     {"MQObj_GetFacePointArray", "MQObj_GetFaceCoordinateArray", "MQObj_GetFaceMaterial"});
    }
    calls.push_back("MQObj_GetShading");
    if (smooth) calls.push_back("MQObj_GetSmoothAngle");
    return calls;
}

// Each face is asked for once, and its points only once its count is known, so
// that the host's arrays always have room for every point.
TEST_F(GatherMeshTest, HostIsAskedForEachFaceOnce) {
    for (int shading : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "shading " << shading);
        standin::Object &object = doc_.AddObject("o");
        object.shading = shading;
        object.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};
        object.AddFace({0, 1, 2});
        object.AddFace({0, 1});
        object.AddFace({0, 1, 2, 3});
        object.AddFace({0, 1, 2, 3, 4});
        standin::StartRecordingCalls();
        GatheredMesh mesh;
        GatherMesh(&object, &mesh);
        standin::StopRecordingCalls();
        EXPECT_EQ(standin::RecordedCalls(), ExpectedCalls(shading == 1, {3, 2, 4, 5}));
    }
}

}  // namespace
