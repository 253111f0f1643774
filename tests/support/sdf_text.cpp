/*
 * Builds SDF scene text from small in-memory models with the plug-in's exact layout. The free
 * functions return fixed blocks or per-entry pieces as strings with bare line feeds; SdfTextWriter
 * strings them together, passing each piece to a sink and translating line ends on the way.
 * SdfText and WriteSdfFile differ only in the sink, a string or an open file, and CubeModel
 * supplies a ready model.
 */
#include "tests/support/sdf_text.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

namespace {

// Every Color block opens with this head at five tabs; ColorLines adds the row and the labelled
// closing brace.
constexpr const char *kColorHead = "\t\t\t\t\tColor \n\t\t\t\t\t{ \n";

// The three components go in %f form on one row; with level set, a 1.000000 line follows the
// closing brace.
std::string ColorLines(const std::array<float, 3> &c, const char *label, bool level) {
    std::string text = std::string(kColorHead) + "\t\t\t\t\t\t" + FixedText(c[0]) + " " + FixedText(c[1]) +
                       " " + FixedText(c[2]) + " \n\t\t\t\t\t} /* " + label + " */ \n";
    if (level) text += "\t\t\t\t\t1.000000 \n";
    return text;
}

}  // namespace

// The longest %.6f text of a double has 309 integer digits plus sign, point and six decimals, well
// inside 400 bytes.
std::string FixedText(double value) {
    char text[400];
    // Adding 0.0 turns -0.0 into +0.0 so it prints as 0.000000; a tiny negative value still prints
    // as -0.000000.
    std::snprintf(text, sizeof text, "%.6f", value + 0.0);
    return text;
}

std::string MatrixHeadText() {
    return "\tMatrix3 \n\t{ \n"
           "\t\tPoint3 \n\t\t{ \n\t\t\t1.000000 0.000000 0.000000 \n\t\t} \n"
           "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 1.000000 0.000000 \n\t\t} \n"
           "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 1.000000 \n\t\t} \n";
}

std::string ZeroTranslationText() {
    return "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} \n";
}

std::string Point3Text(float x, float y, float z) {
    return "\t\t\t\tPoint3 \n\t\t\t\t{ \n\t\t\t\t\t" + FixedText(x) + " " + FixedText(y) + " " +
           FixedText(z) + " \n\t\t\t\t} \n";
}

std::string Point2Text(float u, float v) {
    return "\t\t\t\tPoint2 \n\t\t\t\t{ \n\t\t\t\t\t" + FixedText(u) + " " + FixedText(v) + " \n\t\t\t\t} \n";
}

// One colour serves all four Color blocks; an empty texture gives an empty TextureUnits[0] block,
// a set one a single Diffuse Texmap naming the path.
std::string MaterialText(const TextMaterial &m) {
    std::string text = "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"" + m.name + "\" \n";
    text += ColorLines(m.color, "Ambient", true) + ColorLines(m.color, "Diffuse", true) +
            ColorLines(m.color, "Specular", true);
    text += "\t\t\t\t\t" + FixedText(m.specular) + " /* Power */ \n";
    text += "\t\t\t\t\t" + FixedText(m.opacity) + " /* Opacity */ \n\t\t\t\t\t0.000000 /* Opacity Pct */ \n";
    // The writer's product: the power times 0.01 held as a float, formed in double.
    text += "\t\t\t\t\t" + FixedText(double{m.power} * double{0.01f}) + " /* Shinniness Pct */ \n";
    text += ColorLines(m.color, "Emmisive", false);
    if (m.texture.empty()) {
        text += "\t\t\t\t\tTextureUnits[0] \n\t\t\t\t\t{ \n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n";
    } else {
        text += "\t\t\t\t\tTextureUnits[1] \n\t\t\t\t\t{ \n\t\t\t\t\t\tTexmap \n\t\t\t\t\t\t{ \n";
        text += "\t\t\t\t\t\t\t\"Diffuse\" /* TexType */ \n\t\t\t\t\t\t\t1.000000 /* Tex Pct */ \n";
        text += "\t\t\t\t\t\t\tTexture \n\t\t\t\t\t\t\t{ \n";
        text += "\t\t\t\t\t\t\t\t\"" + m.texture + "\" \n\t\t\t\t\t\t\t} \n";
        text += "\t\t\t\t\t\t}\n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n";
    }
    return text;
}

// White colours, zero power and percentages, opacity 1, and no TextureUnits block at all.
std::string DefaultMaterialText() {
    const std::array<float, 3> white{1, 1, 1};
    std::string text = "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"Zizaredede\" \n";
    text += ColorLines(white, "Ambient", true) + ColorLines(white, "Diffuse", true) +
            ColorLines(white, "Specular", true);
    text += "\t\t\t\t\t0.000000 /* Power */ \n\t\t\t\t\t1.000000 /* Opacity */ \n";
    text += "\t\t\t\t\t0.000000 /* Opacity Pct */ \n\t\t\t\t\t0.000000 /* Shinniness Pct */ \n";
    text += ColorLines(white, "Emmisive", false) + "\t\t\t\t} \n";
    return text;
}

// Version 1 with a fixed export time, a camera at z 3000, a directional light at 5000 on each axis
// and the root group.
std::string SceneHeadText() {
    std::string text =
        "\nSDFFile \n{ \n\tVersion\n\t{ \n\t\t1 \n\t} \n\tExportTime \n\t{ \n"
        "\t\t\"Thu Jan 11 10:42:35 2001\" \n\t} \n} \n";
    text += "Camera \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += MatrixHeadText();
    text += "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 3000.000000 \n\t\t} \n\t} /* NodeTransform */ \n";
    text += "\t\"Perspective\" /* Camera Type */ \n\t10.000000 /* Height */ \n";
    text += "\tColor \n\t{ \n\t\t0.000000 0.000000 0.000000 \n\t} /* Clear Color */ \n} \n";
    text += "Light \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += MatrixHeadText();
    text +=
        "\t\tPoint3 \n\t\t{ \n\t\t\t5000.000000 5000.000000 5000.000000 \n\t\t} \n\t} /* NodeTransform */ \n";
    text += "\tLightData \n\t{ \n\t\t\"DIRECTIONAL\" /* Light Type */ \n";
    text += "\t\tColor \n\t\t{ \n\t\t\t1.000000 1.000000 1.000000 \n\t\t} /* Light Color */ \n";
    text += "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} /* Attenuation */ \n";
    text += "\t\t0.000000 /* Spot Angle */ \n\t} \n} \n";
    text += "Group \n{ \n\t\"<NULL>\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += MatrixHeadText() + ZeroTranslationText() + "\t} /* NodeTransform */ \n}\n";
    return text;
}

void SdfTextWriter::Text(std::string_view text) {
    if (!crlf_) {
        sink_(text);
        return;
    }
    // translated_ is kept across calls so its storage is reused; a CR goes in before every LF.
    translated_.clear();
    for (char c : text) {
        if (c == '\n') translated_.push_back('\r');
        translated_.push_back(c);
    }
    sink_(translated_);
}

// Passes the length snprintf reports on through Text, so formatted lines get the same line-end
// translation.
template <typename... Args>
void SdfTextWriter::Line(const char *format, Args... args) {
    char line[1024];
    const int length = std::snprintf(line, sizeof line, format, args...);
    Text(std::string_view(line, static_cast<std::size_t>(length)));
}

// Writes name and node transform, materials, counts, the four per-face index lists, then
// positions, normals and texcoords. The normal and texcoord counts are written as 3 per triangle,
// but the lists print whatever the vectors hold, so a consistent file needs them sized to match.
void SdfTextWriter::Model(const TextModel &model) {
    const int t = static_cast<int>(model.triangles.size());
    const int v = static_cast<int>(model.positions.size());
    Text("Model \n{ \n\t\"" + model.name + "\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    Text(MatrixHeadText() + ZeroTranslationText() + "\t} /* NodeTransform */ \n");
    Text("\tMeshGroup[1] \n\t{ \n\t\tMesh \n\t\t{ \n");
    if (model.materials.empty()) {
        Text("\t\t\tMaterialArray[1] \n\t\t\t{ \n" + DefaultMaterialText());
    } else {
        Line("\t\t\tMaterialArray[%d] \n\t\t\t{ \n", static_cast<int>(model.materials.size()));
        for (const TextMaterial &m : model.materials) Text(MaterialText(m));
    }
    Line("\t\t\t} \n\t\t\tMeshFormat \n\t\t\t{ \n\t\t\t\t%d /* Num Faces */ \n", t);
    Text("\t\t\t\t1 /* Face Positions */ \n\t\t\t\t1 /* Face Normals */ \n");
    Text("\t\t\t\t1 /* Face TexCoords */ \n\t\t\t\t1 /* Face Materials */ \n");
    Line("\t\t\t\t%d /* Num Positions */ \n\t\t\t\t%d /* Num Normals */ \n\t\t\t\t%d /* Num TexCoords */ \n",
         v, 3 * t, 3 * t);
    Text("\t\t\t\t0 /* Num BaseVertices */ \n\t\t\t\t0 /* Has VertexWeights */ \n\t\t\t} \n");
    Line("\t\t\tFacePositions[%d] \n\t\t\t{ \n", t);
    for (int i = 0; i < t; ++i) {
        const auto &p = model.triangles[static_cast<std::size_t>(i)];
        Line(kFacePositionFormat, p[0], p[1], p[2], i);
    }
    Line("\t\t\t} /* Face Positions */ \n\t\t\tFaceNormals[%d] \n\t\t\t{ \n", t);
    // Corner k of triangle i owns normal and texcoord 3i+k, so triangle 2 lists 6 7 8 in both.
    for (int i = 0; i < t; ++i) Line(kFaceNormalFormat, 3 * i, 3 * i + 1, 3 * i + 2, i);
    Line("\t\t\t} /* Face Normals */ \n\t\t\tFaceTexCoords[%d] \n\t\t\t{ \n", t);
    for (int i = 0; i < t; ++i) Line(kFaceTexCoordFormat, 3 * i, 3 * i + 1, 3 * i + 2, i);
    Line("\t\t\t} /* FaceTexCoords */ \n\t\t\tFaceMaterials[%d] \n\t\t\t{ \n", t);
    for (int i = 0; i < t; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // A triangle with no entry in materials_of_triangles is written with material 0.
        Line(kFaceMaterialFormat,
             index < model.materials_of_triangles.size() ? model.materials_of_triangles[index] : 0, i);
    }
    Line("\t\t\t} /* FaceMaterials */ \n\t\t\tPositions[%d] \n\t\t\t{ \n", v);
    for (const auto &p : model.positions) Text(Point3Text(p[0], p[1], p[2]));
    Line("\t\t\t} /* Positions */ \n\t\t\tNormals[%d] \n\t\t\t{ \n", 3 * t);
    for (const auto &n : model.normals) Text(Point3Text(n[0], n[1], n[2]));
    Line("\t\t\t} /* Normals  */ \n\t\t\tTexCoords[%d] \n\t\t\t{ \n", 3 * t);
    for (const auto &uv : model.texcoords) Text(Point2Text(uv[0], uv[1]));
    Text("\t\t\t} /* TexCoords  */ \n\t\t} \n\t} /* Mesh Group */ \n} /* Model */  \n");
}

std::string SdfText(const std::vector<TextModel> &models, bool crlf) {
    std::string text;
    SdfTextWriter writer([&text](std::string_view piece) { text.append(piece); }, crlf);
    writer.SceneHead();
    for (const TextModel &model : models) writer.Model(model);
    return text;
}

bool WriteSdfFile(const std::string &path, const std::vector<TextModel> &models, bool crlf) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = true;
    SdfTextWriter writer(
        [&](std::string_view piece) {
            // After one short write ok stays false and the && skips every later fwrite.
            ok = ok && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        },
        crlf);
    writer.SceneHead();
    for (const TextModel &model : models) writer.Model(model);
    // fclose runs first so the file is closed even after a failed write; a failed close also
    // returns false.
    return std::fclose(file) == 0 && ok;
}

// Corners are built in the modeller's axes, then written with x negated and v negated. A cube of
// size 2 at the origin gives 8 positions, 12 triangles and 36 normals and texcoords, one per
// corner.
TextModel CubeModel(const std::string &name, float size, std::array<float, 3> centre) {
    // Faces in the modeller's axes: corners clockwise seen from outside, as
    // the modeller keeps them, with u right and v down the texture.
    struct Face {
        std::array<float, 3> normal, right, up;
    };
    // Per face: outward normal, then the axes that u and up follow across it seen from outside; in
    // order +z, -z, +x, -x, +y, -y.
    const Face faces[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                           {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    TextModel model;
    model.name = name;
    const float h = size / 2;
    for (const Face &f : faces) {
        // Quad points in the modeller: top-left, top-right, bottom-right,
        // bottom-left seen from outside (clockwise), with their (u, v).
        std::array<float, 3> corner[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {1, 1, -1, -1};
        const std::array<float, 2> uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int point[4];
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i)
                corner[k][i] = centre[i] + h * (f.normal[i] + su[k] * f.right[i] + sv[k] * f.up[i]);
            // As written: x negated. The faces share the cube's eight vertices.
            const std::array<float, 3> written = {-corner[k][0], corner[k][1], corner[k][2]};
            // Shared vertices are matched by exact equality of written coordinates; a new one gets
            // index positions.size() before the push, the slot it then takes.
            const auto known = std::find(model.positions.begin(), model.positions.end(), written);
            point[k] = static_cast<int>(known - model.positions.begin());
            if (known == model.positions.end()) model.positions.push_back(written);
        }
        // The writer's split of a quad: (0, 2, 1) and (0, 3, 2).
        const int order[2][3] = {{0, 2, 1}, {0, 3, 2}};
        for (const auto &tri : order) {
            model.triangles.push_back({point[tri[0]], point[tri[1]], point[tri[2]]});
            for (int k : tri) {
                // Every corner repeats the face normal, x negated like the positions.
                model.normals.push_back({-f.normal[0], f.normal[1], f.normal[2]});
                // v is negated as written, so texture rows 0 and 1 become -0 and -1, the first
                // printing as 0.000000.
                model.texcoords.push_back({uv[k][0], -uv[k][1]});
            }
            model.materials_of_triangles.push_back(0);
        }
    }
    return model;
}

}  // namespace testing_support
