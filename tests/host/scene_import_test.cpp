// Scenes of other formats into the stand-in document, as the modeller would
// hold them: small files written by the tests, with answers known by hand.
#include "host/scene_import.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/texture_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Collects everything ReadSceneFile fills in, so a test can inspect the document, the read report
// and the embedded textures together; ok holds the reader's return value. Once a Loaded goes out
// of scope, the texture files its scene led to no longer exist, as the texture test checks.
struct Loaded {
    standin::Document doc;
    standin::ObjReadReport report;
    standin::EmbeddedTextures embedded;
    bool ok = false;
};

// Passes empty read options and, unless a test asks otherwise, kByFormat, which lets the file
// decide the reader; only the OBJ test forces kAssimp.
void Load(const std::string &path, Loaded *loaded,
          standin::SceneImporter importer = standin::SceneImporter::kByFormat) {
    loaded->ok = standin::ReadSceneFile(path, importer, {}, loaded->doc, &loaded->report, &loaded->embedded);
}

std::string Base64(const std::string &bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The first byte of a group always exists because i < size; only the second and third need
        // checking.
        std::uint32_t chunk = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        // A missing second byte pads the third digit and, with it, the fourth; a missing third
        // byte pads only the fourth.
        out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return out;
}

// Copies the floats' bytes as they lie in memory, four bytes each, so nine floats make one 36-byte
// buffer view.
std::string FloatBytes(const std::vector<float> &values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// One triangle mesh (0,0,0), (1,0,0), (0,1,0), counter-clockwise seen from +z,
// with the given corner normals, used by the given nodes.
std::string TriangleGltf(const std::vector<float> &normals, const std::string &nodes,
                         const std::string &material, const std::string &images = "") {
    // Nine position floats give 36 bytes; with nine normal floats the buffer is 72 bytes, matching
    // byteLength 72 and the second view's offset of 36, so normals must hold exactly nine values.
    const std::string positions = FloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const std::string data = positions + FloatBytes(normals);
    // The scene lists nodes 0 and 1, so the nodes string must hold at least two entries; images is
    // spliced in before "buffers" and must therefore end with a comma when given.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],"nodes":)" + nodes +
           R"(,"meshes":[{"name":"tri","primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"material":0}]}],)" +
           R"("materials":[)" + material + R"(],)" + images +
           R"("buffers":[{"byteLength":72,"uri":"data:application/octet-stream;base64,)" + Base64(data) +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)" +
           R"({"buffer":0,"byteOffset":36,"byteLength":36}],"accessors":[)" +
           R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)" +
           R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"}]})";
}

// All three corners point to +z, the same way as the face itself, which runs counter-clockwise
// seen from +z.
const std::vector<float> kFlatNormals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
// Both nodes use mesh 0; only the second is moved, 5 along x, so its smallest x is 5 while the
// first's is 0.
const std::string kTwoNodes = R"([{"name":"left","mesh":0},{"name":"right","mesh":0,"translation":[5,0,0]}])";
// The fourth baseColorFactor component is what the test expects to come back as the material's
// alpha of 0.5.
const std::string kRedMaterial = R"({"name":"red","pbrMetallicRoughness":{"baseColorFactor":[1,0,0,0.5]}})";

TEST(SceneImport, PolygonsStayPolygonsWithTheModellersWinding) {
    // Without the Assimp importer only OBJ can be read, so tests of other formats are skipped
    // rather than failed.
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    const TempDir dir;
    // A pentagon and a triangle sharing the edge 0-1.
    WriteFile(dir.File("shape.off"),
              "OFF\n6 2 0\n0 0 0\n2 0 0\n3 1 0\n1 2 0\n-1 1 0\n1 -1 0\n5 0 1 2 3 4\n3 1 0 5\n");
    Loaded loaded;
    Load(dir.File("shape.off"), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.report.messages.error;
    ASSERT_EQ(loaded.doc.objects.size(), 1u);
    const standin::Object &object = *loaded.doc.objects[0];
    // Six vertices in the file and six in the object: the shared edge does not add or drop any.
    EXPECT_EQ(object.vertices.size(), 6u);
    ASSERT_EQ(object.faces.size(), 2u);
    ASSERT_EQ(object.faces[0].points.size(), 5u);
    // Reversed from the first corner: 0 4 3 2 1 in the file's vertex order.
    const std::vector<int> expected_x = {0, -1, 1, 3, 2};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(object.vertices[object.faces[0].points[k]].x, static_cast<float>(expected_x[k])) << k;
    }
}

TEST(SceneImport, NodesPlaceEachInstanceAndNameIt) {
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    const TempDir dir;
    WriteFile(dir.File("two.gltf"), TriangleGltf(kFlatNormals, kTwoNodes, kRedMaterial));
    Loaded loaded;
    Load(dir.File("two.gltf"), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.report.messages.error;
    ASSERT_EQ(loaded.doc.objects.size(), 2u);
    // Starts far above any coordinate so the first vertex always replaces it.
    float min_x[2] = {1e9f, 1e9f};
    for (std::size_t i = 0; i < 2; ++i) {
        const standin::Object &object = *loaded.doc.objects[i];
        EXPECT_EQ(object.name, "tri");
        EXPECT_EQ(object.shading, 0) << "flat normals make a flat object";
        ASSERT_EQ(object.faces.size(), 1u);
        for (const standin::Vec3 &v : object.vertices) min_x[i] = std::min(min_x[i], v.x);
    }
    // Objects come out in node order: the untranslated node first, the one moved by 5 second.
    EXPECT_FLOAT_EQ(min_x[0], 0);
    EXPECT_FLOAT_EQ(min_x[1], 5);
    // Two instances of the mesh still share a single material rather than each getting a copy.
    ASSERT_EQ(loaded.doc.materials.size(), 1u);
    const standin::Material &red = *loaded.doc.materials[0];
    EXPECT_EQ(red.name, "red");
    EXPECT_FLOAT_EQ(red.color[0], 1);
    EXPECT_FLOAT_EQ(red.color[1], 0);
    EXPECT_FLOAT_EQ(red.alpha, 0.5f);
    // A face's material is an index into doc.materials, here its only entry.
    EXPECT_EQ(loaded.doc.objects[0]->faces[0].material, 0);
}

// Which way a face's corners run, seen from +z: the modeller wants clockwise.
float SignedAreaXY(const standin::Object &object, const standin::Face &face) {
    // Shoelace sum: twice the area, positive for counter-clockwise corners seen from +z. For
    // (0,0), (1,0), (0,1) the terms are 0, 1 and 0, so the area is +0.5.
    float twice = 0;
    for (std::size_t k = 0; k < face.points.size(); ++k) {
        const standin::Vec3 &a = object.vertices[face.points[k]];
        // The modulo closes the polygon by pairing the last corner with the first.
        const standin::Vec3 &b = object.vertices[face.points[(k + 1) % face.points.size()]];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

TEST(SceneImport, WindingIsClockwiseAlsoUnderAMirroringNode) {
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    const TempDir dir;
    // The second node mirrors x: its triangle, seen from +z, then runs clockwise in the
    // file, while its front (the side its normal points to) stays +z.
    const std::string nodes = R"([{"mesh":0},{"mesh":0,"scale":[-1,1,1]}])";
    WriteFile(dir.File("mirror.gltf"), TriangleGltf(kFlatNormals, nodes, kRedMaterial));
    Loaded loaded;
    Load(dir.File("mirror.gltf"), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.report.messages.error;
    ASSERT_EQ(loaded.doc.objects.size(), 2u);
    const standin::Object &plain = *loaded.doc.objects[0];
    const standin::Object &mirrored = *loaded.doc.objects[1];
    // Both must be clockwise: a reader that reversed every face regardless of the node would leave
    // the mirrored copy at +0.5.
    EXPECT_LT(SignedAreaXY(plain, plain.faces[0]), 0);
    EXPECT_LT(SignedAreaXY(mirrored, mirrored.faces[0]), 0);
}

TEST(SceneImport, NormalsThatDifferFromTheFaceMakeTheObjectSmooth) {
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    const TempDir dir;
    // Each normal has length 1 (0.36 + 0.64) but tilts away from the face's +z, unlike
    // kFlatNormals.
    const std::vector<float> bent = {-0.6f, 0, 0.8f, 0.6f, 0, 0.8f, 0, 0.6f, 0.8f};
    WriteFile(dir.File("bent.gltf"), TriangleGltf(bent, R"([{"mesh":0},{"mesh":0}])", kRedMaterial));
    Loaded loaded;
    Load(dir.File("bent.gltf"), &loaded);
    ASSERT_TRUE(loaded.ok) << loaded.report.messages.error;
    // Shading 1 is the smooth counterpart of the flat 0 checked above.
    EXPECT_EQ(loaded.doc.objects[0]->shading, 1);
}

TEST(SceneImport, TexturesInsideTheFileBecomeFilesForAsLongAsTheyAreNeeded) {
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    const TempDir dir;
    // The reader only hands the bytes on; whether they decode is the texture pass's business.
    const std::string images = R"("textures":[{"source":0}],"images":[{"uri":"data:image/png;base64,)" +
                               Base64("\x89PNG\r\n\x1a\n picture") + R"("}],)";
    const std::string skin = R"({"name":"skin","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})";
    WriteFile(dir.File("skin.gltf"), TriangleGltf(kFlatNormals, kTwoNodes, skin, images));
    // Declared outside the block so the path can still be checked after the Loaded inside it is
    // destroyed.
    std::filesystem::path texture;
    {
        Loaded loaded;
        Load(dir.File("skin.gltf"), &loaded);
        ASSERT_TRUE(loaded.ok) << loaded.report.messages.error;
        ASSERT_EQ(loaded.doc.materials.size(), 1u);
        // The material carries a plain name; the host alone knows where the file lies.
        const std::string name = loaded.doc.materials[0]->texture;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        // FindTextureFile turns the material's bare name into a path by way of the document.
        texture = standin::FindTextureFile(loaded.doc, name);
        ASSERT_FALSE(texture.empty()) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(texture)) << texture;
    }
    // Checked only after the block has closed, when the Loaded and everything it held are gone.
    EXPECT_FALSE(std::filesystem::exists(texture)) << "the scratch folder outlived its scene";
}

TEST(SceneImport, ObjTakesTheHostsOwnReaderUnlessAssimpIsAskedFor) {
    const TempDir dir;
    // Four corners share the single texture coordinate, whose v of 0.25 lets the test compare how
    // each reader turns v.
    WriteFile(dir.File("quad.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0.25\nf 1/1 2/1 3/1 4/1\n");
    Loaded own;
    // The default kByFormat takes the host's own reader for .obj, which works in every build, so
    // this half runs before the skip.
    Load(dir.File("quad.obj"), &own);
    ASSERT_TRUE(own.ok) << own.report.messages.error;
    // The skip sits after the host's own read, so builds without Assimp still check the OBJ
    // reader.
    if (!standin::HaveAssimpImporter()) GTEST_SKIP() << "this build reads OBJ only";
    Loaded through_assimp;
    Load(dir.File("quad.obj"), &through_assimp, standin::SceneImporter::kAssimp);
    ASSERT_TRUE(through_assimp.ok) << through_assimp.report.messages.error;
    // Both readers give the same quad, corners in the same order, v flipped alike.
    const standin::Face &a = own.doc.objects[0]->faces[0];
    const standin::Face &b = through_assimp.doc.objects[0]->faces[0];
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t k = 0; k < a.points.size(); ++k) {
        const standin::Vec3 &pa = own.doc.objects[0]->vertices[a.points[k]];
        const standin::Vec3 &pb = through_assimp.doc.objects[0]->vertices[b.points[k]];
        EXPECT_EQ(pa.x, pb.x) << k;
        EXPECT_EQ(pa.y, pb.y) << k;
        // uv holds two floats per corner, so index 2k+1 is corner k's v; only agreement between
        // the readers is asserted, not the value.
        EXPECT_FLOAT_EQ(a.uv[2 * k + 1], b.uv[2 * k + 1]) << k;
    }
}

TEST(SceneImport, AFileOfNoKnownFormatNamesTheFormatsRead) {
    const TempDir dir;
    // An extension neither reader claims.
    WriteFile(dir.File("notes.xyz123"), "not a scene\n");
    Loaded loaded;
    Load(dir.File("notes.xyz123"), &loaded);
    EXPECT_FALSE(loaded.ok);
    // The error starts with the file name and ": ", and lists the formats that can be read, OBJ
    // among them.
    EXPECT_NE(loaded.report.messages.error.find("notes.xyz123: "), std::string::npos)
        << loaded.report.messages.error;
    EXPECT_NE(loaded.report.messages.error.find("OBJ"), std::string::npos) << loaded.report.messages.error;
}

}  // namespace
