// The final file as a viewer sees it: SDF scenes converted through SaveOVXFile
// and read back from the glTF binary.
#include "converter/save_ovx_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/sdf_block_reader.h"
#include "tests/support/glb_file.h"
#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vec3.h"

namespace {

using testing_support::CubeModel;
using testing_support::DecodePng;
using testing_support::FileExists;
using testing_support::GlbFile;
using testing_support::ReadFile;
using testing_support::SdfText;
using testing_support::TempDir;
using testing_support::TextMaterial;
using testing_support::TextModel;
using testing_support::WriteFile;

// What one SaveOVXFile run leaves behind: its return value, everything it wrote to stderr, and the
// parsed output, which stays empty when the result is 0.
struct Conversion {
    int result = 0;
    std::string errors;
    GlbFile glb;
};

// Writes the scene to scene.sdf in dir and converts it to scene.ovx there, so warnings quote that
// SDF path. The output is parsed only on a non-zero result, which leaves glb empty after a
// failure.
Conversion Convert(const TempDir &dir, const std::string &sdf_text) {
    const std::string sdf = dir.File("scene.sdf"), out = dir.File("scene.ovx");
    WriteFile(sdf, sdf_text);
    Conversion conversion;
    testing::internal::CaptureStderr();
    conversion.result = SaveOVXFile(sdf.c_str(), out.c_str());
    conversion.errors = testing::internal::GetCapturedStderr();
    if (conversion.result != 0) conversion.glb.Parse(ReadFile(out));
    return conversion;
}

// A plug-in texture: 24-bit TGA, bottom row first, each pixel red, green, blue.
// The picture is 3 x 2: top row red, green, blue; bottom row white, black, grey.
std::string PluginTga() {
    std::string file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    const unsigned char bottom[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
    const unsigned char top[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Bottom row first, as the comment above says; the embedded-texture test requires the
    // converter to turn it top row first.
    file.append(reinterpret_cast<const char *>(bottom), 9);
    file.append(reinterpret_cast<const char *>(top), 9);
    return file;
}

// One triangle with a normal and a texture coordinate per corner; with no materials given it
// carries none, and its triangle uses material index 0.
TextModel Triangle(const std::string &name, std::vector<TextMaterial> materials = {}, int material = 0) {
    TextModel model;
    model.name = name;
    model.materials = std::move(materials);
    // The modeller's (1, 2, 3), (1, 0, 0), (0, 0, 0) as written, x negated.
    model.positions = {{-1, 2, 3}, {-1, 0, 0}, {0, 0, 0}};
    model.triangles = {{0, 1, 2}};
    model.normals = {{0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}};
    // The v coordinates are negative as written; the output, checked below, has the first corner's
    // v as 0.75.
    model.texcoords = {{0.25f, -0.75f}, {1, 0}, {0, -1}};
    model.materials_of_triangles = {material};
    return model;
}

using testing_support::At;
using testing_support::Cross;
using testing_support::Dot;
using testing_support::Sub;
using testing_support::Vec;

// A cube whose corner normals lean towards their corners, so that no face is
// flat; each face's normals still point away from it.
TextModel SmoothCube(const std::string &name) {
    // Adds 0.3 times the corner's position to each corner normal, so the corners of a face
    // triangle get different normals that the converter must keep. Normals are indexed by triangle
    // corner (3 * t + k), positions through the triangle's vertex indices.
    TextModel model = CubeModel(name, 1, {0, 0, 0});
    for (std::size_t t = 0; t < model.triangles.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            auto &n = model.normals[3 * t + k];
            const auto &p = model.positions[static_cast<std::size_t>(model.triangles[t][k])];
            for (int i = 0; i < 3; ++i) n[i] += 0.3f * p[i];
        }
    }
    return model;
}

// The face of the unit cube at the origin a point of it lies on: the axis of
// its largest coordinate, with that coordinate's sign.
Vec FaceOf(Vec p) {
    // Ties go to x first, then y, because of the >= comparisons.
    const double ax = std::abs(p.x), ay = std::abs(p.y), az = std::abs(p.z);
    if (ax >= ay && ax >= az) return {p.x > 0 ? 1.0 : -1.0, 0, 0};
    if (ay >= az) return {0, p.y > 0 ? 1.0 : -1.0, 0};
    return {0, 0, p.z > 0 ? 1.0 : -1.0};
}

// A single cube gives one mesh whose node, index 3, is the only child of group node 0; nodes 1 and
// 2 are the camera and light, so the scene lists three roots. 36 indices are 12 triangles, and
// componentType 5123 is glTF's unsigned 16-bit integer.
TEST(SaveOvxFileTest, CubeBecomesOneMeshUnderTheGroup) {
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({CubeModel("cube", 1, {0, 0, 0})}));
    ASSERT_EQ(c.result, 1) << c.errors;
    // A plain cube must produce no stderr output at all.
    EXPECT_EQ(c.errors, "");
    const auto &json = c.glb.json;
    ASSERT_EQ(json["meshes"].size(), 1u);
    const auto &primitive = json["meshes"][0]["primitives"][0];
    EXPECT_EQ(json["accessors"][primitive["indices"].get<int>()]["count"], 36);
    EXPECT_EQ(json["accessors"][primitive["indices"].get<int>()]["componentType"], 5123);
    EXPECT_EQ(json["nodes"][0]["name"], "<NULL>");
    EXPECT_EQ(json["nodes"][0]["children"], nlohmann::json::array({3}));
    EXPECT_EQ(json["nodes"][3]["name"], "cube");
    EXPECT_EQ(json["nodes"][3]["mesh"], 0);
    EXPECT_EQ(json["scenes"][0]["nodes"], nlohmann::json::array({0, 1, 2}));
}

// A primitive carries normals only where a triangle is not flat, texture
// coordinates only where its material shows a texture; corners equal in what
// it carries share one vertex.
struct AttributeCase {
    const char *name;
    bool smooth;
    const char *texture;  // "": none; "wood.tga" is written beside the scene
    bool has_normals, has_texcoords;
    // Expected POSITION count, after corners that match in everything the primitive carries are
    // merged.
    int vertices;
};

class AttributeTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeTest, PrimitiveCarriesWhatAViewerShows) {
    const AttributeCase &a = GetParam();
    const TempDir dir;
    WriteFile(dir.File("wood.tga"), PluginTga());
    TextModel model = a.smooth ? SmoothCube("cube") : CubeModel("cube", 1, {0, 0, 0});
    // An empty texture name keeps CubeModel's own materials; otherwise one white material names
    // the file in dir, which exists only for wood.tga.
    if (a.texture[0] != '\0') model.materials = {{"wood", {1, 1, 1}, 0, 5, dir.File(a.texture)}};
    const Conversion c = Convert(dir, SdfText({model}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitive = c.glb.json["meshes"][0]["primitives"][0];
    const auto &attributes = primitive["attributes"];
    EXPECT_EQ(attributes.contains("NORMAL"), a.has_normals);
    EXPECT_EQ(attributes.contains("TEXCOORD_0"), a.has_texcoords);
    const auto &positions = c.glb.json["accessors"][attributes["POSITION"].get<int>()];
    EXPECT_EQ(positions["count"], a.vertices);
    // Interleaved: the stride is exactly what the primitive carries.
    const auto &view = c.glb.json["bufferViews"][positions["bufferView"].get<int>()];
    // Position 12 bytes, normal 12, texture coordinate 8, all floats; smooth and textured, for
    // example, gives 32.
    EXPECT_EQ(view["byteStride"], 12 + (a.has_normals ? 12 : 0) + (a.has_texcoords ? 8 : 0));
    // No padding: the view's length is exactly stride times vertex count, 32 * 24 = 768 for
    // smooth_textured.
    EXPECT_EQ(view["byteLength"], view["byteStride"].get<int>() * a.vertices);
}

INSTANTIATE_TEST_SUITE_P(Cubes, AttributeTest,
                         testing::Values(
                             // Flat: the cube's eight corners.
                             AttributeCase{"flat", false, "", false, false, 8},
                             // Three faces meet at each corner; at four corners two of
                             // them give it the same texture coordinate: 24 - 4.
                             AttributeCase{"flat_textured", false, "wood.tga", false, true, 20},
                             // Each face's corners lean their own way.
                             AttributeCase{"smooth", true, "", true, false, 24},
                             AttributeCase{"smooth_textured", true, "wood.tga", true, true, 24},
                             // A texture that cannot be read shows nothing: no coordinates.
                             AttributeCase{"missing_texture", false, "no_such.tga", false, false, 8}),
                         [](const testing::TestParamInfo<AttributeCase> &param) {
                             return std::string(param.param.name);
                         });

// Every triangle's front, counter-clockwise, faces where its own normals point,
// whichever way that is: outwards, or inwards on the faces whose normals were
// turned round. Flat faces carry no normals; their fronts must face right too.
struct FacingCase {
    const char *name;
    bool smooth;
    std::vector<int> inward_faces;  // faces 0 to 5 of the cube whose normals point inside
};

class FacingTest : public testing::TestWithParam<FacingCase> {};

// Turns the normals of the chosen faces round, converts, then checks each output triangle. Its
// face is found from the centroid, its front is the cross product of its edges taken in index
// order, and that front must point outwards, or inwards on turned faces; where normals were kept,
// each corner's normal must lie on the front side too.
TEST_P(FacingTest, EachTriangleFacesWhereItsNormalsPoint) {
    const FacingCase &f = GetParam();
    TextModel model = f.smooth ? SmoothCube("cube") : CubeModel("cube", 1, {0, 0, 0});
    for (int face : f.inward_faces) {
        // CubeModel gives each face six corners, two triangles of three, so face f owns corners 6f
        // to 6f + 5; 1u keeps the bound unsigned like corner.
        for (std::size_t corner = 6 * static_cast<std::size_t>(face); corner < 6 * (face + 1u); ++corner) {
            for (float &value : model.normals[corner]) value = -value;
        }
    }
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({model}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitive = c.glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> positions = c.glb.AccessorValues(primitive["attributes"]["POSITION"]);
    const bool has_normals = primitive["attributes"].contains("NORMAL");
    // Turning all of a flat face's normals round leaves it flat, so only the smooth cubes carry
    // normals.
    EXPECT_EQ(has_normals, f.smooth);
    const std::vector<double> normals =
        has_normals ? c.glb.AccessorValues(primitive["attributes"]["NORMAL"]) : std::vector<double>();
    const std::vector<double> indices = c.glb.AccessorValues(primitive["indices"]);
    // 12 triangles of 3 indices; the loop below relies on that count.
    ASSERT_EQ(indices.size(), 36u);
    // The faces as CubeModel lays them out, in glTF's axes (the modeller's).
    const Vec kFaces[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // t counts output triangles, whose order need not match CubeModel's, so each one's face is
    // found again from its positions.
    for (std::size_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const std::size_t a = static_cast<std::size_t>(indices[3 * t]),
                          b = static_cast<std::size_t>(indices[3 * t + 1]),
                          d = static_cast<std::size_t>(indices[3 * t + 2]);
        const Vec pa = At(positions, a), pb = At(positions, b), pd = At(positions, d);
        const Vec centroid{(pa.x + pb.x + pd.x) / 3, (pa.y + pb.y + pd.y) / 3, (pa.z + pb.z + pd.z) / 3};
        const Vec outward = FaceOf(centroid);
        int face = 0;
        while (Dot(kFaces[face], outward) < 0.5) ++face;
        const bool inward =
            std::find(f.inward_faces.begin(), f.inward_faces.end(), face) != f.inward_faces.end();
        // The counter-clockwise front by the right-hand rule: (pb - pa) x (pd - pa).
        const Vec front = Cross(Sub(pb, pa), Sub(pd, pa));
        // On a turned face the front must point inside, so the sign is flipped before comparing
        // with zero.
        EXPECT_GT(Dot(front, outward) * (inward ? -1 : 1), 0);
        if (has_normals) {
            for (std::size_t corner : {a, b, d}) EXPECT_GT(Dot(front, At(normals, corner)), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cubes, FacingTest,
                         testing::Values(FacingCase{"flat_outwards", false, {}},
                                         FacingCase{"flat_some_inwards", false, {0, 3, 4}},
                                         FacingCase{"smooth_outwards", true, {}},
                                         FacingCase{"smooth_some_inwards", true, {1, 2, 5}},
                                         FacingCase{"flat_all_inwards", false, {0, 1, 2, 3, 4, 5}}),
                         [](const testing::TestParamInfo<FacingCase> &param) {
                             return std::string(param.param.name);
                         });

// Input positions have x negated relative to the modeller, so the converter negates x back: -1
// becomes 1 while y and z stay, the normal's 0.6 becomes -0.6, and the first corner's v turns from
// -0.75 to 0.75.
TEST(SaveOvxFileTest, PositionsNormalsAndTextureCoordinatesReturnToTheModellersAxes) {
    const TempDir dir;
    WriteFile(dir.File("wood.tga"), PluginTga());
    const Conversion c =
        Convert(dir, SdfText({Triangle("t", {{"wood", {1, 1, 1}, 0, 5, dir.File("wood.tga")}})}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitive = c.glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> positions = c.glb.AccessorValues(primitive["attributes"]["POSITION"]);
    const std::vector<double> normals = c.glb.AccessorValues(primitive["attributes"]["NORMAL"]);
    const std::vector<double> texcoords = c.glb.AccessorValues(primitive["attributes"]["TEXCOORD_0"]);
    const std::vector<double> indices = c.glb.AccessorValues(primitive["indices"]);
    ASSERT_EQ(indices.size(), 3u);
    // The test requires the first index to name the modeller's (1, 2, 3) corner.
    const auto first = static_cast<std::size_t>(indices[0]);
    EXPECT_EQ(At(positions, first).x, 1.0);
    EXPECT_EQ(At(positions, first).y, 2.0);
    EXPECT_EQ(At(positions, first).z, 3.0);
    EXPECT_FLOAT_EQ(At(normals, first).x, -0.6f);
    EXPECT_FLOAT_EQ(At(normals, first).z, 0.8f);
    EXPECT_EQ(texcoords[2 * first], 0.25);
    EXPECT_EQ(texcoords[2 * first + 1], 0.75);
    const auto &accessor = c.glb.json["accessors"][primitive["attributes"]["POSITION"].get<int>()];
    // min and max are per axis over the output corners (1, 2, 3), (1, 0, 0) and (0, 0, 0); these
    // are exact in float, so equality is tested.
    EXPECT_EQ(accessor["min"], nlohmann::json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(accessor["max"], nlohmann::json::array({1.0, 2.0, 3.0}));
}

// A zero normal at corner 0 must be replaced by the triangle's own unit front normal, computed
// here from the output positions; the other corners must keep normals on the front side.
TEST(SaveOvxFileTest, ZeroNormalTakesItsTrianglesFacing) {
    const TempDir dir;
    TextModel model = Triangle("leaning");
    model.normals[0] = {0, 0, 0};
    const Conversion c = Convert(dir, SdfText({model}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitive = c.glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> positions = c.glb.AccessorValues(primitive["attributes"]["POSITION"]);
    const std::vector<double> normals = c.glb.AccessorValues(primitive["attributes"]["NORMAL"]);
    const std::vector<double> indices = c.glb.AccessorValues(primitive["indices"]);
    // The indices stay 0, 1, 2, so normals[0] belongs to positions[0].
    ASSERT_EQ(indices, (std::vector<double>{0, 1, 2}));
    const Vec front = Cross(Sub(At(positions, 1), At(positions, 0)), Sub(At(positions, 2), At(positions, 0)));
    const double length = std::sqrt(Dot(front, front));
    // The corner at the modeller's (1, 2, 3) had no normal.
    ASSERT_EQ(At(positions, 0).y, 2.0);
    EXPECT_NEAR(At(normals, 0).x, front.x / length, 1e-6);
    EXPECT_NEAR(At(normals, 0).y, front.y / length, 1e-6);
    EXPECT_NEAR(At(normals, 0).z, front.z / length, 1e-6);
    // The others point the front's way.
    EXPECT_GT(Dot(front, At(normals, 1)), 0);
}

// 65535 vertices still fit 16-bit indices (the largest is 65534, below the
// restart value); one triangle more needs 32 bits. The scene is also larger
// than one read block, so lines straddle block ends.
class IndexWidthTest : public testing::TestWithParam<std::pair<int, int>> {};

// Each triangle has its own positions (x = -t, y = k), so none merge and the vertex count is 3 *
// triangles: 21845 gives 65535 vertices, highest index 65534 and 16-bit indices (5123); 21846
// gives 65538 and needs 32 bits (5125).
TEST_P(IndexWidthTest, IndicesAreAsWideAsTheVertexCountNeeds) {
    const auto [triangles, component_type] = GetParam();
    TextModel model;
    model.name = "strip";
    for (int t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            model.positions.push_back({static_cast<float>(-t), static_cast<float>(k), 0});
            model.normals.push_back({0, 0, 1});
            model.texcoords.push_back({0, 0});
        }
        model.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
    }
    const std::string text = SdfText({model});
    // Ensures the text spans more than one read block of SdfBlockReader.
    ASSERT_GT(text.size(), ovx_converter::SdfBlockReader::kBlockSize);
    const TempDir dir;
    const Conversion c = Convert(dir, text);
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitive = c.glb.json["meshes"][0]["primitives"][0];
    EXPECT_EQ(c.glb.json["accessors"][primitive["indices"].get<int>()]["componentType"], component_type);
    const std::vector<double> indices = c.glb.AccessorValues(primitive["indices"]);
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(3 * triangles));
    EXPECT_EQ(indices.back(), 3.0 * triangles - 1);  // vertices are numbered in order of first use
}

// The width is chosen per primitive: a small material beside a large one keeps 16 bits.
TEST(SaveOvxFileTest, EachPrimitiveHasItsOwnIndexWidth) {
    // The first 21846 triangles use material 0 and give that primitive 65538 vertices, too many
    // for 16 bits; the last triangle alone uses material 1 and gives a 3-vertex primitive. The
    // test expects the large material's primitive first.
    TextModel model;
    model.name = "strip";
    model.materials = {{"large", {1, 1, 1}, 0, 5, ""}, {"small", {1, 0, 0}, 0, 5, ""}};
    for (int t = 0; t < 21847; ++t) {
        for (int k = 0; k < 3; ++k) {
            model.positions.push_back(
                {static_cast<float>(-t), static_cast<float>(k), static_cast<float>(k % 2)});
            model.normals.push_back({0, 0, 1});
            model.texcoords.push_back({0, 0});
        }
        model.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
        model.materials_of_triangles.push_back(t == 21846 ? 1 : 0);
    }
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({model}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &primitives = c.glb.json["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), 2u);
    const auto &accessors = c.glb.json["accessors"];
    EXPECT_EQ(accessors[primitives[0]["indices"].get<int>()]["componentType"], 5125);
    EXPECT_EQ(accessors[primitives[1]["indices"].get<int>()]["componentType"], 5123);
    EXPECT_EQ(c.glb.AccessorValues(primitives[1]["indices"]).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Widths, IndexWidthTest,
                         testing::Values(std::pair{21845, 5123}, std::pair{21846, 5125}));

// The cube uses paint on its first six triangles and red on the rest, the triangle uses red, and
// unused appears nowhere; so two glTF materials are written, paint then red, and red is shared by
// both meshes as index 1.
TEST(SaveOvxFileTest, EachMaterialInUseBecomesOneGltfMaterial) {
    const std::vector<TextMaterial> materials = {{"paint", {0.5f, 0.25f, 1.0f}, 0.8f, 5, ""},
                                                 {"unused", {0, 1, 0}, 0, 5, ""},
                                                 {"red", {1, 0, 0}, 0, 5, ""}};
    TextModel two = CubeModel("two materials", 1, {0, 0, 0});
    two.materials = materials;
    for (std::size_t t = 0; t < two.materials_of_triangles.size(); ++t)
        two.materials_of_triangles[t] = t < 6 ? 0 : 2;
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({two, Triangle("one material", materials, 2)}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &json = c.glb.json;
    ASSERT_EQ(json["materials"].size(), 2u);
    EXPECT_EQ(json["materials"][0]["name"], "paint");
    EXPECT_EQ(json["materials"][1]["name"], "red");
    // Colours are written linear: the standard sRGB decoding ((c + 0.055) / 1.055)^2.4 takes 0.5
    // to 0.214041 and 0.25 to 0.050876, 1 stays 1, and the alpha is 1.
    const auto &factor = json["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"];
    EXPECT_NEAR(factor[0].get<double>(), 0.214041, 1e-6);  // 0.5 on screen, linear in the file
    EXPECT_NEAR(factor[1].get<double>(), 0.050876, 1e-6);
    EXPECT_EQ(factor[2], 1.0);
    EXPECT_EQ(factor[3], 1.0);
    // An opaque material gets no alphaMode, glTF's default being OPAQUE.
    EXPECT_FALSE(json["materials"][0].contains("alphaMode"));
    ASSERT_EQ(json["meshes"][0]["primitives"].size(), 2u);
    EXPECT_EQ(json["meshes"][0]["primitives"][0]["material"], 0);
    EXPECT_EQ(json["meshes"][0]["primitives"][1]["material"], 1);
    EXPECT_EQ(json["meshes"][1]["primitives"][0]["material"], 1);
}

// The modeller's power (the exponent, written times 0.01 as "Shinniness Pct")
// gives the roughness sqrt(2 / (power + 2)) within [0.05, 1]; the "Power" line,
// the specular level, does not take part. An opacity below 1 blends.
struct MaterialCase {
    float power, specular, opacity;
    double roughness;
    bool blends;
};

class MaterialFactorTest : public testing::TestWithParam<MaterialCase> {};

// Builds an orange material with the case's specular, power and opacity, and checks roughness,
// alpha and blending on the single glTF material.
TEST_P(MaterialFactorTest, PowerGivesRoughnessAndOpacityGivesAlpha) {
    const MaterialCase &m = GetParam();
    TextMaterial material{"m", {1, 0.5f, 0}, m.specular, m.power, ""};
    material.opacity = m.opacity;
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({Triangle("t", {material})}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &json = c.glb.json["materials"][0];
    EXPECT_NEAR(json["pbrMetallicRoughness"]["roughnessFactor"].get<double>(), m.roughness, 1e-6);
    EXPECT_NEAR(json["pbrMetallicRoughness"]["baseColorFactor"][3].get<double>(), m.opacity, 1e-6);
    if (m.blends)
        EXPECT_EQ(json["alphaMode"], "BLEND");
    else
        EXPECT_FALSE(json.contains("alphaMode"));
}

// Worked values: power 0 gives sqrt(2 / 2) = 1; 5 gives sqrt(2 / 7) = 0.534522 whether specular is
// 0.8 or 0; 98 gives sqrt(2 / 100) = 0.141421; 1000 gives about 0.0447, raised to 0.05; -50 still
// gives 1. Opacities 0.5 and 0 blend, with alpha equal to the opacity.
INSTANTIATE_TEST_SUITE_P(
    Materials, MaterialFactorTest,
    testing::Values(MaterialCase{0, 0, 1, 1.0, false}, MaterialCase{5, 0.8f, 1, 0.534522, false},
                    MaterialCase{5, 0, 1, 0.534522, false}, MaterialCase{98, 1, 1, 0.141421, false},
                    MaterialCase{1000, 1, 1, 0.05, false}, MaterialCase{-50, 0, 1, 1.0, false},
                    MaterialCase{5, 0, 0.5f, 0.534522, true}, MaterialCase{5, 0, 0, 0.534522, true}));

// The SDF texture is stored bottom row first; the embedded PNG, decoded here, must start with the
// top row red, green, blue and keep the colours unchanged.
TEST(SaveOvxFileTest, EmbeddedTextureShowsTheTexturesOwnColoursTopRowFirst) {
    const TempDir dir;
    WriteFile(dir.File("wood.tga"), PluginTga());
    TextModel model = CubeModel("box", 1, {0, 0, 0});
    model.materials = {{"wood", {1, 1, 1}, 0, 5, dir.File("wood.tga")}};
    const Conversion c = Convert(dir, SdfText({model}));
    ASSERT_EQ(c.result, 1) << c.errors;
    EXPECT_EQ(c.errors, "");
    const auto &json = c.glb.json;
    ASSERT_EQ(json["images"].size(), 1u);
    EXPECT_EQ(json["images"][0]["mimeType"], "image/png");
    EXPECT_EQ(json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(DecodePng(c.glb.ImageBytes(0), &width, &height, &rgb));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    const std::vector<std::uint8_t> expected = {255, 0,   0,   0, 255, 0, 0,   0,   255,
                                                255, 255, 255, 0, 0,   0, 128, 128, 128};
    EXPECT_EQ(rgb, expected);
}

TEST(SaveOvxFileTest, TextureNamedRelativelyIsFoundFromTheWorkingDirectory) {
    const TempDir dir;
    std::filesystem::create_directory(dir.path() / "maps");
    WriteFile(dir.path() / "maps" / "wood.tga", PluginTga());
    TextModel model = Triangle("t", {{"wood", {1, 1, 1}, 0, 5, "maps/wood.tga"}});
    // The working directory is restored before any assertion can return, so a failure does not
    // change where later tests resolve relative paths.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Conversion c = Convert(dir, SdfText({model}));
    std::filesystem::current_path(previous);
    ASSERT_EQ(c.result, 1) << c.errors;
    EXPECT_EQ(c.glb.json["images"].size(), 1u);
}

// Two materials name the same missing texture and each is used by a triangle; the converter must
// warn once and leave both untextured.
TEST(SaveOvxFileTest, MissingTextureLeavesItsMaterialsUntexturedWithOneWarning) {
    const TempDir dir;
    TextModel model = Triangle(
        "t", {{"a", {1, 1, 1}, 0, 5, "no/such/file.tga"}, {"b", {1, 0, 0}, 0, 5, "no/such/file.tga"}});
    // The second triangle reuses the same three vertices in the other winding, so three more
    // corner normals and texture coordinates are added for it.
    model.triangles.push_back({0, 2, 1});
    model.normals.insert(model.normals.end(), 3, {0, 0, 1});
    model.texcoords.insert(model.texcoords.end(), 3, {0, 0});
    model.materials_of_triangles = {0, 1};
    const std::string text = SdfText({model});
    const Conversion c = Convert(dir, text);
    ASSERT_EQ(c.result, 1) << c.errors;
    EXPECT_FALSE(c.glb.json.contains("images"));
    EXPECT_EQ(c.glb.json["materials"].size(), 2u);
    EXPECT_FALSE(c.glb.json["materials"][0]["pbrMetallicRoughness"].contains("baseColorTexture"));
    // One line, naming the SDF file and the line that names the texture.
    const std::size_t texture_at = text.find("\"no/such/file.tga\"");
    // The texture's line is one more than the count of newlines before its quoted path.
    const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + texture_at, '\n'));
    // rfind from position 0 can only match at the start, so this checks the message begins with
    // path, line and warning.
    EXPECT_EQ(c.errors.rfind(dir.File("scene.sdf") + ":" + std::to_string(line) + ": warning: ", 0), 0u)
        << c.errors;
    EXPECT_NE(c.errors.find("no/such/file.tga"), std::string::npos);
    // Exactly one newline means one warning line for both materials.
    EXPECT_EQ(std::count(c.errors.begin(), c.errors.end(), '\n'), 1) << c.errors;
}

// With the list of textures the export wrote, only those are embedded: a file
// at a named path that the export did not write is not the texture. A listed
// file that cannot be read is still a fault worth one warning.
struct WrittenCase {
    const char *name;
    bool file_present, listed, embedded;
    int warnings;
};

class WrittenTextureTest : public testing::TestWithParam<WrittenCase> {};

// other.tga is always listed but never written, so the list is never empty; the scene's texture is
// listed only when the case says so. Embedding and texture coordinates must appear together, and
// warnings are counted as stderr lines.
TEST_P(WrittenTextureTest, OnlyTexturesWrittenInThisRunAreEmbedded) {
    const WrittenCase &w = GetParam();
    const TempDir dir;
    const std::string texture = dir.File("wood.tga");
    if (w.file_present) WriteFile(texture, PluginTga());
    const std::string sdf = dir.File("scene.sdf"), out = dir.File("scene.ovx");
    WriteFile(sdf, SdfText({Triangle("t", {{"wood", {1, 1, 1}, 0, 5, texture}})}));
    const std::string other = dir.File("other.tga");
    std::vector<const char *> written = {other.c_str()};
    if (w.listed) written.push_back(texture.c_str());
    testing::internal::CaptureStderr();
    ASSERT_EQ(
        SaveOVXFileWithTextures(sdf.c_str(), out.c_str(), written.data(), static_cast<int>(written.size())),
        1);
    const std::string errors = testing::internal::GetCapturedStderr();
    GlbFile glb;
    ASSERT_TRUE(glb.Parse(ReadFile(out)));
    EXPECT_EQ(glb.json.contains("images"), w.embedded);
    EXPECT_EQ(glb.json["meshes"][0]["primitives"][0]["attributes"].contains("TEXCOORD_0"), w.embedded);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), w.warnings) << errors;
}

// A file present but not listed is ignored without a warning; a listed file that is absent gives
// one warning and no texture; neither present nor listed gives nothing.
INSTANTIATE_TEST_SUITE_P(Lists, WrittenTextureTest,
                         testing::Values(WrittenCase{"written", true, true, true, 0},
                                         WrittenCase{"older_file_not_written", true, false, false, 0},
                                         WrittenCase{"written_then_lost", false, true, false, 1},
                                         WrittenCase{"neither", false, false, false, 0}),
                         [](const testing::TestParamInfo<WrittenCase> &param) {
                             return std::string(param.param.name);
                         });

// A negative count, a null array with a count of 1, and an array holding a null pointer must each
// give 0 with one stderr line, and none may create the output file.
TEST(SaveOvxFileTest, MalformedListOfWrittenTexturesGivesZero) {
    const TempDir dir;
    const std::string sdf = dir.File("scene.sdf"), out = dir.File("scene.ovx");
    WriteFile(sdf, SdfText({Triangle("t")}));
    const char *with_null[2] = {"a.tga", nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveOVXFileWithTextures(sdf.c_str(), out.c_str(), nullptr, -1), 0);
    EXPECT_EQ(SaveOVXFileWithTextures(sdf.c_str(), out.c_str(), nullptr, 1), 0);
    EXPECT_EQ(SaveOVXFileWithTextures(sdf.c_str(), out.c_str(), with_null, 2), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
    EXPECT_FALSE(FileExists(out));
    // None written at all is a list too.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveOVXFileWithTextures(sdf.c_str(), out.c_str(), nullptr, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SaveOvxFileTest, FailureLeavesAnEarlierFileAtTheOutputPathUntouched) {
    const TempDir dir;
    // The first 900 bytes of a valid scene, which must fail to convert, with an older file already
    // at the output path.
    WriteFile(dir.File("scene.sdf"), SdfText({Triangle("t")}).substr(0, 900));
    WriteFile(dir.File("scene.ovx"), "earlier");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveOVXFile(dir.File("scene.sdf").c_str(), dir.File("scene.ovx").c_str()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(dir.File("scene.ovx")), "earlier");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST(SaveOvxFileTest, UnwritableOutputGivesZeroAndOneLine) {
    const TempDir dir;
    WriteFile(dir.File("scene.sdf"), SdfText({Triangle("t")}));
    // A folder that does not exist inside dir, so the output cannot be created.
    const std::string out = dir.File("no/such/folder/scene.ovx");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveOVXFile(dir.File("scene.sdf").c_str(), out.c_str()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(FileExists(out));
    // The single line must begin with the SDF path followed by cannot create.
    EXPECT_EQ(errors.rfind(dir.File("scene.sdf") + ": cannot create ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST(SaveOvxFileTest, NullPathsGiveZero) {
    testing::internal::CaptureStderr();
    // Either path null gives 0 and one line each.
    EXPECT_EQ(SaveOVXFile(nullptr, "x.ovx"), 0);
    EXPECT_EQ(SaveOVXFile("x.sdf", nullptr), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

// With no models there is no binary data, so neither buffers nor meshes appear; the three nodes
// are group, camera and light.
TEST(SaveOvxFileTest, SceneWithoutModelsHoldsTheGroupCameraAndLight) {
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({}));
    ASSERT_EQ(c.result, 1) << c.errors;
    const auto &json = c.glb.json;
    EXPECT_FALSE(json.contains("buffers"));
    EXPECT_FALSE(json.contains("meshes"));
    ASSERT_EQ(json["nodes"].size(), 3u);
    EXPECT_EQ(json["nodes"][1]["camera"], 0);
    EXPECT_EQ(json["nodes"][1]["translation"], nlohmann::json::array({0.0, 0.0, 3000.0}));
    EXPECT_EQ(json["cameras"][0]["type"], "perspective");
    EXPECT_EQ(json["extensionsUsed"], nlohmann::json::array({"KHR_lights_punctual"}));
    EXPECT_EQ(json["extensions"]["KHR_lights_punctual"]["lights"][0]["type"], "directional");
    // The light at the modeller's (-5000, 5000, 5000) shines at the origin: its
    // rotation turns -z onto (1, -1, -1) / sqrt(3).
    const auto &light = json["nodes"][2];
    // A KHR_lights_punctual directional light shines along its node's local -z, so the rotation
    // must carry -z onto the wanted direction.
    EXPECT_EQ(light["extensions"]["KHR_lights_punctual"]["light"], 0);
    const double x = light["rotation"][0], y = light["rotation"][1], z = light["rotation"][2],
                 w = light["rotation"][3];
    // Rotating v = (0, 0, -1) by q: v + 2w(q x v) + 2 q x (q x v).
    const Vec q{x, y, z}, v{0, 0, -1};
    const Vec qv = Cross(q, v), qqv = Cross(q, qv);
    const Vec d{v.x + 2 * w * qv.x + 2 * qqv.x, v.y + 2 * w * qv.y + 2 * qqv.y,
                v.z + 2 * w * qv.z + 2 * qqv.z};
    const double s = 1 / std::sqrt(3.0);
    EXPECT_NEAR(d.x, s, 1e-9);
    EXPECT_NEAR(d.y, -s, 1e-9);
    EXPECT_NEAR(d.z, -s, 1e-9);
}

// \xe9 alone is not valid UTF-8, so it is read as Latin-1 and becomes the two bytes \xc3\xa9; the
// second name is already UTF-8 and is kept. Model nodes start at 3, after group, camera and light.
TEST(SaveOvxFileTest, NamesThatAreNotUtf8AreReadAsLatin1) {
    const TempDir dir;
    const Conversion c = Convert(dir, SdfText({Triangle("caf\xe9"), Triangle("caf\xc3\xa9")}));
    ASSERT_EQ(c.result, 1) << c.errors;
    EXPECT_EQ(c.glb.json["nodes"][3]["name"], "caf\xc3\xa9");
    EXPECT_EQ(c.glb.json["nodes"][4]["name"], "caf\xc3\xa9");
}

// The same models written with CRLF and with bare LF line ends, in separate directories, must give
// byte-identical output files.
TEST(SaveOvxFileTest, LineFeedsAloneGiveTheSameFile) {
    const std::vector<TextModel> models = {CubeModel("a", 1, {0, 0, 0}), Triangle("b")};
    const TempDir one, two;
    const Conversion crlf = Convert(one, SdfText(models, true));
    const Conversion lf = Convert(two, SdfText(models, false));
    ASSERT_EQ(crlf.result, 1);
    ASSERT_EQ(lf.result, 1);
    EXPECT_EQ(ReadFile(one.File("scene.ovx")), ReadFile(two.File("scene.ovx")));
}

}  // namespace
