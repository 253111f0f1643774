// Final files checked by the Khronos glTF validator: no errors, no warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/save_ovx_file.h"
#include "host/document.h"
#include "tests/e2e/outside_tools.h"
#include "tests/e2e/plugin_scenes.h"
#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::CubeModel;
using testing_support::SdfText;
using testing_support::TempDir;
using testing_support::TextModel;
using testing_support::WriteFile;

// Each case skips in SetUp when the Node validator tool is absent, before any file is written.
class ValidatorTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing_support::MissingNodeTools({"gltf-validator"});
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    // Passes every file to one validator run, each path shell-quoted and followed by a space. A
    // nonzero exit fails the test and shows the report.
    static void ExpectValid(const std::vector<std::string> &files) {
        std::string arguments;
        for (const std::string &file : files) arguments += testing_support::ShellQuote(file) + " ";
        std::string output;
        const int code = testing_support::RunCommand(
            testing_support::NodeScriptCommand("validate_glb.mjs", arguments), &output);
        EXPECT_EQ(code, 0) << output;
    }
};

// Builds a model that shares no vertices: each triangle owns three fresh corners, so the vertex
// count is 3 * triangles. The corners are listed as 0, 2, 1. Every normal is (0.6, 0, 0.8), which
// has length 1, and v runs negative.
TextModel Strip(int triangles) {
    TextModel model;
    model.name = "strip";
    for (int t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            model.positions.push_back({static_cast<float>(-t), static_cast<float>(k), 0.5f * (t % 3)});
            model.normals.push_back({0.6f, 0, 0.8f});
            model.texcoords.push_back({0.001f * t, -0.5f * k});
        }
        model.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
    }
    return model;
}

TEST_F(ValidatorTest, ScenesWrittenByHandConvertToValidFiles) {
    const TempDir dir;
    // A plug-in texture: 3 x 2, 24 bits, red, green, blue per pixel.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    tga += std::string("\xff\xff\xff\x00\x00\x00\x80\x80\x80\xff\x00\x00\x00\xff\x00\x00\x00\xff", 18);
    WriteFile(dir.File("paint.tga"), tga);

    // Triangles from index 6 onwards take material 1, "lost", whose texture file is never written.
    TextModel textured = CubeModel("textured", 2, {3, 0, 0});
    textured.materials = {{"paint", {1, 1, 1}, 0, 5, dir.File("paint.tga")},
                          {"lost", {0.2f, 0.4f, 0.6f}, 0.5f, 20, dir.File("missing.tga")}};
    for (std::size_t t = 6; t < textured.materials_of_triangles.size(); ++t)
        textured.materials_of_triangles[t] = 1;
    TextModel degenerate = CubeModel("caf\xe9 \"quoted\"", 1, {0, 0, 0});
    // Giving corner 1 the same position as corner 0 leaves at least one zero-area triangle.
    degenerate.positions[1] = degenerate.positions[0];
    // A zero-length normal.
    degenerate.normals[0] = {0, 0, 0};

    const std::vector<std::pair<std::string, std::string>> scenes = {
        {"empty", SdfText({})},
        {"cube", SdfText({CubeModel("cube", 1, {0, 0, 0})})},
        {"materials", SdfText({textured, degenerate}, false)},
        {"wide_indices", SdfText({Strip(21846)})},
    };
    std::vector<std::string> files;
    for (const auto &[name, text] : scenes) {
        WriteFile(dir.File(name + ".sdf"), text);
        files.push_back(dir.File(name + ".ovx"));
        // Converter messages are captured and thrown away, so they never reach the test output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveOVXFile(dir.File(name + ".sdf").c_str(), files.back().c_str()), 1) << name;
        testing::internal::GetCapturedStderr();
    }
    // A fixture from the converter's own test data, converted without any stderr capture.
    const std::string fixture = std::string(OVX_CONVERTER_DATA_DIR) + "/valid_quad.sdf";
    files.push_back(dir.File("valid_quad.ovx"));
    EXPECT_EQ(SaveOVXFile(fixture.c_str(), files.back().c_str()), 1);
    ExpectValid(files);
}

TEST_F(ValidatorTest, PluginExportsConvertToValidFiles) {
    const TempDir dir;
    // Three documents: the full mixed scene, a document with nothing in it, and a box with
    // material -1 and no materials in the document.
    standin::Document mixed, empty, no_materials;
    testing_support::BuildMixedDocument(&mixed, dir.path());
    testing_support::AddBox(&no_materials, "plain box", -1);
    std::vector<std::string> files;
    for (auto [name, doc] :
         {std::pair{"mixed", &mixed}, {"empty", &empty}, {"no_materials", &no_materials}}) {
        files.push_back(dir.File(std::string(name) + ".ovx"));
        testing::internal::CaptureStderr();
        // All three export from dir, where BuildMixedDocument wrote the marker texture.
        EXPECT_EQ(testing_support::ExportWithPlugin(doc, dir.path(), files.back()), 1) << name;
        testing::internal::GetCapturedStderr();
    }
    ExpectValid(files);
}

}  // namespace
