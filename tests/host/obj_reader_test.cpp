// The OBJ and MTL readers on small hand-written scenes whose documents are known.
#include "host/obj_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/document.h"
#include "host/texture_files.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The document as one line per object: name, shading, vertices, and per face
// its points (and material when set), e.g. "Cube s1 v4 [0 3 2 1 m0]".
std::string Describe(const standin::Document &doc) {
    // Each object becomes one text line, so a case's expected string must match it exactly,
    // including the trailing newline after every object and the shading written as a number right
    // after "s".
    std::ostringstream out;
    for (const auto &object : doc.objects) {
        out << object->name << " s" << object->shading << " v" << object->vertices.size();
        for (const standin::Face &face : object->faces) {
            out << " [";
            // A space goes before every index but the first, so a face prints as "[0 2 1]" with no
            // space inside either bracket.
            for (std::size_t i = 0; i < face.points.size(); ++i) out << (i ? " " : "") << face.points[i];
            // Faces read while no usemtl is in force print no "m" part, as every case without
            // materials shows; a selected material prints its index into doc.materials.
            if (face.material >= 0) out << " m" << face.material;
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

// One hand-written scene per case; the name becomes the test's name, so each must be unique and
// made only of letters, digits and underscores, as gtest requires.
struct ObjCase {
    const char *name;
    const char *obj;
    const char *mtl;  // written as scene.mtl beside scene.obj when not null
    // Copied into ObjReadOptions::triangulate; only the pentagon and quad cases set it.
    bool triangulate;
    // Compared whole against Describe's output for the read document.
    const char *expected;
};

class ObjReaderTest : public testing::TestWithParam<ObjCase> {};

// Writes the case to disk and reads it through ReadObjFile, so the library named by mtllib is
// found beside the scene as a real file would be.
TEST_P(ObjReaderTest, BuildsTheExpectedDocument) {
    const ObjCase &c = GetParam();
    // Each case gets its own scratch folder, so a scene.mtl written by one case cannot be read by
    // another.
    TempDir dir;
    WriteFile(dir.File("scene.obj"), c.obj);
    // Cases with a null mtl write no library file at all.
    if (c.mtl != nullptr) WriteFile(dir.File("scene.mtl"), c.mtl);
    standin::Document doc;
    standin::ObjReadOptions options;
    options.triangulate = c.triangulate;
    standin::ObjReadReport report;
    // ASSERT stops the case on a refused read, so Describe never runs on a partly built document;
    // the reader's error is printed with the failure.
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), options, doc, &report)) << report.messages.error;
    EXPECT_EQ(Describe(doc), c.expected);
    // The document keeps the path it was read from exactly as it was given.
    EXPECT_EQ(doc.path, dir.File("scene.obj"));
}

// Four corners of a unit square, a texture coordinate for each and one normal, with no faces: each
// test appends its own f line.
constexpr const char *kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n";

// Worked example of the order: "f 1 2 3" gives indices 0 1 2, stored as 0 then 2 1.
// NegativeIndices counts back from the five vertices read so far, so -4 is the second vertex,
// local 0. In ObjectsSplitVertices B's "f 2 4 3" renumbers to 0 1 2 by first use and stores as [0
// 2 1]. In MaterialsByName red is defined first, so blue is m1. The triangulated pentagon, stored
// 0 4 3 2 1, becomes a fan around corner 1. Any nonzero smoothing number, even 4294967296 or -1,
// gives s1; "00" gives s0.
const ObjCase kObjCases[] = {
    // Corners are stored from the first one backwards: the modeller's front runs clockwise.
    {"PositionsOnly", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr, false, "scene s0 v3 [0 2 1]\n"},
    {"PositionAndUv", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", nullptr, false,
     "scene s0 v3 [0 2 1]\n"},
    {"PositionAndNormal", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", nullptr, false,
     "scene s0 v3 [0 2 1]\n"},
    {"AllThree", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n", nullptr, false,
     "scene s0 v3 [0 2 1]\n"},
    {"NegativeIndices", "v 9 9 9\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nf -4/-1 -3/-1 -2/-1 -1/-1\n",
     nullptr, false, "scene s0 v4 [0 3 2 1]\n"},
    // Each object holds only the vertices its faces use, numbered by first use.
    {"ObjectsSplitVertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\no A\nf 1 2 3\no B\nf 2 4 3\n", nullptr,
     false, "A s0 v3 [0 2 1]\nB s0 v3 [0 2 1]\n"},
    {"GroupsStartObjects", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng left\nf 1 2 3\ng right\nf 3 2 1\n", nullptr, false,
     "left s0 v3 [0 2 1]\nright s0 v3 [0 2 1]\n"},
    {"NameBeforeAnyFaceRenames", "v 0 0 0\nv 1 0 0\nv 0 1 0\no Body\ng Body_skin\nf 1 2 3\n", nullptr, false,
     "Body_skin s0 v3 [0 2 1]\n"},
    {"SmoothPerObject", "v 0 0 0\nv 1 0 0\nv 0 1 0\no A\ns 1\nf 1 2 3\no B\ns off\nf 1 2 3\n", nullptr, false,
     "A s1 v3 [0 2 1]\nB s0 v3 [0 2 1]\n"},
    {"MaterialsByName",
     "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\nusemtl red\nf 1 3 2\n",
     "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n", false, "scene s0 v3 [0 2 1 m1] [0 1 2 m0]\n"},
    {"PentagonKept", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n", nullptr, false,
     "scene s0 v5 [0 4 3 2 1]\n"},
    {"PentagonTriangulated", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n", nullptr, true,
     "scene s0 v5 [1 0 4] [1 4 3] [1 3 2]\n"},
    {"QuadNotSplit", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", nullptr, true,
     "scene s0 v4 [0 3 2 1]\n"},
    {"CommentsBlanksAndCrLf", "# a comment\r\n\r\nv 0 0 0 # trailing\r\nv 1 0 0\r\nv 0 1 0\r\n  f 1 2 3\r\n",
     nullptr, false, "scene s0 v3 [0 2 1]\n"},
    // A face line ends at its newline whatever comes last: an empty slot, a
    // comment, a carriage return, or the end of the file.
    {"FaceLineEnds", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/ 2/ 3/\nf 3 2 1 # note\nf\t1 2 3\r\nf 1 2 3", nullptr,
     false, "scene s0 v3 [0 2 1] [2 0 1] [0 2 1] [0 2 1]\n"},
    {"VertexLinesOfEveryForm",
     "v 0 0 0 1\nv 1 0 0 # note\nv\t0 1 0\r\nvt 0.5\nvt 1 1 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/1/1\n", nullptr,
     false, "scene s0 v3 [0 2 1]\n"},
    // Forms that real files hold: each is read, perhaps with a warning, never refused.
    {"ByteOrderMark", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr, false,
     "scene s0 v3 [0 2 1]\n"},
    {"CarriageReturnsOnly", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\rf 3 2 1", nullptr, false,
     "scene s0 v3 [0 2 1] [2 0 1]\n"},
    {"ContinuedLines", "v 0 0 \\\n0\nv 1 0 0\nv 0 1 0\nf 1 \\\r\n2 \\\n3\nf 3 2 1\n", nullptr, false,
     "scene s0 v3 [0 2 1] [2 0 1]\n"},
    {"EmptyNormalSlots", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1// 2// 3//\nf 3/1/ 2/1/ 1/1/\n", nullptr,
     false, "scene s0 v3 [0 2 1] [2 0 1]\n"},
    {"TinyAndLongExponents", "v -2.07453e-048 1e-046 0\nv 1.5E+003 0 0\nv 0 1e+000 0\nf 1 2 3\n", nullptr,
     false, "scene s0 v3 [0 2 1]\n"},
    {"VertexColoursAndFourNumberNormals",
     "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1 1\nvn 0 0 1 0\nf 1//1 2//1 3//1\n", nullptr, false,
     "scene s0 v3 [0 2 1]\n"},
    {"AnySmoothingGroupNumber",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\no A\ns 4294967296\nf 1 2 3\no B\ns 00\nf 1 2 3\no C\ns -1\nf 1 2 3\n",
     nullptr, false, "A s1 v3 [0 2 1]\nB s0 v3 [0 2 1]\nC s1 v3 [0 2 1]\n"},
    // Without `s`, normals shared across faces that meet at an angle mark the object smooth.
    {"SharedNormalsAreSmooth",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0.7 0.7\nf 1//1 2//1 3//1\nf 1//1 4//1 2//1\n", nullptr, false,
     "scene s1 v4 [0 2 1] [0 1 3]\n"},
    {"EqualNormalsWrittenPerCornerAreShared",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0.7 0.7\nvn 0 0.7 0.7\nvn 0 0.7 0.7\nvn 0 0.7 0.7\n"
     "f 1//1 2//2 3//3\nf 1//4 4//4 2//4\n",
     nullptr, false, "scene s1 v4 [0 2 1] [0 1 3]\n"},
    {"OwnNormalsPerFaceAreFlat",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\nvn 0 -1 0\nf 1//1 2//1 3//1\nf 1//2 4//2 2//2\n", nullptr,
     false, "scene s0 v4 [0 2 1] [0 1 3]\n"},
    // Two triangles of one plane share their normal without making anything smooth.
    {"SharedNormalsInOnePlaneAreFlat",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n", nullptr, false,
     "scene s0 v4 [0 2 1] [0 3 2]\n"},
    {"SmoothingStatementOverridesNormals",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0.7 0.7\ns off\nf 1//1 2//1 3//1\nf 1//1 4//1 2//1\n", nullptr,
     false, "scene s0 v4 [0 2 1] [0 1 3]\n"},
    {"NormalsJudgedPerObject",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0.7 0.7\nvn 0 0 1\nvn 0 -1 0\no Round\nf 1//1 2//1 3//1\n"
     "f 1//1 4//1 2//1\no Edged\nf 1//2 2//2 3//2\nf 1//3 4//3 2//3\n",
     nullptr, false, "Round s1 v4 [0 2 1] [0 1 3]\nEdged s0 v4 [0 2 1] [0 1 3]\n"},
};

// Each case's own name field becomes its test name, so a failure names the scene rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Scenes, ObjReaderTest, testing::ValuesIn(kObjCases),
                         [](const testing::TestParamInfo<ObjCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// Coordinates in every form a file may hold load as strtof reads them, bit
// for bit, whichever path reads them (short decimals go a quicker way);
// indices with many leading zeros still count.
TEST(ObjReader, NumbersLoadAsStrtofReadsThem) {
    // Each string goes in the x slot of its own vertex line, with y and z zero.
    const char *const numbers[] = {
        "0.300000", "-0.000000", "16777216", "16777217", "16777217.0", "0.1", "1.", "+2.5", "123456789",
        "1234567.89", "0.0000000001", "0.00000000001", "3.4e38", "1e-3", "9.999999999", "0.333333343267",
        "-7.000001", "000000000012.5",
        // Below the smallest float: a zero of the sign, or a subnormal; exponents of three digits.
        "-2.07453e-048", "1e-46", "-7e-46", "1e-40", "-1.4e-45", "1.5E+003", "2.5e-005", "1e-400",
        "-0.0000000000000000000000000000000000000000000000000001"};
    std::string obj;
    // The face names every vertex, because an object keeps only the vertices its faces use; the
    // first index is 1 written with leading zeros.
    std::string face = "f 00000000000001";
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        obj += std::string("v ") + numbers[i] + " 0 0\n";
        // OBJ indices count from 1, so the vertex of numbers[i] is i + 1; listing them in order
        // keeps first-use numbering equal to i.
        if (i > 0) face += " " + std::to_string(i + 1);
    }
    standin::Document doc;
    standin::ObjReadReport report;
    // The text is read straight from memory with default options; the name is what messages would
    // show.
    ASSERT_TRUE(standin::ReadObjText(obj + face + "\n", "numbers.obj", {}, doc, &report))
        << report.messages.error;
    // Without o or g lines all faces go to a single object.
    const auto &vertices = doc.objects[0]->vertices;
    ASSERT_EQ(vertices.size(), std::size(numbers));
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        // strtof is the reference; bit patterns are compared because float equality would count -0
        // and +0 as the same and so miss a lost sign.
        const float expected = std::strtof(numbers[i], nullptr);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(vertices[i].x), std::bit_cast<std::uint32_t>(expected))
            << numbers[i];
    }
}

TEST(ObjReader, TextureCoordinatesCountFromTheTopAndFollowTheCorners) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj = std::string(kSquare) + "f 1/1 2/2 3/3 4/4\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "square.obj", {}, doc, &report)) << report.messages.error;
    const standin::Face &face = doc.objects[0]->faces[0];
    // Corners 0, 3, 2, 1 of the file: uv (0,0) (0,1) (1,1) (1,0) become v = 1 - v.
    const std::vector<float> expected = {0, 1, 0, 0, 1, 0, 1, 1};
    // Two floats per stored corner, u then v: file corner 1 gives (0,0) flipped to (0,1), file
    // corner 4 gives (0,1) flipped to (0,0), and so on.
    EXPECT_EQ(face.uv, expected);
    // Local vertex 3 is file vertex 4 at (0,1,0); its y stays 1, showing that only texture v is
    // flipped, not positions.
    EXPECT_FLOAT_EQ(doc.objects[0]->vertices[3].y, 1.0f);
}

TEST(ObjReader, MaterialLibraryFillsColourSpecularPowerAndTexture) {
    TempDir dir;
    // The library sits in a subfolder, so the texture name below must be made relative to the
    // scene's folder rather than the library's.
    std::filesystem::create_directories(dir.path() / "mats");
    WriteFile(dir.File("scene.obj"),
              "mtllib mats/lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\n");
    // The map_Kd file name holds a space and follows four options; Ka and the options are read
    // past without refusing the file.
    WriteFile(dir.File("mats/lib.mtl"),
              "newmtl wood\nKd 0.5 0.25 0.125\nKs 0.3 0.6 0.9\nNs 42\nd 0.75\nKa 1 1 1\n"
              "map_Kd -s 2 2 1 -o 0 -clamp on -blendu on wood grain.png\nnewmtl grey\nKd 0.5\n");
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), {}, doc, &report)) << report.messages.error;
    // Materials appear in library order, wood before grey.
    ASSERT_EQ(doc.materials.size(), 2u);
    const standin::Material &wood = *doc.materials[0];
    EXPECT_EQ(wood.name, "wood");
    EXPECT_EQ(wood.color, (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
    // Ks 0.3 0.6 0.9 gives a single specular value of 0.6, which is both the mean and the middle
    // of the three.
    EXPECT_FLOAT_EQ(wood.specular, 0.6f);
    EXPECT_FLOAT_EQ(wood.power, 42.0f);
    EXPECT_FLOAT_EQ(wood.alpha, 0.75f);
    // Relative to the scene's folder, so the host finds it beside the scene.
    EXPECT_EQ(wood.texture, "mats/wood grain.png");
    // Kd with one number gives all three channels that value.
    EXPECT_EQ(doc.materials[1]->color, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    // Options are read past; those with values the export cannot carry are named once each.
    const std::vector<std::string> expected_warnings = {
        "lib.mtl:7: map_Kd option '-s 2 2 1' is not carried by the export (ignored here and later)",
        "lib.mtl:7: map_Kd option '-clamp on' is not carried by the export (ignored here and later)"};
    // Asserted first so the loop below cannot index past the warnings actually produced.
    ASSERT_EQ(report.messages.warnings.size(), expected_warnings.size());
    for (std::size_t i = 0; i < expected_warnings.size(); ++i) {
        const std::string &warning = report.messages.warnings[i];
        // Each warning is compared from "lib.mtl" on, dropping the scratch-folder prefix that
        // changes from run to run.
        EXPECT_EQ(warning.substr(warning.find("lib.mtl")), expected_warnings[i]);
    }
}

TEST(ObjReader, UnknownStatementsWarnOncePerKind) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\ncstype bezier\nl 1 2\ncstype bezier\nl 2 3\nf 1 2 3\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "w.obj", {}, doc, &report)) << report.messages.error;
    ASSERT_EQ(report.messages.warnings.size(), 2u);
    EXPECT_EQ(report.messages.warnings[0],
              "w.obj:4: statement 'cstype' is not imported (skipped here and later)");
    // The l warning has its own wording without "skipped here and later", though the second l line
    // still gets no warning of its own.
    EXPECT_EQ(report.messages.warnings[1], "w.obj:5: statement 'l' (lines and points) is not imported");
}

TEST(ObjReader, MissingLibraryIsAWarningAndItsMaterialsStayWhite) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj = "mtllib nowhere.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n";
    // The scene path's folder does not exist, so the library cannot be found relative to it and
    // the read still succeeds.
    ASSERT_TRUE(standin::ReadObjText(obj, "/nonexistent/m.obj", {}, doc, &report)) << report.messages.error;
    ASSERT_EQ(report.messages.warnings.size(), 2u);
    EXPECT_NE(report.messages.warnings[0].find("nowhere.mtl"), std::string::npos);
    EXPECT_EQ(report.messages.warnings[1],
              "/nonexistent/m.obj:5: usemtl 'paint' names no material of the libraries read; it stays white");
    // The usemtl still adds a material, left white, so faces keep a material index.
    ASSERT_EQ(doc.materials.size(), 1u);
    EXPECT_EQ(doc.materials[0]->color, (std::array<float, 3>{1, 1, 1}));
}

TEST(ObjReader, LibraryThatIsAFolderIsAWarning) {
    const TempDir dir;
    standin::Document doc;
    standin::ObjReadReport report;
    // "." names the scene's own folder, which reports a size near 2^63.
    const std::string obj = "mtllib .\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The scene file itself is never written; only its folder, resolved from the path given,
    // matters to the mtllib lookup.
    ASSERT_TRUE(standin::ReadObjText(obj, dir.File("scene.obj"), {}, doc, &report)) << report.messages.error;
    ASSERT_EQ(report.messages.warnings.size(), 1u);
    EXPECT_NE(report.messages.warnings[0].find("not a regular file"), std::string::npos)
        << report.messages.warnings[0];
}

// Object A has one triangle and B two pentagons, so the counts are 0 and 2: one entry per object
// in order, and only faces past four corners count.
TEST(ObjReader, LargeFacesAreCountedPerObject) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0 0\no A\nf 1 2 3\no B\nf 1 2 3 4 5\n"
        "f 5 4 3 2 1\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "n.obj", {}, doc, &report));
    EXPECT_EQ(report.large_faces, (std::vector<std::size_t>{0, 2}));
}

struct BadCase {
    const char *name;
    // A std::string rather than a literal pointer, so cases can hold zero bytes.
    std::string obj;
    const char *mtl;
    const char *error;  // the whole message
};

class BadObjTest : public testing::TestWithParam<BadCase> {};

// Every malformed case must make the read return false and leave one error naming the file, and
// the line where there is one.
TEST_P(BadObjTest, StopsWithFileLineAndProblem) {
    const BadCase &c = GetParam();
    TempDir dir;
    const std::string path = dir.File("bad.obj");
    WriteFile(path, c.obj);
    if (c.mtl != nullptr) WriteFile(dir.File("bad.mtl"), c.mtl);
    standin::Document doc;
    standin::ObjReadReport report;
    // EXPECT rather than ASSERT, so a read that wrongly succeeds still has its error text checked
    // below.
    EXPECT_FALSE(standin::ReadObjFile(path, {}, doc, &report));
    std::string error = report.messages.error;
    // Messages name the file by the path given; compare from its name on.
    const std::size_t at = error.find("bad.");
    ASSERT_NE(at, std::string::npos) << error;
    // The rest of the message, from the file name on, must match the case word for word.
    EXPECT_EQ(error.substr(at), c.error);
}

const BadCase kBadCases[] = {
    {"BadNumber", "v 0 0 0\nv 1 x 0\n", nullptr, "bad.obj:2: bad number 'x' in v"},
    {"HalfANumber", "v 0 0 0.5.5\n", nullptr, "bad.obj:1: bad number '0.5.5' in v"},
    {"TooFewNumbers", "v 0 0\n", nullptr, "bad.obj:1: v needs three numbers"},
    {"HugeNumber", "v 0 0 1e99\n", nullptr, "bad.obj:1: '1e99' in v is beyond the range of a float"},
    {"HugeNegativeNormal", "vn 0 -3.5e38 0\n", nullptr,
     "bad.obj:1: '-3.5e38' in vn is beyond the range of a float"},
    {"HugeColour", "mtllib bad.mtl\n", "newmtl a\nKd 1 1e039 0\n",
     "bad.mtl:2: '1e039' in Kd is beyond the range of a float"},
    {"NotANumber", "v 0 0 nan\n", nullptr, "bad.obj:1: bad number 'nan' in v"},
    // Lines count as the file counts them, however they end or continue.
    {"LineAfterContinuedLines", "v 0 0 \\\n0\nv 1 \\\r\n0 0\nv 1 x 0\n", nullptr,
     "bad.obj:5: bad number 'x' in v"},
    {"LineOfCarriageReturnFile", "v 0 0 0\rv 1 0 0\rv 1 x 0\r", nullptr, "bad.obj:3: bad number 'x' in v"},
    {"LineOfContinuedMtl", "mtllib bad.mtl\n", "newmtl a\nKd 1 \\\n1 1\nNs fast\n",
     "bad.mtl:4: bad number 'fast' in Ns"},
    {"WideText", std::string("\xFF\xFEv\0 \0", 6), nullptr,
     "bad.obj: is UTF-16 text; the reader takes UTF-8 or ASCII"},
    {"ZeroIndex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", nullptr,
     "bad.obj:4: vertex index 0 is not allowed (indices count from 1)"},
    {"IndexPastTheEnd", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", nullptr,
     "bad.obj:4: vertex index 4 is out of range (3 so far)"},
    {"NegativeIndexBeforeTheStart", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", nullptr,
     "bad.obj:4: vertex index -4 is out of range (3 so far)"},
    {"UvIndexOutOfRange", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", nullptr,
     "bad.obj:5: texture coordinate index 2 is out of range (1 so far)"},
    {"NormalIndexOutOfRange", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n", nullptr,
     "bad.obj:4: normal index 1 is out of range (0 so far)"},
    {"MangledCorner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2/a 3\n", nullptr, "bad.obj:4: bad face corner '2/a'"},
    {"TwoPointFace", "v 0 0 0\nv 1 0 0\nf 1 2\n", nullptr, "bad.obj:3: a face needs at least three points"},
    {"EmptyFile", "", nullptr, "bad.obj: holds no faces to export"},
    {"OnlyVertices", "v 0 0 0\n", nullptr, "bad.obj: holds no faces to export"},
    {"BinaryWithZeros",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10),
     nullptr, "bad.obj: holds binary data; an OBJ scene is text"},
    {"BinaryWithoutZeros", "\x89\x12\xfe\xff garbage\n", nullptr,
     "bad.obj:1: unreadable statement '?\?\?\?'; is this an OBJ file?"},
    {"BadSmoothingGroup", "s maybe\n", nullptr, "bad.obj:1: bad smoothing group 'maybe'"},
    {"BadMaterialNumber", "mtllib bad.mtl\n", "newmtl a\nKd 1 zero 0\n",
     "bad.mtl:2: bad number 'zero' in Kd"},
    {"MaterialStatementBeforeNewmtl", "mtllib bad.mtl\n", "Kd 1 1 1\n", "bad.mtl:1: 'Kd' before any newmtl"},
};

// Malformed cases are named by their name fields, as the scene cases are.
INSTANTIATE_TEST_SUITE_P(Malformed, BadObjTest, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(ObjReader, MissingFileNamesTheFile) {
    standin::Document doc;
    standin::ObjReadReport report;
    // No scratch folder is needed: the path is one that does not exist.
    EXPECT_FALSE(standin::ReadObjFile("/nonexistent/scene.obj", {}, doc, &report));
    // The message is the path as given, then the reason the open failed.
    EXPECT_EQ(report.messages.error, "/nonexistent/scene.obj: cannot open: No such file or directory");
}

// Forms of real files that read with one warning per kind: the document's
// first material and the warnings, in order, from the file's name on.
struct WarnedCase {
    const char *name;
    const char *obj;  // after three vertices
    const char *mtl;  // scene.mtl, read by the scene
    // Expected red, green and blue of the first material, then its alpha.
    std::array<float, 4> color_alpha;
    // Expected warnings in order, each from "scene." on.
    std::vector<std::string> warnings;
};

class WarnedFormTest : public testing::TestWithParam<WarnedCase> {};

TEST_P(WarnedFormTest, ReadsWithOneWarningPerKind) {
    const WarnedCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("scene.mtl"), c.mtl);
    // Four lines come before the case's own text, so its first line is scene.obj:5, as the
    // expected warnings count.
    WriteFile(dir.File("scene.obj"), std::string("mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n") + c.obj);
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), {}, doc, &report)) << report.messages.error;
    // Asserted first so the material read below always exists.
    ASSERT_FALSE(doc.materials.empty());
    const standin::Material &material = *doc.materials[0];
    EXPECT_EQ(material.color, (std::array<float, 3>{c.color_alpha[0], c.color_alpha[1], c.color_alpha[2]}));
    EXPECT_FLOAT_EQ(material.alpha, c.color_alpha[3]);
    std::vector<std::string> warnings;
    for (const std::string &warning : report.messages.warnings)
        warnings.push_back(warning.substr(warning.find("scene.")));
    EXPECT_EQ(warnings, c.warnings);
}

const WarnedCase kWarnedCases[] = {
    {"OpacityFromD", "usemtl m\nf 1 2 3\n", "newmtl m\nd 0.25\n", {1, 1, 1, 0.25f}, {}},
    {"OpacityFromTr", "usemtl m\nf 1 2 3\n", "newmtl m\nTr 0.25\n", {1, 1, 1, 0.75f}, {}},
    // Files that write both mean the same by them; where they differ, d is the standard one.
    {"DBeatsTrEitherWay", "usemtl m\nf 1 2 3\n", "newmtl m\nTr 0.9\nd 0.5\nTr 0.8\n", {1, 1, 1, 0.5f}, {}},
    {"OpacityClamped", "usemtl m\nf 1 2 3\n", "newmtl m\nd 1.0001\n", {1, 1, 1, 1}, {}},
    {"HaloOpacity",
     "usemtl m\nf 1 2 3\n",
     "newmtl m\nd -halo 0.6\nd -halo 0.7\n",
     {1, 1, 1, 0.7f},
     {"scene.mtl:2: d -halo (opacity that depends on the view) is read as plain d"}},
    {"ColourWithFourNumbers",
     "usemtl m\nf 1 2 3\n",
     "newmtl m\nKd 0.5 0.25 0.125 1\nKs 1 1 1 1\n",
     {0.5f, 0.25f, 0.125f, 1},
     {"scene.mtl:2: Kd with a fourth number: only the first three are read",
      "scene.mtl:3: Ks with a fourth number: only the first three are read"}},
    {"SpectralColour",
     "usemtl m\nf 1 2 3\n",
     "newmtl m\nKd spectral wood.rfl 1\n",
     {1, 1, 1, 1},
     {"scene.mtl:2: Kd spectral colours are not read (skipped here and later)"}},
    // A nameless material gets a name of its own; a nameless usemtl selects it.
    {"NamelessMaterial",
     "usemtl\nf 1 2 3\n",
     "newmtl\nKd 0 1 0\n",
     {0, 1, 0, 1},
     {"scene.mtl:1: newmtl without a name: the material is called 'unnamed'",
      "scene.obj:5: usemtl without a material name"}},
    {"UndefinedMaterialsOncePerName",
     "usemtl ghost\nf 1 2 3\nusemtl m\nusemtl ghost\nusemtl shade\nf 1 2 3\n",
     "newmtl m\n",
     {1, 1, 1, 1},
     {"scene.obj:5: usemtl 'ghost' names no material of the libraries read; it stays white",
      "scene.obj:9: usemtl 'shade' names no material of the libraries read; it stays white"}},
    {"VertexColours",
     "v 0 0 1 0.5 0.5 0.5\nv 1 0 1 0.5 0.5 0.5\nusemtl m\nf 1 2 4\n",
     "newmtl m\n",
     {1, 1, 1, 1},
     {"scene.obj:5: vertex colours are not imported (skipped here and later)"}},
    {"ExtraNormalNumberAndEmptyNormalSlots",
     "vn 0 0 1 1\nvn 0 0 1 1\nusemtl m\nf 1// 2// 3//\nf 1// 2// 3//\n",
     "newmtl m\n",
     {1, 1, 1, 1},
     {"scene.obj:5: vn with a fourth number: only the first three are read",
      "scene.obj:8: face corners with an empty normal slot, such as '1//', are read without a normal"}},
};

INSTANTIATE_TEST_SUITE_P(RealFiles, WarnedFormTest, testing::ValuesIn(kWarnedCases),
                         [](const testing::TestParamInfo<WarnedCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// Object Shared has no s line but shares an angled normal, Smooth says s 1 and Flat says s off, so
// the file itself gives 1, 1, 0.
TEST(ObjReader, ShadingOptionOverridesTheFileForEveryObject) {
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0.7 0.7\no Shared\nf 1//1 2//1 3//1\nf 1//1 4//1 2//1\n"
        "o Smooth\ns 1\nf 1 2 3\no Flat\ns off\nf 1 2 3\n";
    const std::pair<standin::ObjShading, const char *> cases[] = {{standin::ObjShading::kFromFile, "110"},
                                                                  {standin::ObjShading::kAllSmooth, "111"},
                                                                  {standin::ObjShading::kAllFlat, "000"}};
    for (const auto &[shading, expected] : cases) {
        standin::Document doc;
        standin::ObjReadReport report;
        standin::ObjReadOptions options;
        options.shading = shading;
        ASSERT_TRUE(standin::ReadObjText(obj, "s.obj", options, doc, &report)) << report.messages.error;
        std::string shadings;
        for (const auto &object : doc.objects) shadings += std::to_string(object->shading);
        // The option is printed as its number so a failure shows which of the three runs it was.
        EXPECT_EQ(shadings, expected) << static_cast<int>(shading);
    }
}

// Textures as the materials name them for the plug-in, and the files behind
// those names. The scene is scene/scene.obj in a scratch folder; paths are
// relative to that folder.
struct TextureCase {
    const char *name;
    std::vector<std::string> files;                             // texture files to make
    const char *library;                                        // where the MTL file goes
    std::vector<std::string> maps;                              // one map_Kd line per material
    std::vector<std::pair<std::string, std::string>> expected;  // per material: name, file ("" = none)
};

class TextureNameTest : public testing::TestWithParam<TextureCase> {};

// Builds the folder layout, a library with one material per map line and a scene using each, then
// checks the texture name each material keeps and the file FindTextureFile resolves it to.
TEST_P(TextureNameTest, NamesStayInsideTheOutputAndFindTheirFiles) {
    const TextureCase &c = GetParam();
    TempDir dir;
    for (const std::string &file : c.files) {
        std::filesystem::create_directories((dir.path() / file).parent_path());
        // Each texture file holds its own path as content, so every file is distinct.
        WriteFile(dir.path() / file, file);
    }
    // The mtllib path is written relative to the scene folder with forward slashes, so libraries
    // inside or outside that folder are both reachable.
    std::string mtl,
        obj = "mtllib " +
              std::filesystem::relative(dir.path() / c.library, dir.path() / "scene").generic_string() +
              "\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (std::size_t i = 0; i < c.maps.size(); ++i) {
        // Materials are named m0, m1 and so on, one per map line and each used by a face, so
        // material i pairs with expected entry i.
        mtl += "newmtl m" + std::to_string(i) + "\n" + c.maps[i] + "\n";
        obj += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    std::filesystem::create_directories((dir.path() / c.library).parent_path());
    std::filesystem::create_directories(dir.path() / "scene");
    WriteFile(dir.path() / c.library, mtl);
    WriteFile(dir.path() / "scene/scene.obj", obj);
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene/scene.obj"), {}, doc, &report)) << report.messages.error;
    // One material per map line, in library order.
    ASSERT_EQ(doc.materials.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const std::string &texture = doc.materials[i]->texture;
        EXPECT_EQ(texture, c.expected[i].first) << "material " << i;
        // An empty result means no file was found; otherwise the found file is compared relative
        // to the scratch folder.
        const std::string found = standin::FindTextureFile(doc, texture);
        EXPECT_EQ(found.empty() ? "" : std::filesystem::relative(found, dir.path()).generic_string(),
                  c.expected[i].second)
            << "material " << i;
    }
}

// LibraryFolderFirst prefers the copy beside the library, named mats/wood.png, over the one in the
// scene folder. IgnoringCase takes the case of the file on disk. UpAndOut and LibraryOutside still
// find the file outside but name it by file name alone. The Windows-style absolute path falls back
// to its file name, found in the scene folder. In Missing the names stay though no file is found,
// and the -clamp option is read past. SameNameTwoFolders and SameStemOtherExtension get a "-2"
// name because the first name, ignoring case, is already taken.
const TextureCase kTextureCases[] = {
    {"AsWritten",
     {"scene/wood.png"},
     "scene/scene.mtl",
     {"map_Kd wood.png"},
     {{"wood.png", "scene/wood.png"}}},
    {"Backslashes",
     {"scene/maps/wood.png"},
     "scene/scene.mtl",
     {"map_Kd .\\maps\\wood.png"},
     {{"maps/wood.png", "scene/maps/wood.png"}}},
    {"LibraryFolderFirst",
     {"scene/mats/wood.png", "scene/wood.png"},
     "scene/mats/lib.mtl",
     {"map_Kd wood.png"},
     {{"mats/wood.png", "scene/mats/wood.png"}}},
    {"SceneFolderNext",
     {"scene/wood.png"},
     "scene/mats/lib.mtl",
     {"map_Kd wood.png"},
     {{"wood.png", "scene/wood.png"}}},
    {"IgnoringCase",
     {"scene/Maps/Wood.PNG"},
     "scene/scene.mtl",
     {"map_Kd maps/wood.png"},
     {{"Maps/Wood.PNG", "scene/Maps/Wood.PNG"}}},
    // Outside the scene's folder, only the file name is given to the plug-in.
    {"UpAndOut",
     {"shared/wood.png"},
     "scene/scene.mtl",
     {"map_Kd ../shared/wood.png"},
     {{"wood.png", "shared/wood.png"}}},
    {"LibraryOutside",
     {"shared/wood.png"},
     "shared/lib.mtl",
     {"map_Kd wood.png"},
     {{"wood.png", "shared/wood.png"}}},
    {"AbsoluteFromAnotherMachine",
     {"scene/wood.png"},
     "scene/scene.mtl",
     {"map_Kd C:\\Users\\me\\wood.png"},
     {{"wood.png", "scene/wood.png"}}},
    {"Missing",
     {},
     "scene/scene.mtl",
     {"map_Kd ../../nowhere/wood.png", "map_Kd -clamp off maps\\stone.png"},
     {{"wood.png", ""}, {"maps/stone.png", ""}}},
    // One file, one name; two files never share a converted copy.
    {"OneFileTwice",
     {"scene/wood.png"},
     "scene/scene.mtl",
     {"map_Kd wood.png", "map_Kd ./WOOD.png"},
     {{"wood.png", "scene/wood.png"}, {"wood.png", "scene/wood.png"}}},
    {"SameNameTwoFolders",
     {"a/wood.png", "b/wood.png"},
     "scene/scene.mtl",
     {"map_Kd ../a/wood.png", "map_Kd ../b/wood.png"},
     {{"wood.png", "a/wood.png"}, {"wood-2.png", "b/wood.png"}}},
    {"SameStemOtherExtension",
     {"scene/wood.png", "scene/Wood.jpg"},
     "scene/scene.mtl",
     {"map_Kd wood.png", "map_Kd Wood.jpg"},
     {{"wood.png", "scene/wood.png"}, {"Wood-2.jpg", "scene/Wood.jpg"}}},
};

// Layout cases are named by their name fields.
INSTANTIATE_TEST_SUITE_P(Layouts, TextureNameTest, testing::ValuesIn(kTextureCases),
                         [](const testing::TestParamInfo<TextureCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// The export runs in its output folder; a file there of the texture's name
// must not stand in for the one the library names.
TEST(ObjReader, TexturesAreFoundWhereverTheExportRuns) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "out");
    WriteFile(dir.File("wood.png"), "source");
    // A file of the same name in the folder the export runs from, with different content.
    WriteFile(dir.File("out/wood.png"), "bystander");
    WriteFile(dir.File("scene.mtl"), "newmtl m\nmap_Kd wood.png\n");
    WriteFile(dir.File("scene.obj"), "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), {}, doc, &report)) << report.messages.error;
    // The current folder is saved so it can be put back straight after the lookup, before any
    // expectation runs.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path() / "out");
    // Looked up with the output folder current, so a search relative to the current folder would
    // find the bystander copy.
    const std::string found = standin::FindTextureFile(doc, doc.materials[0]->texture);
    std::filesystem::current_path(previous);
    // The content "source" shows the lookup found the copy beside the scene, not the one in out.
    EXPECT_EQ(testing_support::ReadFile(found), "source");
}

}  // namespace
