// The OBJ and MTL readers on small hand-written scenes whose documents are known.
#include "host/obj_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "host/document.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The document as one line per object: name, shading, vertices, and per face
// its points (and material when set), e.g. "Cube s1 v4 [0 3 2 1 m0]".
std::string Describe(const standin::Document &doc) {
    std::ostringstream out;
    for (const auto &object : doc.objects) {
        out << object->name << " s" << object->shading << " v" << object->vertices.size();
        for (const standin::Face &face : object->faces) {
            out << " [";
            for (std::size_t i = 0; i < face.points.size(); ++i) out << (i ? " " : "") << face.points[i];
            if (face.material >= 0) out << " m" << face.material;
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

struct ObjCase {
    const char *name;
    const char *obj;
    const char *mtl;  // written as scene.mtl beside scene.obj when not null
    bool triangulate;
    const char *expected;
};

class ObjReaderTest : public testing::TestWithParam<ObjCase> {};

TEST_P(ObjReaderTest, BuildsTheExpectedDocument) {
    const ObjCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("scene.obj"), c.obj);
    if (c.mtl != nullptr) WriteFile(dir.File("scene.mtl"), c.mtl);
    standin::Document doc;
    standin::ObjReadOptions options;
    options.triangulate = c.triangulate;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), options, doc, report)) << report.messages.error;
    EXPECT_EQ(Describe(doc), c.expected);
    EXPECT_EQ(doc.path, dir.File("scene.obj"));
}

constexpr const char *kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n";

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
     "scene s0 v5 [0 4 3] [0 3 2] [0 2 1]\n"},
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
};

INSTANTIATE_TEST_SUITE_P(Scenes, ObjReaderTest, testing::ValuesIn(kObjCases),
                         [](const testing::TestParamInfo<ObjCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// Coordinates in every form a file may hold load as the general decimal
// parser reads them, bit for bit, whichever path reads them (short decimals
// go a quicker way); indices with many leading zeros still count.
TEST(ObjReader, NumbersLoadAsTheGeneralParserReadsThem) {
    const char *const numbers[] = {
        "0.300000", "-0.000000", "16777216",    "16777217",       "16777217.0",   "0.1",
        "1.",       "+2.5",      "123456789",   "1234567.89",     "0.0000000001", "0.00000000001",
        "3.4e38",   "1e-3",      "9.999999999", "0.333333343267", "-7.000001",    "000000000012.5"};
    std::string obj;
    std::string face = "f 00000000000001";
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        obj += std::string("v ") + numbers[i] + " 0 0\n";
        if (i > 0) face += " " + std::to_string(i + 1);
    }
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjText(obj + face + "\n", "numbers.obj", {}, doc, report))
        << report.messages.error;
    const auto &vertices = doc.objects[0]->vertices;
    ASSERT_EQ(vertices.size(), std::size(numbers));
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        std::string_view text = numbers[i];
        if (text.front() == '+') text.remove_prefix(1);
        float expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(vertices[i].x), std::bit_cast<std::uint32_t>(expected))
            << numbers[i];
    }
}

TEST(ObjReader, TextureCoordinatesCountFromTheTopAndFollowTheCorners) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj = std::string(kSquare) + "f 1/1 2/2 3/3 4/4\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "square.obj", {}, doc, report)) << report.messages.error;
    const standin::Face &face = doc.objects[0]->faces[0];
    // Corners 0, 3, 2, 1 of the file: uv (0,0) (0,1) (1,1) (1,0) become v = 1 - v.
    const std::vector<float> expected = {0, 1, 0, 0, 1, 0, 1, 1};
    EXPECT_EQ(face.uv, expected);
    EXPECT_FLOAT_EQ(doc.objects[0]->vertices[3].y, 1.0f);
}

TEST(ObjReader, MaterialLibraryFillsColourSpecularPowerAndTexture) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "mats");
    WriteFile(dir.File("scene.obj"),
              "mtllib mats/lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\n");
    WriteFile(dir.File("mats/lib.mtl"),
              "newmtl wood\nKd 0.5 0.25 0.125\nKs 0.3 0.6 0.9\nNs 42\nd 0.75\nKa 1 1 1\n"
              "map_Kd -s 2 2 1 -clamp on wood grain.png\nnewmtl grey\nKd 0.5\n");
    standin::Document doc;
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(dir.File("scene.obj"), {}, doc, report)) << report.messages.error;
    ASSERT_EQ(doc.materials.size(), 2u);
    const standin::Material &wood = *doc.materials[0];
    EXPECT_EQ(wood.name, "wood");
    EXPECT_EQ(wood.color, (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
    EXPECT_FLOAT_EQ(wood.specular, 0.6f);
    EXPECT_FLOAT_EQ(wood.power, 42.0f);
    EXPECT_FLOAT_EQ(wood.alpha, 0.75f);
    // Relative to the scene's folder, so the host finds it beside the scene.
    EXPECT_EQ(wood.texture, "mats/wood grain.png");
    EXPECT_EQ(doc.materials[1]->color, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(report.messages.warnings.empty());
}

TEST(ObjReader, UnknownStatementsWarnOncePerKind) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\ncstype bezier\nl 1 2\ncstype bezier\nl 2 3\nf 1 2 3\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "w.obj", {}, doc, report)) << report.messages.error;
    ASSERT_EQ(report.messages.warnings.size(), 2u);
    EXPECT_EQ(report.messages.warnings[0],
              "w.obj:4: statement 'cstype' is not imported (skipped here and later)");
    EXPECT_EQ(report.messages.warnings[1], "w.obj:5: statement 'l' (lines and points) is not imported");
}

TEST(ObjReader, MissingLibraryIsAWarningAndItsMaterialsStayWhite) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj = "mtllib nowhere.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "/nonexistent/m.obj", {}, doc, report)) << report.messages.error;
    ASSERT_EQ(report.messages.warnings.size(), 1u);
    EXPECT_NE(report.messages.warnings[0].find("nowhere.mtl"), std::string::npos);
    ASSERT_EQ(doc.materials.size(), 1u);
    EXPECT_EQ(doc.materials[0]->color, (std::array<float, 3>{1, 1, 1}));
}

TEST(ObjReader, LargeFacesAreCountedPerObject) {
    standin::Document doc;
    standin::ObjReadReport report;
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0 0\no A\nf 1 2 3\no B\nf 1 2 3 4 5\n"
        "f 5 4 3 2 1\n";
    ASSERT_TRUE(standin::ReadObjText(obj, "n.obj", {}, doc, report));
    EXPECT_EQ(report.large_faces, (std::vector<std::size_t>{0, 2}));
}

struct BadCase {
    const char *name;
    std::string obj;
    const char *mtl;
    const char *error;  // the whole message
};

class BadObjTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadObjTest, StopsWithFileLineAndProblem) {
    const BadCase &c = GetParam();
    TempDir dir;
    const std::string path = dir.File("bad.obj");
    WriteFile(path, c.obj);
    if (c.mtl != nullptr) WriteFile(dir.File("bad.mtl"), c.mtl);
    standin::Document doc;
    standin::ObjReadReport report;
    EXPECT_FALSE(standin::ReadObjFile(path, {}, doc, report));
    std::string error = report.messages.error;
    // Messages name the file by the path given; compare from its name on.
    const std::size_t at = error.find("bad.");
    ASSERT_NE(at, std::string::npos) << error;
    EXPECT_EQ(error.substr(at), c.error);
}

const BadCase kBadCases[] = {
    {"BadNumber", "v 0 0 0\nv 1 x 0\n", nullptr, "bad.obj:2: bad number 'x' in v"},
    {"HalfANumber", "v 0 0 0.5.5\n", nullptr, "bad.obj:1: bad number '0.5.5' in v"},
    {"TooFewNumbers", "v 0 0\n", nullptr, "bad.obj:1: v needs three numbers"},
    {"HugeNumber", "v 0 0 1e99\n", nullptr, "bad.obj:1: bad number '1e99' in v"},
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

INSTANTIATE_TEST_SUITE_P(Malformed, BadObjTest, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(ObjReader, MissingFileNamesTheFile) {
    standin::Document doc;
    standin::ObjReadReport report;
    EXPECT_FALSE(standin::ReadObjFile("/nonexistent/scene.obj", {}, doc, report));
    EXPECT_EQ(report.messages.error, "/nonexistent/scene.obj: cannot open: No such file or directory");
}

}  // namespace
