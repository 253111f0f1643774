// ovx-export on one public scene of each format family read through assimp:
// the final file holds as many triangles, as much surface and as many
// materials as assimp itself finds in the source, and passes the glTF validator.
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/outside_tools.h"
#include "tests/support/glb_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

// The folder the skip message below attributes to Debian's assimp-testmodels package.
const fs::path kModels = "/usr/share/assimp/models";

// The figures compared between source and final file: triangle count, summed triangle area and
// number of distinct materials.
struct SceneFigures {
    std::size_t triangles = 0;
    double area = 0;
    std::size_t materials = 0;
};

double TriangleArea(const aiVector3D &a, const aiVector3D &b, const aiVector3D &c) {
    // Half the length of the cross product (assimp's ^). For (0,0,0), (1,0,0), (0,1,0) the cross
    // product is (0,0,1), giving an area of 0.5.
    return 0.5 * static_cast<double>(((b - a) ^ (c - a)).Length());
}

// Joins the name, diffuse colour, opacity and first diffuse texture path into one string.
// std::to_string gives six decimals, so 0.5 becomes "0.500000", and colours differing only below
// that compare equal. Diffuse starts white and opacity starts at 1 before the lookups.
std::string MaterialKey(const aiMaterial &material) {
    aiString name, texture;
    aiColor4D diffuse(1, 1, 1, 1);
    float opacity = 1;
    material.Get(AI_MATKEY_NAME, name);
    material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    material.Get(AI_MATKEY_OPACITY, opacity);
    material.GetTexture(aiTextureType_DIFFUSE, 0, &texture);
    return std::string(name.C_Str()) + "|" + std::to_string(diffuse.r) + "," + std::to_string(diffuse.g) +
           "," + std::to_string(diffuse.b) + "|" + std::to_string(opacity) + "|" + texture.C_Str();
}

// What assimp makes of the source, triangulated and with node transforms applied.
SceneFigures SourceFigures(const fs::path &scene_file) {
    // The importer owns the scene it returns, so every figure is taken before this function
    // returns.
    Assimp::Importer importer;
    const aiScene *scene =
        importer.ReadFile(scene_file.string(), aiProcess_Triangulate | aiProcess_PreTransformVertices);
    SceneFigures figures;
    if (scene == nullptr) {
        ADD_FAILURE() << importer.GetErrorString();
        return figures;
    }
    // Materials that differ in nothing the final file shows are one material there.
    std::set<std::string> used;
    // Faces that are not triangles after triangulation, such as points or lines, add neither
    // triangles nor area.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh &mesh = *scene->mMeshes[m];
        bool any = false;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            any = true;
            ++figures.triangles;
            figures.area += TriangleArea(mesh.mVertices[face.mIndices[0]], mesh.mVertices[face.mIndices[1]],
                                         mesh.mVertices[face.mIndices[2]]);
        }
        // A mesh adds its material only if it had at least one triangle, so materials used only by
        // point or line meshes are not counted.
        if (any) used.insert(MaterialKey(*scene->mMaterials[mesh.mMaterialIndex]));
    }
    figures.materials = used.size();
    return figures;
}

// The same figures read back from the final file.
SceneFigures FinalFigures(const testing_support::GlbFile &glb) {
    SceneFigures figures;
    // A final file with no "materials" member counts as 0 materials.
    figures.materials = glb.json.value("materials", nlohmann::json::array()).size();
    for (const auto &mesh : glb.json["meshes"]) {
        for (const auto &primitive : mesh["primitives"]) {
            // POSITION holds x, y, z per vertex in one flat list, so vertex v starts at 3 * v.
            const std::vector<double> p = glb.AccessorValues(primitive["attributes"]["POSITION"]);
            const std::vector<double> indices = glb.AccessorValues(primitive["indices"]);
            // t + 2 < size skips a trailing index group shorter than three.
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
                aiVector3D corner[3];
                for (int k = 0; k < 3; ++k) {
                    const std::size_t v = static_cast<std::size_t>(indices[t + k]) * 3;
                    // Positions are narrowed to float so the area is summed at the same precision
                    // as assimp's vectors.
                    corner[k] = aiVector3D(static_cast<float>(p[v]), static_cast<float>(p[v + 1]),
                                           static_cast<float>(p[v + 2]));
                }
                ++figures.triangles;
                figures.area += TriangleArea(corner[0], corner[1], corner[2]);
            }
        }
    }
    return figures;
}

// Paths are shell-quoted, so spaces in them survive. The test treats a result of 0 as success.
int RunExport(const fs::path &scene, const fs::path &output, std::string *log) {
    const std::string command = testing_support::ShellQuote(std::string(OVX_BINARY_DIR) + "/ovx-export") +
                                " " + testing_support::ShellQuote(scene.string()) + " -o " +
                                testing_support::ShellQuote(output.string());
    return testing_support::RunCommand(command, log);
}

// Each parameter is a model path relative to kModels.
class SceneFormats : public testing::TestWithParam<const char *> {};

TEST_P(SceneFormats, ArriveWholeInTheFinalFile) {
    const fs::path scene = kModels / GetParam();
    // A model that is not installed skips its case rather than failing it.
    if (!fs::exists(scene)) GTEST_SKIP() << scene << " is missing (Debian's assimp-testmodels)";
    const TempDir dir;
    const fs::path output = dir.path() / (scene.stem().string() + ".ovx");
    std::string log;
    ASSERT_EQ(RunExport(scene, output, &log), 0) << log;

    testing_support::GlbFile glb;
    ASSERT_TRUE(glb.Parse(ReadFile(output)));
    const SceneFigures source = SourceFigures(scene);
    const SceneFigures final_file = FinalFigures(glb);
    EXPECT_EQ(final_file.triangles, source.triangles);
    // The tolerance scales with the source: a source area of 100 must be matched within 0.1.
    EXPECT_NEAR(final_file.area, source.area, 1e-3 * source.area);
    EXPECT_EQ(final_file.materials, source.materials);

    // The figure checks above have already run by the time a missing validator skips the rest.
    const std::string missing = testing_support::MissingNodeTools({"gltf-validator"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string report;
    EXPECT_EQ(
        testing_support::RunCommand(testing_support::NodeScriptCommand(
                                        "validate_glb.mjs", testing_support::ShellQuote(output.string())),
                                    &report),
        0)
        << report;
}

INSTANTIATE_TEST_SUITE_P(OneOfEachFamily, SceneFormats,
                         testing::Values("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                         "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                                         "FBX/box.fbx", "Collada/duck.dae", "PLY/cube.ply",
                                         "STL/Spider_ascii.stl", "3DS/fels.3ds", "OFF/Wuson.off"),
                         [](const testing::TestParamInfo<const char *> &param) {
                             // Test names keep only letters and digits. The stem of the path is
                             // used with every other character turned into '_', so
                             // "Spider_ascii.stl" gives "Spider_ascii". The cast to unsigned char
                             // keeps isalnum defined for bytes above 127.
                             std::string name = fs::path(param.param).stem().string();
                             for (char &c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// An extension no reader handles must fail and leave no output file. The log must name the input
// and list readable formats, checked here by "OBJ, " and "FBX".
TEST(SceneFormatsCommandLine, AnUnknownFormatNamesTheFormatsRead) {
    const TempDir dir;
    testing_support::WriteFile(dir.File("notes.xyz123"), "nothing a scene reader knows\n");
    std::string log;
    EXPECT_NE(RunExport(dir.path() / "notes.xyz123", dir.path() / "notes.ovx", &log), 0);
    EXPECT_NE(log.find("notes.xyz123"), std::string::npos) << log;
    EXPECT_NE(log.find("OBJ, "), std::string::npos) << log;
    EXPECT_NE(log.find("FBX"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir.path() / "notes.ovx"));
}

}  // namespace
