/*
 * Checks that SdfReader turns SDF text back into a scene head and a list of models. Each test
 * builds text with the SdfText helpers, and ReadAll writes it to a temporary file. ReadAll then
 * calls Open, then ReadHead, then ReadModel again and again until a step other than kModel comes
 * back. The tests compare fields with the values written, or a reformatted file with the writer's
 * own layout. The remaining tests check the exact error text for bad counts, files truncated
 * during the read, and paths that are not regular files.
 */
#include "converter/sdf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"

namespace {

using ovx_converter::SdfModel;
using ovx_converter::SdfReader;
using ovx_converter::SdfSceneHead;
using testing_support::CubeModel;
using testing_support::FixedText;
using testing_support::SdfText;
using testing_support::TempDir;
using testing_support::TextMaterial;
using testing_support::TextModel;
using testing_support::WriteFile;

TextModel TexturedTriangle() {
    TextModel model;
    model.name = "say \"hi\" now";  // the writer does not escape quotes
    model.materials = {{"plain", {0.5f, 0.25f, 1.0f}, 0.8f, 5, ""},
                       {"wood", {1, 1, 1}, 0, 5, "tex/wood.tga"}};
    model.positions = {{-1, 2, 3}, {0, 0, 0}, {0.3f, 1, 0}};
    // An order other than 0 1 2 shows that face indices are kept as written rather than sorted.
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

// EXPECT rather than ASSERT, so a failed step still returns whatever was read before it, along
// with the reader's line and message.
ReadScene ReadAll(const std::string &text) {
    const TempDir dir;
    WriteFile(dir.File("a.sdf"), text);
    SdfReader reader;
    ReadScene scene;
    EXPECT_TRUE(reader.Open(dir.File("a.sdf").c_str()));
    EXPECT_TRUE(reader.ReadHead(&scene.head)) << reader.error_line() << ": " << reader.error();
    for (;;) {
        SdfModel model;
        const SdfReader::Step step = reader.ReadModel(&model);
        EXPECT_NE(step, SdfReader::Step::kFailed) << reader.error_line() << ": " << reader.error();
        // Stops on kFailed as well as on the end of the file, so a failure cannot loop forever.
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
    // The translation sits in row 3, so this is the camera's z offset.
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
    // Arrays are flat floats: 8 positions of 3 give 24 values. Normals are stored per triangle
    // corner: 12 triangles times 3 corners is 36.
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
    // The texture line follows the model's opening line in the file, so it must be larger.
    EXPECT_GT(mesh.materials[1].texture_line, triangle.line);
    EXPECT_EQ(mesh.face_positions, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(mesh.face_materials, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(mesh.positions[0], -1.0f);
    // Index 6 is x of the third vertex (2 * 3 + 0), which was written as 0.3.
    EXPECT_EQ(mesh.positions[6], 0.3f);
    // Index 1 is the second coordinate of the first vertex, -0.75.
    EXPECT_EQ(mesh.texcoords[1], -0.75f);
}

TEST(SdfReaderTest, LineFeedsAloneReadLikeCarriageReturnLineFeed) {
    const std::vector<TextModel> models = {TexturedTriangle(), CubeModel("c", 2, {1, 2, 3})};
    // The second argument picks CRLF (true) or bare LF line ends.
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

// Two models, the first larger than two read blocks, so that lines straddle
// block ends.
std::vector<TextModel> LargeScene() {
    TextModel strip;
    strip.name = "strip";
    // Every triangle has three vertices of its own, so the positions, normals and texcoords arrays
    // all grow by three per triangle.
    for (int t = 0; t < 12000; ++t) {
        for (int k = 0; k < 3; ++k) {
            strip.positions.push_back({static_cast<float>(-t), static_cast<float>(k), 0.25f});
            strip.normals.push_back({0, 0, 1});
            strip.texcoords.push_back({0.5f, -0.001f * t});
        }
        strip.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
    }
    return {strip, TexturedTriangle()};
}

TEST(SdfReaderTest, LinesStraddlingBlockEndsReadWhole) {
    const std::vector<TextModel> models = LargeScene();
    const std::string text = SdfText(models);
    // Guarantees at least two block boundaries fall inside the text.
    ASSERT_GT(text.size(), 2 * ovx_converter::SdfBlockReader::kBlockSize);
    const ReadScene scene = ReadAll(text);
    ASSERT_EQ(scene.models.size(), 2u);
    const auto &mesh = scene.models[0].meshes[0];
    ASSERT_EQ(mesh.triangle_count(), 12000u);
    for (std::size_t t = 0; t < 12000; ++t) {
        ASSERT_EQ(mesh.face_positions[3 * t + 1], 3 * t + 2) << t;
        // Nine floats per triangle, so 9t is x of the triangle's first vertex, written as -t.
        ASSERT_EQ(mesh.positions[9 * t], -static_cast<float>(t)) << t;
        // The expected value goes through the printed six-decimal text. For t = 1 that is
        // -0.001000, so the check does not depend on rounding -0.001f directly.
        ASSERT_EQ(mesh.texcoords[6 * t + 1], std::stof(FixedText(-0.001f * static_cast<float>(t)))) << t;
    }
    // Lines are counted across block ends.
    const std::size_t texture_at = text.find("\"tex/wood.tga\"");
    // Lines count from 1, so the texture's line is one more than the number of newlines before its
    // quote.
    const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + texture_at, '\n'));
    EXPECT_EQ(scene.models[1].meshes[0].materials[1].texture, "tex/wood.tga");
    EXPECT_EQ(scene.models[1].meshes[0].materials[1].texture_line, line);
}

// Every model lists the same materials: a MaterialArray that repeats the one
// before is taken whole, with the lines of its own place in the file.
TEST(SdfReaderTest, RepeatedMaterialsNameTheirOwnLines) {
    // Four equal models with one differing in the middle, so an array equal to the one before it
    // appears both before and after a changed one.
    std::vector<TextModel> models(4, TexturedTriangle());
    models[2].materials[0].color = {0, 1, 0};  // one that differs, between equal ones
    const std::string text = SdfText(models);
    const ReadScene scene = ReadAll(text);
    ASSERT_EQ(scene.models.size(), 4u);
    std::size_t at = 0;
    for (std::size_t m = 0; m < 4; ++m) {
        // Each search starts one byte past the previous hit, so it finds the texture of the next
        // model in turn.
        at = text.find("\"tex/wood.tga\"", at + 1);
        const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
        const auto &materials = scene.models[m].meshes[0].materials;
        ASSERT_EQ(materials.size(), 2u) << m;
        EXPECT_EQ(materials[1].texture, "tex/wood.tga") << m;
        EXPECT_EQ(materials[1].texture_line, line) << m;
        // Model 2 was given color {0, 1, 0}, so its diffuse green reads 1. The others keep 0.25.
        EXPECT_EQ(materials[0].diffuse[1], m == 2 ? 1.0f : 0.25f) << m;
    }
}

// A repeated MaterialArray is held to the rest of the file where it stands: a
// count the text after the first copy could hold, but not that after the
// last, is refused there, as reading it afresh refuses it.
TEST(SdfReaderTest, RepeatedMaterialsAreCheckedAgainstTheRestOfTheFile) {
    // 24 bytes a unit, fewer than any the writer makes (a name ends at the last
    // quote on its line): 1,000 of them and the rest of the model are less
    // than the 30,000 bytes the count asks for, but the second model is more.
    std::string compact_units = "TextureUnits[1000]{";
    for (int i = 0; i < 1000; ++i) compact_units += "Texmap{\"\"\n0 Texture{\"\"\n}}\n";
    compact_units += "}";
    TextModel model = TexturedTriangle();
    model.materials = {{"plain", {0.5f, 0.25f, 1.0f}, 0.8f, 5, ""}};
    model.materials_of_triangles = {0};
    // Two identical models, so the second MaterialArray repeats the first apart from where it
    // stands in the file.
    std::string text = SdfText({model, model});
    const std::string units =
        "\t\t\t\t\tTextureUnits[0] \r\n\t\t\t\t\t{ \r\n\t\t\t\t\t}/* End of TexUnits */ \r\n";
    // The search resumes at the replacement point. The compact units never contain the pattern, so
    // each copy is replaced once and the loop ends.
    for (std::size_t at = text.find(units); at != std::string::npos; at = text.find(units, at))
        text.replace(at, units.size(), compact_units);

    const TempDir dir;
    WriteFile(dir.File("a.sdf"), text);
    SdfReader reader;
    SdfSceneHead head;
    SdfModel model_read;
    ASSERT_TRUE(reader.Open(dir.File("a.sdf").c_str()));
    ASSERT_TRUE(reader.ReadHead(&head));
    // The first model still has the whole second model after it, so its count of 1000 fits.
    ASSERT_EQ(reader.ReadModel(&model_read), SdfReader::Step::kModel) << reader.error();
    // The second copy is equal to the first, but less file follows it, so the same count is
    // refused there.
    EXPECT_EQ(reader.ReadModel(&model_read), SdfReader::Step::kFailed);
    EXPECT_NE(
        reader.error().find("TextureUnits announces 1000 entries, more than the rest of the file can hold"),
        std::string::npos)
        << reader.error();
}

// Text laid out otherwise than the writer does reads the same: each change
// takes the entries off the fast path onto the token reader.
struct LayoutCase {
    const char *name;
    std::string (*change)(std::string);
};

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ReadsAsTheWritersLayout) {
    const std::vector<TextModel> models = {TexturedTriangle(), CubeModel("c", 2, {1, 2, 3})};
    const std::string text = SdfText(models, false);
    // The unchanged LF text is the reference; each changed layout must yield the same arrays.
    const ReadScene expected = ReadAll(text);
    const ReadScene changed = ReadAll(GetParam().change(text));
    ASSERT_EQ(changed.models.size(), expected.models.size());
    for (std::size_t i = 0; i < expected.models.size(); ++i) {
        const auto &a = changed.models[i].meshes[0], &b = expected.models[i].meshes[0];
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(a.normals, b.normals);
        EXPECT_EQ(a.texcoords, b.texcoords);
        EXPECT_EQ(a.face_positions, b.face_positions);
        EXPECT_EQ(a.face_normals, b.face_normals);
        EXPECT_EQ(a.face_materials, b.face_materials);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    testing::Values(
        LayoutCase{"comments_on_their_own_lines",
                   [](std::string sdf) { return Replace(sdf, " /* Face", " \n/* Face"); }},
        LayoutCase{"one_line_entries",
                   [](std::string sdf) {
                       // First joins a Point3 opening and its first value onto one line, then
                       // pulls the closing brace up to the end of that line.
                       return Replace(Replace(sdf, "Point3 \n\t\t\t\t{ \n\t\t\t\t\t", "Point3 { "),
                                      " \n\t\t\t\t} \n", " }\n");
                   }},
        LayoutCase{"brace_touching",
                   [](std::string sdf) { return Replace(sdf, "Point2 \n\t\t\t\t{", "Point2{"); }},
        LayoutCase{"short_numbers", [](std::string sdf) { return Replace(sdf, "0.000000 ", "0 "); }},
        LayoutCase{"exponents", [](std::string sdf) { return Replace(sdf, "1.000000 ", "1e0 "); }},
        LayoutCase{"long_indices",
                   [](std::string sdf) { return Replace(sdf, "\t\t\t\t0 ", "\t\t\t\t0000000000000 "); }}),
    [](const testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// Another program cuts the file short while it is read: the reader stops with
// a clear error instead of faulting.
TEST(SdfReaderTest, FileCutShortWhileReadFailsClearly) {
    // Larger than two blocks, so the model cannot be read from the first block alone.
    const std::string text = SdfText(LargeScene());
    const TempDir dir;
    const std::string path = dir.File("a.sdf");
    WriteFile(path, text);
    SdfReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    SdfSceneHead head;
    ASSERT_TRUE(reader.ReadHead(&head));
    // Cut after the head is read but before the strip model is finished, leaving a block and 1000
    // bytes. The next ReadModel runs into the new end mid-model.
    std::filesystem::resize_file(path, ovx_converter::SdfBlockReader::kBlockSize + 1000);
    SdfModel model;
    EXPECT_EQ(reader.ReadModel(&model), SdfReader::Step::kFailed);
    EXPECT_NE(reader.error().find("the file was cut short while it was read"), std::string::npos)
        << reader.error();
    // The error is reported at a line past the first, since lines are counted up to the cut.
    EXPECT_GT(reader.error_line(), 1);
}

}  // namespace

namespace {

// A folder and a character device each get their own exact message. /dev/zero assumes a Unix-like
// system.
TEST(SdfReaderTest, OpensOnlyRegularFilesAndSaysWhatElseItWasGiven) {
    const TempDir dir;
    const struct {
        std::string path, error;
    } cases[] = {{dir.path().string(), "is a folder, not a regular file"},
                 {"/dev/zero", "is a device, not a regular file"}};
    for (const auto &c : cases) {
        SdfReader reader;
        EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
        EXPECT_EQ(reader.error(), c.error) << c.path;
    }
}

}  // namespace
