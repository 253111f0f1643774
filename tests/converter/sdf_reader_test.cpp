#include "converter/sdf_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"

namespace {

using converter_testing::CubeModel;
using converter_testing::SdfText;
using converter_testing::TextMaterial;
using converter_testing::TextModel;
using ovx_converter::SdfModel;
using ovx_converter::SdfReader;
using ovx_converter::SdfSceneHead;
using testing_support::TempDir;
using testing_support::WriteFile;

TextModel TexturedTriangle() {
    TextModel model;
    model.name = "say \"hi\" now";  // the writer does not escape quotes
    model.materials = {{"plain", {0.5f, 0.25f, 1.0f}, 0.8f, 5, ""},
                       {"wood", {1, 1, 1}, 0, 5, "tex/wood.tga"}};
    model.positions = {{-1, 2, 3}, {0, 0, 0}, {0.3f, 1, 0}};
    model.triangles = {{0, 2, 1}};
    model.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    model.texcoords = {{0.25f, -0.75f}, {1, 0}, {0, -1}};
    model.materials_of_triangles = {1};
    return model;
}

struct ReadScene {
    SdfSceneHead head;
    std::vector<SdfModel> models;
};

ReadScene ReadAll(const std::string &text, bool map_file = true) {
    const TempDir dir;
    WriteFile(dir.File("a.sdf"), text);
    SdfReader reader;
    ReadScene scene;
    EXPECT_TRUE(reader.Open(dir.File("a.sdf").c_str(), map_file));
    EXPECT_TRUE(reader.ReadHead(&scene.head)) << reader.error_line() << ": " << reader.error();
    for (;;) {
        SdfModel model;
        const SdfReader::Step step = reader.ReadModel(&model);
        EXPECT_NE(step, SdfReader::Step::kFailed) << reader.error_line() << ": " << reader.error();
        if (step != SdfReader::Step::kModel) break;
        scene.models.push_back(std::move(model));
    }
    return scene;
}

TEST(SdfReaderTest, ReadsTheHeadAsWritten) {
    const ReadScene scene = ReadAll(SdfText({}));
    EXPECT_EQ(scene.head.version, 1);
    EXPECT_EQ(scene.head.export_time, "Thu Jan 11 10:42:35 2001");
    EXPECT_EQ(scene.head.camera.node.name, "Default");
    EXPECT_EQ(scene.head.camera.node.parent_name, "<NULL>");
    EXPECT_EQ(scene.head.camera.node.transform.rows[3][2], 3000.0f);
    EXPECT_EQ(scene.head.camera.node.transform.rows[1][1], 1.0f);
    EXPECT_EQ(scene.head.camera.type, "Perspective");
    EXPECT_EQ(scene.head.camera.height, 10.0f);
    EXPECT_EQ(scene.head.light.type, "DIRECTIONAL");
    EXPECT_EQ(scene.head.light.node.transform.rows[3][0], 5000.0f);
    EXPECT_EQ(scene.head.light.color[2], 1.0f);
    EXPECT_EQ(scene.head.group.name, "<NULL>");
    EXPECT_TRUE(scene.models.empty());
}

TEST(SdfReaderTest, ReadsModelsWithTheirMaterialsAndArrays) {
    const ReadScene scene = ReadAll(SdfText({CubeModel("cube", 1, {0, 0, 0}), TexturedTriangle()}));
    ASSERT_EQ(scene.models.size(), 2u);
    const SdfModel &cube = scene.models[0];
    EXPECT_EQ(cube.node.name, "cube");
    ASSERT_EQ(cube.mesh_count, 1u);
    EXPECT_EQ(cube.meshes[0].triangle_count(), 12u);
    EXPECT_EQ(cube.meshes[0].positions.size(), 8u * 3);
    EXPECT_EQ(cube.meshes[0].normals.size(), 36u * 3);
    ASSERT_EQ(cube.meshes[0].materials.size(), 1u);
    EXPECT_EQ(cube.meshes[0].materials[0].name, "Zizaredede");
    EXPECT_TRUE(cube.meshes[0].materials[0].texture.empty());

    const SdfModel &triangle = scene.models[1];
    EXPECT_EQ(triangle.node.name, "say \"hi\" now");
    const auto &mesh = triangle.meshes[0];
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].diffuse[1], 0.25f);
    EXPECT_EQ(mesh.materials[0].power, 0.8f);
    EXPECT_EQ(mesh.materials[0].shininess, 0.05f);
    EXPECT_EQ(mesh.materials[1].texture, "tex/wood.tga");
    EXPECT_GT(mesh.materials[1].texture_line, triangle.line);
    EXPECT_EQ(mesh.face_positions, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(mesh.face_materials, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(mesh.positions[0], -1.0f);
    EXPECT_EQ(mesh.positions[6], 0.3f);
    EXPECT_EQ(mesh.texcoords[1], -0.75f);
}

TEST(SdfReaderTest, LineFeedsAloneReadLikeCarriageReturnLineFeed) {
    const std::vector<TextModel> models = {TexturedTriangle(), CubeModel("c", 2, {1, 2, 3})};
    const ReadScene crlf = ReadAll(SdfText(models, true));
    const ReadScene lf = ReadAll(SdfText(models, false));
    ASSERT_EQ(crlf.models.size(), lf.models.size());
    for (std::size_t i = 0; i < crlf.models.size(); ++i) {
        EXPECT_EQ(crlf.models[i].node.name, lf.models[i].node.name);
        EXPECT_EQ(crlf.models[i].meshes[0].positions, lf.models[i].meshes[0].positions);
        EXPECT_EQ(crlf.models[i].meshes[0].texcoords, lf.models[i].meshes[0].texcoords);
        EXPECT_EQ(crlf.models[i].meshes[0].face_positions, lf.models[i].meshes[0].face_positions);
    }
}

// Read in blocks, lines straddle block ends; the result must not change.
TEST(SdfReaderTest, BlocksReadLikeTheMappedFile) {
    TextModel strip;
    strip.name = "strip";
    for (int t = 0; t < 12000; ++t) {
        for (int k = 0; k < 3; ++k) {
            strip.positions.push_back({static_cast<float>(-t), static_cast<float>(k), 0.25f});
            strip.normals.push_back({0, 0, 1});
            strip.texcoords.push_back({0.5f, -0.001f * t});
        }
        strip.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
    }
    const std::string text = SdfText({strip, TexturedTriangle()});
    ASSERT_GT(text.size(), 2 * ovx_converter::SdfBlockReader::kBlockSize);
    const ReadScene mapped = ReadAll(text, true);
    const ReadScene blocks = ReadAll(text, false);
    ASSERT_EQ(mapped.models.size(), 2u);
    ASSERT_EQ(blocks.models.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(blocks.models[i].node.name, mapped.models[i].node.name);
        EXPECT_EQ(blocks.models[i].meshes[0].positions, mapped.models[i].meshes[0].positions);
        EXPECT_EQ(blocks.models[i].meshes[0].texcoords, mapped.models[i].meshes[0].texcoords);
        EXPECT_EQ(blocks.models[i].meshes[0].face_positions, mapped.models[i].meshes[0].face_positions);
        EXPECT_EQ(blocks.models[i].meshes[0].materials[0].texture_line,
                  mapped.models[i].meshes[0].materials[0].texture_line);
    }
    EXPECT_EQ(blocks.models[0].meshes[0].triangle_count(), 12000u);
}

}  // namespace
