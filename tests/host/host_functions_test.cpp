// The stand-in host's functions as a plug-in sees them, through the bound table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixture for the host-function tests. Each test binds the host's function table from the host
// module before any Host() call. The export options are reset to their defaults at both ends of
// the test, because Options() is state that every test shares.
class HostFunctions : public testing::Test {
protected:
    void SetUp() override {
        // BindHostFunctions reports success as 1. The ASSERT ends the test right here, before any
        // Host() entry is called, if binding fails.
        ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1);
        standin::Options() = standin::ExportOptions{};
    }
    void TearDown() override { standin::Options() = standin::ExportOptions{}; }
};

TEST_F(HostFunctions, ExportAxisAppliesTheDialogsMappingAndScale) {
    // Axis codes 1, 2 and 4 select x, y and z, and a negative code flips the sign. Traced with
    // scale 2, point (1, 2, 3) becomes (-2, 6, 4) and point (-4, 5, 6) becomes (8, 12, 10).
    standin::Options().axis[0] = -1;  // x' = -x
    standin::Options().axis[1] = 4;   // y' = z
    standin::Options().axis[2] = 2;   // z' = y
    standin::Options().scale = 2.0f;
    FileDialogInfo record{};
    record.size = sizeof record;
    // The record must go through MQ_ShowFileDialog first, so that it carries the options' mapping
    // and scale into MQ_ExportAxis.
    Host().MQ_ShowFileDialog("title", &record);
    float points[6] = {1, 2, 3, -4, 5, 6};
    // The count is 2 because the six floats hold two xyz points.
    Host().MQ_ExportAxis(&record, points, 2);
    const float expected[6] = {-2, 6, 4, 8, 12, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(points[i], expected[i]) << i;
}

TEST_F(HostFunctions, ARecordTheDialogNeverSawConvertsUnchanged) {
    FileDialogInfo record{};
    // The codes 1, 2 and 4 are an identity mapping. Because the record never passed through the
    // dialog, no scale from the options may be applied to it.
    record.axis_1 = 1;
    record.axis_2 = 2;
    record.axis_3 = 4;
    float point[3] = {1.5f, -2.5f, 3.5f};
    Host().MQ_ExportAxis(&record, point, 1);
    EXPECT_EQ(point[0], 1.5f);
    EXPECT_EQ(point[1], -2.5f);
    EXPECT_EQ(point[2], 3.5f);
}

TEST_F(HostFunctions, CloneIsIndependentAndDeleteDestroysOnlyCopies) {
    standin::Document doc;
    standin::Object &object = doc.AddObject("cube");
    object.vertices = {{1, 2, 3}};
    // The face uses point index 0 three times and material 2, with three uv pairs. The test reads
    // material 2 and the v of 0.5 back from the clone, which shows the face was copied along with
    // the vertex.
    object.AddFace({0, 0, 0}, 2, {0.25f, 0.5f, 0, 0, 1, 1});

    MQObject copy = Host().MQObj_Clone(&object);
    ASSERT_NE(copy, nullptr);
    // A clone is detached from the document and counted by LiveDetachedObjects until MQObj_Delete
    // destroys it.
    EXPECT_EQ(standin::LiveDetachedObjects(), 1u);
    const float moved[3] = {9, 9, 9};
    Host().MQObj_SetVertex(copy, 0, moved);
    EXPECT_EQ(object.vertices[0].x, 1.0f);

    int points[3] = {};
    float uv[6] = {};
    Host().MQObj_GetFacePointArray(copy, 0, points);
    Host().MQObj_GetFaceCoordinateArray(copy, 0, uv);
    EXPECT_EQ(Host().MQObj_GetFaceMaterial(copy, 0), 2);
    EXPECT_EQ(uv[1], 0.5f);

    Host().MQObj_Delete(copy);
    // Deleting an object the document owns must leave it in place; the checks below confirm the
    // count is 0 and the name is still "cube".
    Host().MQObj_Delete(&object);  // not a copy: the document keeps it
    EXPECT_EQ(standin::LiveDetachedObjects(), 0u);
    EXPECT_EQ(doc.objects[0]->name, "cube");
}

TEST_F(HostFunctions, TextIsCutToTheBufferAndEmptySlotsAreNull) {
    standin::Document doc;
    doc.AddMaterial(std::string(300, 'm'));
    // The default-constructed slot still counts toward MQDoc_GetMaterialCount (2), but looking it
    // up yields null, just as index 2 (past the end) and -1 do.
    doc.materials.emplace_back();
    char name[kHostTextSize];
    Host().MQMat_GetName(Host().MQDoc_GetMaterial(&doc, 0), name, kHostTextSize);
    // The 300-character name comes back cut to 255 characters, so the buffer always keeps room for
    // its terminator.
    EXPECT_EQ(std::strlen(name), 255u);
    EXPECT_EQ(Host().MQDoc_GetMaterialCount(&doc), 2);
    EXPECT_EQ(Host().MQDoc_GetMaterial(&doc, 1), nullptr);
    EXPECT_EQ(Host().MQDoc_GetMaterial(&doc, 2), nullptr);
    EXPECT_EQ(Host().MQDoc_GetObject(&doc, -1), nullptr);
}

TEST_F(HostFunctions, MappingFilesAreFoundAsNamedOrBesideTheDocument) {
    const testing_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "maps");
    testing_support::WriteFile(dir.path() / "maps" / "wood.bmp", "x");
    standin::Document doc;
    doc.path = (dir.path() / "maps" / "scene.obj").string();
    char found[kHostTextSize];
    ASSERT_NE(Host().MQDoc_FindMappingFile(&doc, found, "wood.bmp", 1), 0);
    EXPECT_TRUE(std::filesystem::equivalent(found, dir.path() / "maps" / "wood.bmp"));
    // The lookup succeeds even though this absolute Windows path does not exist here: only its
    // file name is matched beside the document.
    ASSERT_NE(Host().MQDoc_FindMappingFile(&doc, found, "C:\\textures\\wood.bmp", 1), 0);
    EXPECT_EQ(Host().MQDoc_FindMappingFile(&doc, found, "stone.bmp", 1), 0);
    // An empty name is refused rather than matching the document's folder.
    EXPECT_EQ(Host().MQDoc_FindMappingFile(&doc, found, "", 1), 0);
}

}  // namespace
