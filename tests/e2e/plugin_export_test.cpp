// Scenes exported by the real plug-in from stand-in host documents, read back
// from the final file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/host_session.h"
#include "tests/e2e/plugin_scenes.h"
#include "tests/support/glb_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vec3.h"

namespace {

using testing_support::FileExists;
using testing_support::GlbFile;
using testing_support::ReadFile;
using testing_support::TempDir;

using testing_support::At;
using testing_support::Cross;
using testing_support::Dot;
using testing_support::Sub;
using testing_support::Vec;

class PluginExportTest : public testing::Test {
protected:
    void Export(standin::Document *doc) {
        testing::internal::CaptureStderr();
        ASSERT_EQ(testing_support::ExportWithPlugin(doc, dir_.path(), dir_.File("scene.ovx")), 1);
        errors_ = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(FileExists(dir_.File("scene.sdf"))) << "a converted scene's SDF is removed";
        ASSERT_TRUE(glb_.Parse(ReadFile(dir_.File("scene.ovx"))));
    }
    TempDir dir_;
    std::string errors_;
    GlbFile glb_;
};

TEST_F(PluginExportTest, ModelsMaterialsAndTheMissingTextureComeThrough) {
    standin::Document doc;
    testing_support::BuildMixedDocument(&doc, dir_.path());
    Export(&doc);
    const auto &json = glb_.json;
    ASSERT_EQ(json["nodes"].size(), 6u);
    EXPECT_EQ(json["nodes"][0]["children"], nlohmann::json::array({3, 4, 5}));
    EXPECT_EQ(json["nodes"][3]["name"], "box");
    EXPECT_EQ(json["nodes"][4]["name"], "mixed");
    EXPECT_EQ(json["nodes"][5]["name"], "no faces");
    EXPECT_FALSE(json["nodes"][5].contains("mesh"));
    ASSERT_EQ(json["meshes"].size(), 2u);
    // mixed: the 5-point face is three triangles; the face of material -1 takes material 0.
    std::size_t triangles = 0;
    std::vector<std::string> materials;
    for (const auto &primitive : json["meshes"][1]["primitives"]) {
        triangles += json["accessors"][primitive["indices"].get<int>()]["count"].get<std::size_t>() / 3;
        materials.push_back(json["materials"][primitive["material"].get<int>()]["name"]);
    }
    EXPECT_EQ(triangles, 6u);
    EXPECT_EQ(materials, (std::vector<std::string>{"marked", "plain \"quoted\"", "lost"}));
    // The texture the host never found stays out. The converter keeps quiet
    // about it: the plug-in wrote no file for it, and its caller says why.
    ASSERT_EQ(json["images"].size(), 1u);
    EXPECT_EQ(json["images"][0]["name"], "marker.tga");
    EXPECT_EQ(errors_, "");
}

TEST_F(PluginExportTest, TextureArrivesUprightUnmirroredInItsOwnColours) {
    standin::Document doc;
    testing_support::BuildMixedDocument(&doc, dir_.path());
    Export(&doc);
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(testing_support::DecodePng(glb_.ImageBytes(0), &width, &height, &rgb));
    ASSERT_EQ(width, 256u);
    ASSERT_EQ(height, 256u);
    const auto Pixel = [&](int x, int y) {
        const std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The resampling softens edges, so colours are compared within a few steps.
    const auto Near = [&](int x, int y, std::vector<int> expected) {
        const std::vector<int> got = Pixel(x, y);
        for (int i = 0; i < 3; ++i) {
            if (std::abs(got[i] - expected[i]) > 8)
                return testing::AssertionFailure() << got[0] << " " << got[1] << " " << got[2];
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(Near(20, 150, {255, 0, 0}));   // left: red
    EXPECT_TRUE(Near(235, 150, {0, 0, 255}));  // right: blue
    EXPECT_TRUE(Near(20, 5, {255, 255, 0}));   // top row: yellow
    EXPECT_TRUE(Near(235, 250, {0, 0, 255}));  // bottom right: blue
}

// The box is flat, so it carries no normals: its triangles' own facing is all
// a viewer has, and it must point outwards.
TEST_F(PluginExportTest, BoxFacesOutwardsWithTheModellersUpAndRight) {
    standin::Document doc;
    testing_support::WriteFile(dir_.path() / "marker.bmp", testing_support::MarkerBmp(6, 5));
    doc.AddMaterial("marked").texture = "marker.bmp";
    testing_support::AddBox(&doc, "box", 0);
    Export(&doc);
    const auto &primitive = glb_.json["meshes"][0]["primitives"][0];
    EXPECT_FALSE(primitive["attributes"].contains("NORMAL"));
    const std::vector<double> positions = glb_.AccessorValues(primitive["attributes"]["POSITION"]);
    const std::vector<double> texcoords = glb_.AccessorValues(primitive["attributes"]["TEXCOORD_0"]);
    const std::vector<double> indices = glb_.AccessorValues(primitive["indices"]);
    ASSERT_EQ(indices.size(), 36u);
    int upright_corners = 0;
    for (std::size_t t = 0; t < 12; ++t) {
        const std::size_t corners[3] = {static_cast<std::size_t>(indices[3 * t]),
                                        static_cast<std::size_t>(indices[3 * t + 1]),
                                        static_cast<std::size_t>(indices[3 * t + 2])};
        const Vec a = At(positions, corners[0]), b = At(positions, corners[1]), c = At(positions, corners[2]);
        const Vec front = Cross(Sub(b, a), Sub(c, a));
        EXPECT_GT(Dot(front, a), 0) << "triangle " << t << " faces inwards";
        // On the face towards +z, the host's (u, v) = (0, 0) corner is the top
        // left seen from outside: x = -1, y = +1. glTF's v runs down the image too.
        if (front.z <= 0.9 * std::sqrt(Dot(front, front))) continue;
        for (std::size_t v : corners) {
            if (texcoords[2 * v] == 0 && texcoords[2 * v + 1] == 0) {
                ++upright_corners;
                EXPECT_EQ(At(positions, v).x, -1.0);
                EXPECT_EQ(At(positions, v).y, 1.0);
            }
        }
    }
    EXPECT_EQ(upright_corners, 2);  // the corner is in both of the face's triangles
}

// A document of one concave polygon: the final file holds all of it, in
// triangles that face where the polygon faces and add up to its area.
TEST_F(PluginExportTest, OneConcavePolygonArrivesWhole) {
    standin::Document doc;
    standin::Object &comb = doc.AddObject("comb");
    // Clockwise seen from +z: three teeth pointing up, 13 points, area 11.
    comb.vertices = {{0, 0, 0}, {0, 3, 0}, {1, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 3, 0},   {3, 3, 0},
                     {3, 1, 0}, {4, 1, 0}, {4, 3, 0}, {5, 3, 0}, {5, 0, 0}, {2.5f, 0, 0}};
    comb.AddFace({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Export(&doc);
    const auto &primitive = glb_.json["meshes"][0]["primitives"][0];
    // Flat: viewers work the normal out from each triangle's own facing.
    EXPECT_FALSE(primitive["attributes"].contains("NORMAL"));
    const std::vector<double> positions = glb_.AccessorValues(primitive["attributes"]["POSITION"]);
    const std::vector<double> indices = glb_.AccessorValues(primitive["indices"]);
    ASSERT_EQ(indices.size(), 3u * 11u);
    double area = 0;
    for (std::size_t t = 0; t < 11; ++t) {
        const auto a = static_cast<std::size_t>(indices[3 * t]),
                   b = static_cast<std::size_t>(indices[3 * t + 1]),
                   c = static_cast<std::size_t>(indices[3 * t + 2]);
        const Vec front =
            Cross(Sub(At(positions, b), At(positions, a)), Sub(At(positions, c), At(positions, a)));
        EXPECT_GT(front.z, 0) << "triangle " << t << " faces away from where the polygon faces";
        area += std::sqrt(Dot(front, front)) / 2;
    }
    EXPECT_NEAR(area, 11.0, 1e-5);
}

// With axes that turn or mirror the scene, the final file's box still faces
// outwards.
TEST_F(PluginExportTest, TurnedAndMirroredBoxesFaceOutwards) {
    const int choices[][3] = {{1, 4, -2}, {-1, 2, 4}, {2, 1, 4}, {-1, -2, -4}};
    for (const auto &axis : choices) {
        SCOPED_TRACE(testing::Message() << axis[0] << " " << axis[1] << " " << axis[2]);
        standin::Options().axis[0] = axis[0];
        standin::Options().axis[1] = axis[1];
        standin::Options().axis[2] = axis[2];
        standin::Document doc;
        testing_support::AddBox(&doc, "box", -1);
        Export(&doc);
        standin::Options() = standin::ExportOptions{};
        const auto &primitive = glb_.json["meshes"][0]["primitives"][0];
        // Flat: the triangles' own facing is all a viewer has.
        EXPECT_FALSE(primitive["attributes"].contains("NORMAL"));
        const std::vector<double> positions = glb_.AccessorValues(primitive["attributes"]["POSITION"]);
        const std::vector<double> indices = glb_.AccessorValues(primitive["indices"]);
        ASSERT_EQ(indices.size(), 36u);
        for (std::size_t t = 0; t < 12; ++t) {
            const auto a = static_cast<std::size_t>(indices[3 * t]),
                       b = static_cast<std::size_t>(indices[3 * t + 1]),
                       c = static_cast<std::size_t>(indices[3 * t + 2]);
            const Vec front =
                Cross(Sub(At(positions, b), At(positions, a)), Sub(At(positions, c), At(positions, a)));
            EXPECT_GT(Dot(front, At(positions, a)), 0) << "triangle " << t << " faces inwards";
        }
    }
}

}  // namespace
