/*
 * Tests the SDF text the exporter writes, mostly byte for byte once line ends become CR LF.
 * WriteFirstModel writes the document's first object as a lone Model block through a TextWriter
 * and reads the file back. ModelCase table entries list pieces that ExpectPiecesInOrder must find
 * at line starts, in order, so each case pins only the lines it names. Other tests export whole
 * documents with ExportDocument. The axis tests read the result back with ovx_converter::SdfReader
 * and use the small double vector helpers to check that every corner normal agrees with its
 * triangle's winding and points outwards.
 */
#include "export/sdf_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "converter/sdf_reader.h"
#include "export/export_document.h"
#include "export/text_writer.h"
#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// The file stores every line end as CR LF.
std::string Crlf(const std::string &text) {
    // Puts a CR before every LF, so expected text can be written with plain LF; a CR already in
    // the text is kept as it is.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The three identity rows of a NodeTransform's Matrix3; the fourth Point3, the translation, is
// added by each block.
const std::string kMatrixHead =
    "\tMatrix3 \n\t{ \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t1.000000 0.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 1.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 1.000000 \n\t\t} \n";
const std::string kZeroTranslation = "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} \n";
// Opens a material colour block at the material's five-tab indent.
const std::string kColorHead = "\t\t\t\t\tColor \n\t\t\t\t\t{ \n";

// One Point3 entry at the four-tab indent of the Positions and Normals lists.
std::string Point3(const std::string &values) {
    return "\t\t\t\tPoint3 \n\t\t\t\t{ \n\t\t\t\t\t" + values + " \n\t\t\t\t} \n";
}
// One Point2 entry at the four-tab indent of the TexCoords list.
std::string Point2(const std::string &values) {
    return "\t\t\t\tPoint2 \n\t\t\t\t{ \n\t\t\t\t\t" + values + " \n\t\t\t\t} \n";
}
// Double vectors for the winding and outward checks of the axis tests.
struct Vec {
    double x, y, z;
};
Vec Add(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Scaled(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Concatenates times copies of text, for runs of identical normals and texture coordinates.
std::string Repeat(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class SdfWriterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1);
        standin::Options() = standin::ExportOptions{};
    }
    void TearDown() override { standin::StopRecordingCalls(); }

    // The bytes WriteModel puts on disk for the document's first object.
    std::string WriteFirstModel(standin::Document &doc,
                                const FileDialogInfo &record = DefaultDialogRecord()) {
        // Every call rewrites the same model.sdf, so a test calling twice reads only the latest
        // model. No scene head is written, so the text starts at Model.
        const std::string path = dir_.File("model.sdf");
        TextWriter writer;
        EXPECT_TRUE(writer.Open(path.c_str()));
        WriteModel(writer, &doc, doc.objects[0].get(), record);
        EXPECT_TRUE(writer.Close());
        return ReadFile(path);
    }

    TempDir dir_;
};

// Triangle and corner numbers run past several decimal carries (9, 99, 999).
TEST_F(SdfWriterTest, NumbersOfManyTrianglesCountThroughEveryCarry) {
    standin::Document doc;
    standin::Object &object = doc.AddObject("strip");
    constexpr int kQuads = 520;  // 1040 triangles, corners up to 3119
    for (int i = 0; i <= kQuads; ++i) {
        object.vertices.push_back({static_cast<float>(i), 0, 0});
        object.vertices.push_back({static_cast<float>(i), 1, 0});
    }
    // Quad i runs 2i, 2i+2, 2i+3, 2i+1 along the strip, so each quad shares an edge with the next.
    for (int i = 0; i < kQuads; ++i) object.AddFace({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    const std::string text = WriteFirstModel(doc);

    std::string normals, texcoords, materials, positions;
    // Triangle t owns corners 3t to 3t+2 in both the normal and the texture lists; with no
    // materials, every face's material is 0.
    for (int t = 0; t < 2 * kQuads; ++t) {
        const std::string corners =
            std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2);
        normals += "\t\t\t\t" + corners + " /* Face Normals: " + std::to_string(t) + " */ \r\n";
        texcoords += "\t\t\t\t" + corners + " /* Face TexCoords: " + std::to_string(t) + " */ \r\n";
        materials += "\t\t\t\t0 /* Face Material " + std::to_string(t) + " */ \r\n";
        const int q = t / 2;
        // Quad q with points a=2q, b=2q+2, c=2q+3 and d=2q+1 is split along a-c into (a, b, c) and
        // (a, c, d). Each is written with its last two corners swapped: a c b and a d c.
        const std::string indices =
            t % 2 == 0
                ? std::to_string(2 * q) + " " + std::to_string(2 * q + 3) + " " + std::to_string(2 * q + 2)
                : std::to_string(2 * q) + " " + std::to_string(2 * q + 1) + " " + std::to_string(2 * q + 3);
        positions += "\t\t\t\t" + indices + " /* Face Positions " + std::to_string(t) + " */ \r\n";
    }
    EXPECT_NE(text.find(normals), std::string::npos);
    EXPECT_NE(text.find(texcoords), std::string::npos);
    EXPECT_NE(text.find(materials), std::string::npos);
    EXPECT_NE(text.find(positions), std::string::npos);
}

TEST_F(SdfWriterTest, ModelOfATexturedTriangleIsWrittenByteForByte) {
    standin::Document doc;
    standin::Material &oak = doc.AddMaterial("oak");
    oak.color = {0.5f, 0.25f, 1.0f};
    oak.specular = 0.8f;
    oak.power = 5;
    oak.texture = "wood.bmp";
    standin::Object &box = doc.AddObject("box");
    box.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    // Traced through the expected text: the colour stands for ambient, diffuse, specular and
    // emissive. Specular 0.8 is written as Power, and power 5 as Shinniness Pct 0.05, that is 5 x
    // 0.01. wood.bmp becomes wood.tga.
    box.AddFace({0, 1, 2}, 0, {0.25f, 0.75f, 0.5f, 0.0f, 1.0f, 1.0f});

    const std::string colors = "\t\t\t\t\t\t0.500000 0.250000 1.000000 \n";
    // The vertex (1, 0, 0) comes out as -1 because x is negated. To keep the triangle facing the
    // same way, its corners go out as 0 2 1, and each texture coordinate follows its corner in
    // that order with v negated: (0.25, 0.75) becomes 0.25 -0.75.
    const std::string expected =
        "Model \n{ \n"
        "\t\"box\" /* Name */ \n"
        "\t\"<NULL>\" /* Parent Name */ \n" +
        kMatrixHead + kZeroTranslation +
        "\t} /* NodeTransform */ \n"
        "\tMeshGroup[1] \n\t{ \n"
        "\t\tMesh \n\t\t{ \n"
        "\t\t\tMaterialArray[1] \n\t\t\t{ \n"
        "\t\t\t\tMaterial \n\t\t\t\t{ \n"
        "\t\t\t\t\t\"oak\" \n" +
        kColorHead + colors + "\t\t\t\t\t} /* Ambient */ \n\t\t\t\t\t1.000000 \n" + kColorHead + colors +
        "\t\t\t\t\t} /* Diffuse */ \n\t\t\t\t\t1.000000 \n" + kColorHead + colors +
        "\t\t\t\t\t} /* Specular */ \n\t\t\t\t\t1.000000 \n"
        "\t\t\t\t\t0.800000 /* Power */ \n"
        "\t\t\t\t\t1.000000 /* Opacity */ \n"
        "\t\t\t\t\t0.000000 /* Opacity Pct */ \n"
        "\t\t\t\t\t0.050000 /* Shinniness Pct */ \n" +
        kColorHead + colors +
        "\t\t\t\t\t} /* Emmisive */ \n"
        "\t\t\t\t\tTextureUnits[1] \n\t\t\t\t\t{ \n"
        "\t\t\t\t\t\tTexmap \n\t\t\t\t\t\t{ \n"
        "\t\t\t\t\t\t\t\"Diffuse\" /* TexType */ \n"
        "\t\t\t\t\t\t\t1.000000 /* Tex Pct */ \n"
        "\t\t\t\t\t\t\tTexture \n\t\t\t\t\t\t\t{ \n"
        "\t\t\t\t\t\t\t\t\"wood.tga\" \n\t\t\t\t\t\t\t} \n"
        "\t\t\t\t\t\t}\n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n"
        "\t\t\t} \n\t\t\tMeshFormat \n\t\t\t{ \n"
        "\t\t\t\t1 /* Num Faces */ \n"
        "\t\t\t\t1 /* Face Positions */ \n"
        "\t\t\t\t1 /* Face Normals */ \n"
        "\t\t\t\t1 /* Face TexCoords */ \n"
        "\t\t\t\t1 /* Face Materials */ \n"
        "\t\t\t\t3 /* Num Positions */ \n"
        "\t\t\t\t3 /* Num Normals */ \n"
        "\t\t\t\t3 /* Num TexCoords */ \n"
        "\t\t\t\t0 /* Num BaseVertices */ \n"
        "\t\t\t\t0 /* Has VertexWeights */ \n\t\t\t} \n"
        "\t\t\tFacePositions[1] \n\t\t\t{ \n"
        "\t\t\t\t0 2 1 /* Face Positions 0 */ \n"
        "\t\t\t} /* Face Positions */ \n"
        "\t\t\tFaceNormals[1] \n\t\t\t{ \n"
        "\t\t\t\t0 1 2 /* Face Normals: 0 */ \n"
        "\t\t\t} /* Face Normals */ \n"
        "\t\t\tFaceTexCoords[1] \n\t\t\t{ \n"
        "\t\t\t\t0 1 2 /* Face TexCoords: 0 */ \n"
        "\t\t\t} /* FaceTexCoords */ \n"
        "\t\t\tFaceMaterials[1] \n\t\t\t{ \n"
        "\t\t\t\t0 /* Face Material 0 */ \n"
        "\t\t\t} /* FaceMaterials */ \n"
        "\t\t\tPositions[3] \n\t\t\t{ \n" +
        Point3("-1.000000 0.000000 0.000000") + Point3("0.000000 0.000000 0.000000") +
        Point3("0.000000 1.000000 0.000000") +
        "\t\t\t} /* Positions */ \n"
        "\t\t\tNormals[3] \n\t\t\t{ \n" +
        Point3("0.000000 0.000000 1.000000") + Point3("0.000000 0.000000 1.000000") +
        Point3("0.000000 0.000000 1.000000") +
        "\t\t\t} /* Normals  */ \n"
        "\t\t\tTexCoords[3] \n\t\t\t{ \n" +
        Point2("0.250000 -0.750000") + Point2("1.000000 -1.000000") + Point2("0.500000 0.000000") +
        "\t\t\t} /* TexCoords  */ \n"
        "\t\t} \n\t} /* Mesh Group */ \n"
        "} /* Model */  \n";
    EXPECT_EQ(WriteFirstModel(doc), Crlf(expected));
}

// One small document and the text its first model must hold: each expected
// piece is one or more whole lines, found in this order.
struct ModelCase {
    const char *name;
    std::function<void(standin::Document &)> build;
    std::vector<std::string> pieces;
};

// Each piece is searched from the end of the previous match, so order matters. A hit that neither
// starts the text nor follows an LF is passed over, so a four-tab piece cannot match from the
// second tab of a five-tab line. The first missing piece ends the check, since later pieces would
// be searched from the wrong place.
void ExpectPiecesInOrder(const std::string &text, const std::vector<std::string> &pieces) {
    std::size_t from = 0;
    for (const std::string &piece : pieces) {
        const std::string wanted = Crlf(piece);
        std::size_t at = text.find(wanted, from);
        // A piece starts a line.
        while (at != std::string::npos && at > 0 && text[at - 1] != '\n') at = text.find(wanted, at + 1);
        if (at == std::string::npos) {
            ADD_FAILURE() << "missing, or out of order:\n" << piece;
            return;
        }
        from = at + wanted.size();
    }
}

// Runs SdfWriterTest's SetUp and WriteFirstModel once for each ModelCase.
class ModelTableTest : public SdfWriterTest, public testing::WithParamInterface<ModelCase> {};

TEST_P(ModelTableTest, WritesTheExpectedLines) {
    standin::Document doc;
    GetParam().build(doc);
    ExpectPiecesInOrder(WriteFirstModel(doc), GetParam().pieces);
}

// Adds an object named o with the given vertices and no faces; each case adds faces to the result.
standin::Object &Flat(standin::Document &doc, std::vector<standin::Vec3> vertices) {
    standin::Object &object = doc.AddObject("o");
    object.vertices = std::move(vertices);
    return object;
}

// Ten distinct positions in the plane z = 1, with x = i and y = i*i mod 7.
std::vector<standin::Vec3> TenVertices() {
    std::vector<standin::Vec3> v;
    for (int i = 0; i < 10; ++i) v.push_back({static_cast<float>(i), static_cast<float>(i * i % 7), 1});
    return v;
}

// The block written for a missing material: white in every colour, power and shininess 0, and no
// TextureUnits block, under the name in its first line.
const std::string kDefaultMaterial =
    "\t\t\tMaterialArray[1] \n\t\t\t{ \n"
    "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"Zizaredede\" \n" +
    kColorHead +
    "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Ambient */ \n\t\t\t\t\t1.000000 \n" +
    kColorHead +
    "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Diffuse */ \n\t\t\t\t\t1.000000 \n" +
    kColorHead +
    "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Specular */ \n\t\t\t\t\t1.000000 \n" +
    "\t\t\t\t\t0.000000 /* Power */ \n\t\t\t\t\t1.000000 /* Opacity */ \n\t\t\t\t\t0.000000 /* Opacity Pct "
    "*/ \n"
    "\t\t\t\t\t0.000000 /* Shinniness Pct */ \n" +
    kColorHead + "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Emmisive */ \n\t\t\t\t} \n" +
    "\t\t\t} \n\t\t\tMeshFormat \n";

INSTANTIATE_TEST_SUITE_P(
    Meshes, ModelTableTest,
    testing::Values(
        ModelCase{"triangle_and_quad",
                  [](standin::Document &doc) {
                      // Ten vertices, but faces on only seven: Num Positions still counts all ten,
                      // while normals and texture coordinates count the nine corners of three
                      // triangles.
                      standin::Object &o = Flat(doc, TenVertices());
                      o.AddFace({4, 7, 9});
                      // The quad 1 2 3 5 splits along 1-3 into (1, 2, 3) and (1, 3, 5), written 1
                      // 3 2 and 1 5 3.
                      o.AddFace({1, 2, 3, 5});
                  },
                  {"\t\t\t\t3 /* Num Faces */ \n", "\t\t\t\t10 /* Num Positions */ \n",
                   "\t\t\t\t9 /* Num Normals */ \n\t\t\t\t9 /* Num TexCoords */ \n",
                   "\t\t\tFacePositions[3] \n\t\t\t{ \n"
                   "\t\t\t\t4 9 7 /* Face Positions 0 */ \n"
                   "\t\t\t\t1 3 2 /* Face Positions 1 */ \n"
                   "\t\t\t\t1 5 3 /* Face Positions 2 */ \n"
                   "\t\t\t} /* Face Positions */ \n"
                   "\t\t\tFaceNormals[3] \n\t\t\t{ \n"
                   "\t\t\t\t0 1 2 /* Face Normals: 0 */ \n"
                   "\t\t\t\t3 4 5 /* Face Normals: 1 */ \n"
                   "\t\t\t\t6 7 8 /* Face Normals: 2 */ \n"
                   "\t\t\t} /* Face Normals */ \n"
                   "\t\t\tFaceTexCoords[3] \n\t\t\t{ \n"
                   "\t\t\t\t0 1 2 /* Face TexCoords: 0 */ \n"
                   "\t\t\t\t3 4 5 /* Face TexCoords: 1 */ \n"
                   "\t\t\t\t6 7 8 /* Face TexCoords: 2 */ \n"
                   "\t\t\t} /* FaceTexCoords */ \n"
                   "\t\t\tFaceMaterials[3] \n\t\t\t{ \n"
                   "\t\t\t\t0 /* Face Material 0 */ \n"
                   "\t\t\t\t0 /* Face Material 1 */ \n"
                   "\t\t\t\t0 /* Face Material 2 */ \n"
                   "\t\t\t} /* FaceMaterials */ \n"
                   "\t\t\tPositions[10] \n",
                   "\t\t\tNormals[9] \n", "\t\t\tTexCoords[9] \n"}},
        ModelCase{"two_point_face_is_left_out",
                  [](standin::Document &doc) {
                      // The two-point face is dropped from every face list, yet the points only it
                      // used, (5, 5, 5) and (6, 6, 6), stay in Positions with x negated.
                      standin::Object &o = Flat(doc, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}});
                      o.AddFace({3, 4});
                      o.AddFace({0, 1, 2}, 0, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
                  },
                  {"\t\t\t\t1 /* Num Faces */ \n", "\t\t\t\t5 /* Num Positions */ \n",
                   "\t\t\t\t3 /* Num Normals */ \n\t\t\t\t3 /* Num TexCoords */ \n",
                   "\t\t\tFacePositions[1] \n\t\t\t{ \n\t\t\t\t0 2 1 /* Face Positions 0 */ \n"
                   "\t\t\t} /* Face Positions */ \n",
                   "\t\t\tFaceMaterials[1] \n\t\t\t{ \n\t\t\t\t0 /* Face Material 0 */ \n"
                   "\t\t\t} /* FaceMaterials */ \n",
                   "\t\t\tPositions[5] \n",
                   Point3("-5.000000 5.000000 5.000000") + Point3("-6.000000 6.000000 6.000000") +
                       "\t\t\t} /* Positions */ \n\t\t\tNormals[3] \n\t\t\t{ \n" +
                       Point3("0.000000 0.000000 1.000000") + Point3("0.000000 0.000000 1.000000") +
                       Point3("0.000000 0.000000 1.000000") +
                       "\t\t\t} /* Normals  */ \n\t\t\tTexCoords[3] \n\t\t\t{ \n" +
                       Point2("0.500000 -0.500000") + Point2("0.500000 -0.500000") +
                       Point2("0.500000 -0.500000") + "\t\t\t} /* TexCoords  */ \n"}},
        // A pentagon notched at point 2, clockwise seen from +z, and a triangle
        // after it: the pentagon's three triangles keep its winding, material and
        // normal, and its corners' texture coordinates.
        ModelCase{
            "concave_pentagon_becomes_three_triangles",
            [](standin::Document &doc) {
                // Traced: the pentagon splits into (0, 1, 2), (2, 3, 4) and (2, 4, 0), none of
                // them covering the notch, written 0 2 1, 2 4 3 and 2 0 4. The triangle 4 5 3
                // becomes 4 3 5.
                doc.AddMaterial("a");
                doc.AddMaterial("b");
                standin::Object &o =
                    Flat(doc, {{0, 0, 0}, {0, 2, 0}, {1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {3, 0, 0}});
                o.AddFace({0, 1, 2, 3, 4}, 1, {0, 0, 0.25f, 0.125f, 0.5f, 0.25f, 0.75f, 0.375f, 1, 0.5f});
                // This triangle runs anticlockwise seen from +z, opposite to the pentagon, so its
                // three normals are -z. It was given no texture coordinates, so its three are 0 0.
                o.AddFace({4, 5, 3}, 0);
            },
            {"\t\t\t\t4 /* Num Faces */ \n", "\t\t\t\t6 /* Num Positions */ \n",
             "\t\t\t\t12 /* Num Normals */ \n\t\t\t\t12 /* Num TexCoords */ \n",
             "\t\t\tFacePositions[4] \n\t\t\t{ \n"
             "\t\t\t\t0 2 1 /* Face Positions 0 */ \n"
             "\t\t\t\t2 4 3 /* Face Positions 1 */ \n"
             "\t\t\t\t2 0 4 /* Face Positions 2 */ \n"
             "\t\t\t\t4 3 5 /* Face Positions 3 */ \n"
             "\t\t\t} /* Face Positions */ \n",
             "\t\t\t\t9 10 11 /* Face Normals: 3 */ \n",
             "\t\t\tFaceMaterials[4] \n\t\t\t{ \n"
             "\t\t\t\t1 /* Face Material 0 */ \n"
             "\t\t\t\t1 /* Face Material 1 */ \n"
             "\t\t\t\t1 /* Face Material 2 */ \n"
             "\t\t\t\t0 /* Face Material 3 */ \n"
             "\t\t\t} /* FaceMaterials */ \n",
             "\t\t\tNormals[12] \n\t\t\t{ \n" + Repeat(Point3("0.000000 0.000000 1.000000"), 9) +
                 Repeat(Point3("0.000000 0.000000 -1.000000"), 3) + "\t\t\t} /* Normals  */ \n" +
                 "\t\t\tTexCoords[12] \n\t\t\t{ \n" + Point2("0.000000 0.000000") +
                 Point2("0.500000 -0.250000") + Point2("0.250000 -0.125000") + Point2("0.500000 -0.250000") +
                 Point2("1.000000 -0.500000") + Point2("0.750000 -0.375000") + Point2("0.500000 -0.250000") +
                 Point2("0.000000 0.000000") + Point2("1.000000 -0.500000") +
                 Repeat(Point2("0.000000 0.000000"), 3) + "\t\t\t} /* TexCoords  */ \n"}},
        // The same pentagon, smooth, with a triangle standing on its edge 4-0:
        // at vertices 0 and 4 two of the pentagon's triangles meet the standing
        // one, so the pentagon weighs twice there: (0, 1, 2) normalised.
        ModelCase{"smooth_pentagon_triangles_count_as_faces",
                  [](standin::Document &doc) {
                      // At vertex 0 the sum is two pentagon triangles' (0, 0, 1) plus the standing
                      // triangle's (0, 1, 0), giving (0, 1, 2). Its length is sqrt 5, so the
                      // normal is 1/sqrt 5 = 0.447214 and 2/sqrt 5 = 0.894427. Vertex 2 touches
                      // only pentagon triangles and keeps (0, 0, 1); vertex 5 touches only the
                      // standing triangle and keeps (0, 1, 0).
                      standin::Object &o =
                          Flat(doc, {{0, 0, 0}, {0, 2, 0}, {1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {1, 0, 1}});
                      o.shading = 1;
                      o.smooth_angle = 180;
                      o.AddFace({0, 1, 2, 3, 4});
                      o.AddFace({0, 4, 5});
                  },
                  {"\t\t\tNormals[12] \n\t\t\t{ \n" + Point3("0.000000 0.447214 0.894427") +
                   Point3("0.000000 0.000000 1.000000") + Point3("0.000000 0.000000 1.000000") +
                   Point3("0.000000 0.000000 1.000000") + Point3("0.000000 0.447214 0.894427") +
                   Point3("0.000000 0.000000 1.000000") + Point3("0.000000 0.000000 1.000000") +
                   Point3("0.000000 0.447214 0.894427") + Point3("0.000000 0.447214 0.894427") +
                   Point3("0.000000 0.447214 0.894427") + Point3("0.000000 1.000000 0.000000") +
                   Point3("0.000000 0.447214 0.894427") + "\t\t\t} /* Normals  */ \n"}},
        // A dart whose notch is its point 3: the p0-p2 split would cover the
        // notch and leave the dart, so it is split along p1-p3, the corners'
        // normals and texture coordinates following.
        ModelCase{
            "concave_quad_is_split_inside",
            [](standin::Document &doc) {
                // The dart (0,0), (1,3), (2,0), (1,1) splits into (1, 2, 3) and (1, 3, 0), written
                // 1 3 2 and 1 0 3. The texture coordinates of corners 1, 3, 2 and 1, 0, 3 follow
                // in that order, with v negated.
                standin::Object &o = Flat(doc, {{0, 0, 0}, {1, 3, 0}, {2, 0, 0}, {1, 1, 0}});
                o.AddFace({0, 1, 2, 3}, 0, {0, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f});
            },
            {"\t\t\tFacePositions[2] \n\t\t\t{ \n"
             "\t\t\t\t1 3 2 /* Face Positions 0 */ \n"
             "\t\t\t\t1 0 3 /* Face Positions 1 */ \n"
             "\t\t\t} /* Face Positions */ \n",
             "\t\t\tNormals[6] \n\t\t\t{ \n" + Repeat(Point3("0.000000 0.000000 1.000000"), 6) +
                 "\t\t\t} /* Normals  */ \n\t\t\tTexCoords[6] \n\t\t\t{ \n" + Point2("0.250000 -0.500000") +
                 Point2("0.750000 -0.500000") + Point2("0.500000 -0.500000") + Point2("0.250000 -0.500000") +
                 Point2("0.000000 -0.500000") + Point2("0.750000 -0.500000") +
                 "\t\t\t} /* TexCoords  */ \n"}},
        ModelCase{"face_materials_outside_the_list_are_0",
                  [](standin::Document &doc) {
                      doc.AddMaterial("a");
                      doc.AddMaterial("b");
                      standin::Object &o = Flat(doc, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
                      // Indices -1, 2 and 1000 lie outside the two materials and become 0. The
                      // quad's index 1 is kept for both of its triangles, so four faces give five
                      // entries.
                      o.AddFace({0, 1, 2}, -1);
                      o.AddFace({0, 1, 2, 3}, 1);
                      o.AddFace({0, 1, 2}, 2);
                      o.AddFace({0, 1, 2}, 1000);
                  },
                  {"\t\t\tMaterialArray[2] \n",
                   "\t\t\tFaceMaterials[5] \n\t\t\t{ \n"
                   "\t\t\t\t0 /* Face Material 0 */ \n"
                   "\t\t\t\t1 /* Face Material 1 */ \n"
                   "\t\t\t\t1 /* Face Material 2 */ \n"
                   "\t\t\t\t0 /* Face Material 3 */ \n"
                   "\t\t\t\t0 /* Face Material 4 */ \n"
                   "\t\t\t} /* FaceMaterials */ \n"}},
        ModelCase{"document_without_materials",
                  [](standin::Document &doc) {
                      standin::Object &o = Flat(doc, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
                      // Material 1 is asked for with no materials in the document, so one default
                      // material block is written and the face index becomes 0.
                      o.AddFace({0, 1, 2}, 1);
                  },
                  {"\t\tMesh \n\t\t{ \n" + kDefaultMaterial, "\t\t\t\t0 /* Face Material 0 */ \n"}},
        ModelCase{"textured_and_untextured_materials",
                  [](standin::Document &doc) {
                      doc.AddMaterial("plain");
                      // Only the last extension changes: the dot in the folder name maps.old
                      // stays, and wood.bmp becomes wood.tga. The untextured material still gets
                      // an empty TextureUnits[0] block.
                      doc.AddMaterial("grain").texture = "C:\\maps.old\\wood.bmp";
                      // An object with no vertices is enough to have the material list written.
                      Flat(doc, {});
                  },
                  {"\t\t\t\t\t\"plain\" \n",
                   "\t\t\t\t\tTextureUnits[0] \n\t\t\t\t\t{ \n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n"
                   "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"grain\" \n",
                   "\t\t\t\t\tTextureUnits[1] \n\t\t\t\t\t{ \n",
                   "\t\t\t\t\t\t\t\t\"C:\\maps.old\\wood.tga\" \n\t\t\t\t\t\t\t} \n"
                   "\t\t\t\t\t\t}\n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n"
                   "\t\t\t} \n\t\t\tMeshFormat \n"}},
        ModelCase{"number_formats",
                  [](standin::Document &doc) {
                      // Through x negation, 0.0000001 becomes a tiny negative and keeps its minus
                      // sign, and -0.0078125 becomes 0.0078125 and rounds up to 0.007813. The
                      // negated zeros print without a sign.
                      standin::Object &o =
                          Flat(doc, {{1, 2, 3}, {0, 0, 0}, {0.0000001f, 1, 0}, {-0.0078125f, 0.0078125f, 0}});
                      // With corners written 0 2 1, the second texture entry is corner 2,
                      // (0.0078125, -0.0078125), whose negated v rounds to 0.007813; corner 1's v
                      // of 0 prints 0.000000.
                      o.AddFace({0, 1, 2}, 0, {0.25f, 0.75f, 0.25f, 0.0f, 0.0078125f, -0.0078125f});
                  },
                  {"\t\t\tPositions[4] \n\t\t\t{ \n" + Point3("-1.000000 2.000000 3.000000") +
                       Point3("0.000000 0.000000 0.000000") + Point3("-0.000000 1.000000 0.000000") +
                       Point3("0.007813 0.007813 0.000000") + "\t\t\t} /* Positions */ \n",
                   "\t\t\tTexCoords[3] \n\t\t\t{ \n" + Point2("0.250000 -0.750000") +
                       Point2("0.007813 0.007813") + Point2("0.250000 0.000000")}},
        ModelCase{"object_without_faces",
                  [](standin::Document &doc) {
                      // Every face list is empty with a count of 0, yet both vertices are written
                      // and the model closes as usual.
                      Flat(doc, {{1, 2, 3}, {4, 5, 6}});
                  },
                  {"\t\t\t\t0 /* Num Faces */ \n", "\t\t\t\t2 /* Num Positions */ \n",
                   "\t\t\t\t0 /* Num Normals */ \n\t\t\t\t0 /* Num TexCoords */ \n",
                   "\t\t\tFacePositions[0] \n\t\t\t{ \n\t\t\t} /* Face Positions */ \n"
                   "\t\t\tFaceNormals[0] \n\t\t\t{ \n\t\t\t} /* Face Normals */ \n"
                   "\t\t\tFaceTexCoords[0] \n\t\t\t{ \n\t\t\t} /* FaceTexCoords */ \n"
                   "\t\t\tFaceMaterials[0] \n\t\t\t{ \n\t\t\t} /* FaceMaterials */ \n"
                   "\t\t\tPositions[2] \n\t\t\t{ \n" +
                       Point3("-1.000000 2.000000 3.000000") + Point3("-4.000000 5.000000 6.000000") +
                       "\t\t\t} /* Positions */ \n"
                       "\t\t\tNormals[0] \n\t\t\t{ \n\t\t\t} /* Normals  */ \n"
                       "\t\t\tTexCoords[0] \n\t\t\t{ \n\t\t\t} /* TexCoords  */ \n"
                       "\t\t} \n\t} /* Mesh Group */ \n} /* Model */  \n"}},
        ModelCase{"empty_material_slot_is_the_default_material",
                  [](standin::Document &doc) {
                      doc.AddMaterial("first");
                      // A null slot in the material list takes its place in the array as the
                      // default material block, so the count stays 2.
                      doc.materials.emplace_back();
                      Flat(doc, {});
                  },
                  {"\t\t\tMaterialArray[2] \n", "\t\t\t\t\t\"first\" \n",
                   "\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n"
                   "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"Zizaredede\" \n",
                   "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Emmisive */ \n\t\t\t\t} \n"
                   "\t\t\t} \n\t\t\tMeshFormat \n"}},
        ModelCase{"smooth_quad_corners_in_triangle_order",
                  [](standin::Document &doc) {
                      // Two triangles folded 45 degrees along the edge 1-2, merged there.
                      standin::Object &o = Flat(doc, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}});
                      o.shading = 1;
                      o.smooth_angle = 180;
                      // Normals before x negation: (0, 0, -1) for the first triangle and (1, 0,
                      // -1)/sqrt 2 for the folded one. Vertices 1 and 2 are shared, so their
                      // corners get the bisector of the 45 degree fold, 22.5 degrees from each:
                      // sin 22.5 = 0.382683, cos 22.5 = 0.923880. Corners follow the written
                      // triangles 0 2 1 and 1 2 4, so only the first and the last corner are
                      // unmerged.
                      o.AddFace({0, 1, 2});
                      o.AddFace({1, 4, 2});
                  },
                  {"\t\t\tNormals[6] \n\t\t\t{ \n" + Point3("0.000000 0.000000 -1.000000") +
                   Point3("-0.382683 0.000000 -0.923880") + Point3("-0.382683 0.000000 -0.923880") +
                   Point3("-0.382683 0.000000 -0.923880") + Point3("-0.382683 0.000000 -0.923880") +
                   Point3("-0.707107 0.000000 -0.707107") + "\t\t\t} /* Normals  */ \n"}}),
    [](const testing::TestParamInfo<ModelCase> &param) { return std::string(param.param.name); });

// Output axes z, -y, x at scale 2 turn the host's +z towards the file's +x
// (written negated); a mirror keeps the normal but reverses the corners.
TEST_F(SdfWriterTest, AxisConversionTurnsNormalsWithThePositions) {
    standin::Document doc;
    standin::Object &o = Flat(doc, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    o.AddFace({0, 1, 2});
    FileDialogInfo record = DefaultDialogRecord();
    record.axis_1 = 4;   // x takes z
    record.axis_2 = -2;  // y takes -y
    record.axis_3 = 1;   // z takes x
    const float scale = 2.0f;
    // The scale travels in host_field_1 as the bits of a float.
    std::memcpy(&record.host_field_1, &scale, sizeof scale);
    // Traced: (1, 0, 0) maps to (0, 0, 1) times 2, and (0, 1, 0) to (0, -1, 0) times 2. The host's
    // +z normal becomes +x, written -1. The map z, -y, x is a rotation, so the usual 0 2 1 order
    // stays.
    ExpectPiecesInOrder(WriteFirstModel(doc, record),
                        {"\t\t\t\t0 2 1 /* Face Positions 0 */ \n",
                         "\t\t\tPositions[3] \n\t\t\t{ \n" + Point3("0.000000 0.000000 2.000000") +
                             Point3("0.000000 0.000000 0.000000") + Point3("0.000000 -2.000000 0.000000"),
                         "\t\t\tNormals[3] \n\t\t\t{ \n" + Repeat(Point3("-1.000000 0.000000 0.000000"), 3)});

    record = DefaultDialogRecord();
    record.axis_1 = -1;  // x takes -x
    // With only x mirrored, the mirror and the written x negation cancel: (1, 0, 0) is written as
    // 1, the normal stays +z, and the corners keep 0 1 2 instead of being swapped.
    ExpectPiecesInOrder(WriteFirstModel(doc, record),
                        {"\t\t\t\t0 1 2 /* Face Positions 0 */ \n",
                         "\t\t\tPositions[3] \n\t\t\t{ \n" + Point3("1.000000 0.000000 0.000000"),
                         "\t\t\tNormals[3] \n\t\t\t{ \n" + Repeat(Point3("0.000000 0.000000 1.000000"), 3)});
}

// A box and a pentagonal prism (pentagon caps), their points clockwise seen
// from outside, as the modeller keeps them.
void AddClosedShapes(standin::Document &doc) {
    // The eight corners of a cube of side 2 about the origin; its six quads give 12 triangles.
    standin::Object &box = doc.AddObject("box");
    box.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto &f : {std::array<int, 4>{7, 6, 5, 4},
                          {2, 3, 0, 1},
                          {6, 2, 1, 5},
                          {3, 7, 4, 0},
                          {3, 2, 6, 7},
                          {4, 5, 1, 0}})
        box.AddFace({f[0], f[1], f[2], f[3]});
    standin::Object &prism = doc.AddObject("prism");
    prism.shading = 1;
    prism.smooth_angle = 30;
    // Two pentagons of radius 1 centred on x = 3, at z = -1 (points 0 to 4) and z = 1 (points 5 to
    // 9). The prism sits away from the origin, so the check below uses each model's own centre.
    for (float z : {-1.0f, 1.0f}) {
        for (int k = 0; k < 5; ++k) {
            const double angle = k * 2 * 3.14159265358979 / 5;
            prism.vertices.push_back(
                {static_cast<float>(3 + std::cos(angle)), static_cast<float>(std::sin(angle)), z});
        }
    }
    prism.AddFace({0, 1, 2, 3, 4});  // bottom, seen from -z
    prism.AddFace({9, 8, 7, 6, 5});  // top, seen from +z
    // Side k joins top points 5+k and 5+(k+1)%5 to bottom points (k+1)%5 and k. The caps give 3
    // triangles each and each side 2, so 16 in all.
    for (int k = 0; k < 5; ++k) prism.AddFace({5 + k, 5 + (k + 1) % 5, (k + 1) % 5, k});
}

struct AxisCase {
    const char *name;
    int axis[3];
    float scale;
};

class AxisConversionTest : public SdfWriterTest, public testing::WithParamInterface<AxisCase> {};

// Read back as the converter reads it, every triangle with an area runs
// anticlockwise seen from where its corners' normals point (x turned back, as
// the converter turns it), and those point out of the shape, whatever the axes.
TEST_P(AxisConversionTest, NormalsAgreeWithTheWindingOfEveryTriangle) {
    const AxisCase &c = GetParam();
    // Set through the shared options, so the axes and scale reach the model by way of
    // ExportDocument rather than through a record built here.
    standin::Options().axis[0] = c.axis[0];
    standin::Options().axis[1] = c.axis[1];
    standin::Options().axis[2] = c.axis[2];
    standin::Options().scale = c.scale;
    standin::Document doc;
    AddClosedShapes(doc);
    const std::string path = dir_.File("shapes.sdf");
    ASSERT_EQ(ExportDocument(path.c_str(), &doc), 1);

    ovx_converter::SdfReader reader;
    ASSERT_TRUE(reader.Open(path.c_str())) << reader.error();
    ovx_converter::SdfSceneHead head;
    ASSERT_TRUE(reader.ReadHead(&head)) << reader.error();
    ovx_converter::SdfModel model;
    std::size_t triangles = 0;
    while (reader.ReadModel(&model) == ovx_converter::SdfReader::Step::kModel) {
        const ovx_converter::SdfMesh &mesh = model.meshes[0];
        // Negates x back, as the converter does, before any geometry is compared.
        auto position = [&](std::uint32_t i) {
            return Vec{-mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
        };
        // Each model is convex, so the mean of its points lies inside it, and an outward normal
        // has a positive dot product with the triangle's middle minus this centre.
        Vec centre{0, 0, 0};
        const std::size_t points = mesh.positions.size() / 3;
        for (std::uint32_t i = 0; i < points; ++i) centre = Add(centre, Scaled(position(i), 1.0 / points));
        for (std::size_t t = 0; t < mesh.triangle_count(); ++t, ++triangles) {
            const Vec a = position(mesh.face_positions[3 * t]), b = position(mesh.face_positions[3 * t + 1]),
                      cc = position(mesh.face_positions[3 * t + 2]);
            // Right-handed cross product: it points to the side from which a, b, c run
            // anticlockwise, so a positive dot product with the corner normal is the winding
            // check.
            const Vec front = Cross(Sub(b, a), Sub(cc, a));
            const Vec middle = Scaled(Add(Add(a, b), cc), 1.0 / 3);
            for (int k = 0; k < 3; ++k) {
                // The corner's normal index comes from face_normals and selects three floats in
                // normals.
                const float *n = &mesh.normals[3 * std::size_t{mesh.face_normals[3 * t + k]}];
                const Vec normal{-n[0], n[1], n[2]};
                EXPECT_GT(Dot(front, normal), 0) << "triangle " << t << " corner " << k;
                EXPECT_GT(Dot(normal, Sub(middle, centre)), 0) << "triangle " << t << " corner " << k;
            }
        }
    }
    // 12 box triangles and 16 prism triangles, so no face was lost.
    EXPECT_EQ(triangles, 12u + 16u);
}

// Mirrors (minus_x, y_x_z, x_z_y, all_negated) as well as rotations, and scales other than 1, must
// all give normals that agree with the winding.
INSTANTIATE_TEST_SUITE_P(
    Axes, AxisConversionTest,
    testing::Values(AxisCase{"x_y_z", {1, 2, 4}, 1}, AxisCase{"scaled", {1, 2, 4}, 0.01f},
                    AxisCase{"x_z_minus_y", {1, 4, -2}, 1}, AxisCase{"z_x_y", {4, 1, 2}, 3},
                    AxisCase{"minus_x_y_z", {-1, 2, 4}, 1}, AxisCase{"y_x_z", {2, 1, 4}, 0.5f},
                    AxisCase{"x_z_y", {1, 4, 2}, 1}, AxisCase{"all_negated", {-1, -2, -4}, 1}),
    [](const testing::TestParamInfo<AxisCase> &param) { return std::string(param.param.name); });

TEST_F(SdfWriterTest, EachFaceWithASurfaceIsFetchedOnce) {
    standin::Document doc;
    // A pentagon, a two-point face and a triangle, so two faces have a surface.
    standin::Object &o = Flat(doc, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}});
    o.AddFace({0, 1, 2, 3, 4});
    o.AddFace({0, 1});
    o.AddFace({0, 1, 2});
    standin::StartRecordingCalls();
    WriteFirstModel(doc);
    standin::StopRecordingCalls();
    int point_arrays = 0, coordinate_arrays = 0, face_materials = 0;
    for (const std::string &call : standin::RecordedCalls()) {
        point_arrays += call == "MQObj_GetFacePointArray";
        coordinate_arrays += call == "MQObj_GetFaceCoordinateArray";
        face_materials += call == "MQObj_GetFaceMaterial";
    }
    // The pentagon and the triangle, once: every pass over the faces reads the gathered arrays.
    EXPECT_EQ(point_arrays, 2);
    EXPECT_EQ(coordinate_arrays, 2);
    EXPECT_EQ(face_materials, 2);
}

TEST_F(SdfWriterTest, DocumentWithoutObjectsIsTheSceneHeadByteForByte) {
    standin::Document doc;
    const std::string path = dir_.File("empty.sdf");
    // With no objects, the file holds only the fixed head: the version and export time, a default
    // camera at z 3000, a directional light at (5000, 5000, 5000) and an empty root group.
    ASSERT_EQ(ExportDocument(path.c_str(), &doc), 1);
    const std::string expected =
        "\nSDFFile \n{ \n\tVersion\n\t{ \n\t\t1 \n\t} \n\tExportTime \n\t{ \n\t\t\"Thu Jan 11 10:42:35 "
        "2001\" \n\t} \n} \n"
        "Camera \n{ \n\t\"Default\" /* Name */ \n"
        "\t\"<NULL>\" /* Parent Name */ \n" +
        kMatrixHead +
        "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 3000.000000 \n\t\t} \n\t} /* NodeTransform */ \n"
        "\t\"Perspective\" /* Camera Type */ \n"
        "\t10.000000 /* Height */ \n"
        "\tColor \n\t{ \n\t\t0.000000 0.000000 0.000000 \n\t} /* Clear Color */ \n} \n"
        "Light \n{ \n"
        "\t\"Default\" /* Name */ \n"
        "\t\"<NULL>\" /* Parent Name */ \n" +
        kMatrixHead +
        "\t\tPoint3 \n\t\t{ \n\t\t\t5000.000000 5000.000000 5000.000000 \n\t\t} \n"
        "\t} /* NodeTransform */ \n"
        "\tLightData \n\t{ \n"
        "\t\t\"DIRECTIONAL\" /* Light Type */ \n"
        "\t\tColor \n\t\t{ \n\t\t\t1.000000 1.000000 1.000000 \n\t\t} /* Light Color */ \n"
        "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} /* Attenuation */ \n"
        "\t\t0.000000 /* Spot Angle */ \n\t} \n} \n"
        "Group \n{ \n"
        "\t\"<NULL>\" /* Name */ \n"
        "\t\"<NULL>\" /* Parent Name */ \n" +
        kMatrixHead + kZeroTranslation + "\t} /* NodeTransform */ \n}\n";
    EXPECT_EQ(ReadFile(path), Crlf(expected));
}

TEST_F(SdfWriterTest, EveryModelHoldsTheSameMaterialList) {
    standin::Document doc;
    doc.AddMaterial("red").color = {1, 0, 0};
    doc.AddMaterial("green").texture = "g.png";
    doc.AddMaterial("blue").color = {0, 0, 1};
    for (const char *name : {"one", "two"}) {
        standin::Object &o = doc.AddObject(name);
        o.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
        // Both objects use only material 2, yet each model must carry all three materials.
        o.AddFace({0, 1, 2}, 2);
    }
    const std::string path = dir_.File("two.sdf");
    ASSERT_EQ(ExportDocument(path.c_str(), &doc), 1);
    const std::string text = ReadFile(path);
    const std::string open = Crlf("\t\t\tMaterialArray[3] \n");
    const std::string close = Crlf("\t\t\tMeshFormat \n");
    const std::size_t first = text.find(open);
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 finds the second model's list.
    const std::size_t second = text.find(open, first + 1);
    ASSERT_NE(second, std::string::npos);
    // The list runs from its MaterialArray line up to the next MeshFormat line.
    const std::string list = text.substr(first, text.find(close, first) - first);
    EXPECT_EQ(text.substr(second, text.find(close, second) - second), list);
    EXPECT_NE(list.find(Crlf("\t\t\t\t\t\"green\" \n")), std::string::npos);
    // g.png becomes g.tga, like the bmp cases above.
    EXPECT_NE(list.find(Crlf("\t\t\t\t\t\t\t\t\"g.tga\" \n")), std::string::npos);
    EXPECT_NE(text.find(Crlf("\t\"two\" /* Name */ \n")), std::string::npos);
}

}  // namespace
