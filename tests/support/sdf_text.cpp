#include "tests/support/sdf_text.h"

#include <cstdio>

namespace converter_testing {

namespace {

std::string F(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

const char *const kMatrixHead =
    "\tMatrix3 \n\t{ \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t1.000000 0.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 1.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 1.000000 \n\t\t} \n";
const char *const kZeroTranslation = "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} \n";
const char *const kColorHead = "\t\t\t\t\tColor \n\t\t\t\t\t{ \n";

std::string Point3(const std::array<float, 3> &p) {
    return "\t\t\t\tPoint3 \n\t\t\t\t{ \n\t\t\t\t\t" + F(p[0]) + " " + F(p[1]) + " " + F(p[2]) +
           " \n\t\t\t\t} \n";
}

std::string ColorLines(const std::array<float, 3> &c, const char *label, bool level) {
    std::string text = std::string(kColorHead) + "\t\t\t\t\t\t" + F(c[0]) + " " + F(c[1]) + " " + F(c[2]) +
                       " \n\t\t\t\t\t} /* " + label + " */ \n";
    if (level) text += "\t\t\t\t\t1.000000 \n";
    return text;
}

std::string Material(const TextMaterial &m) {
    std::string text = "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"" + m.name + "\" \n";
    text += ColorLines(m.color, "Ambient", true) + ColorLines(m.color, "Diffuse", true) +
            ColorLines(m.color, "Specular", true);
    text += "\t\t\t\t\t" + F(m.specular) + " /* Power */ \n";
    text += "\t\t\t\t\t1.000000 /* Opacity */ \n\t\t\t\t\t0.000000 /* Opacity Pct */ \n";
    text += "\t\t\t\t\t" + F(static_cast<double>(m.power * 0.01f)) + " /* Shinniness Pct */ \n";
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

std::string DefaultMaterial() {
    const std::array<float, 3> white{1, 1, 1};
    std::string text = "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"Zizaredede\" \n";
    text += ColorLines(white, "Ambient", true) + ColorLines(white, "Diffuse", true) +
            ColorLines(white, "Specular", true);
    text += "\t\t\t\t\t0.000000 /* Power */ \n\t\t\t\t\t1.000000 /* Opacity */ \n";
    text += "\t\t\t\t\t0.000000 /* Opacity Pct */ \n\t\t\t\t\t0.000000 /* Shinniness Pct */ \n";
    text += ColorLines(white, "Emmisive", false) + "\t\t\t\t} \n";
    return text;
}

std::string Model(const TextModel &model) {
    const std::size_t t = model.triangles.size();
    std::string text = "Model \n{ \n\t\"" + model.name + "\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += std::string(kMatrixHead) + kZeroTranslation + "\t} /* NodeTransform */ \n";
    text += "\tMeshGroup[1] \n\t{ \n\t\tMesh \n\t\t{ \n";
    if (model.materials.empty()) {
        text += "\t\t\tMaterialArray[1] \n\t\t\t{ \n" + DefaultMaterial();
    } else {
        text += "\t\t\tMaterialArray[" + std::to_string(model.materials.size()) + "] \n\t\t\t{ \n";
        for (const TextMaterial &m : model.materials) text += Material(m);
    }
    text += "\t\t\t} \n\t\t\tMeshFormat \n\t\t\t{ \n";
    text += "\t\t\t\t" + std::to_string(t) + " /* Num Faces */ \n";
    text += "\t\t\t\t1 /* Face Positions */ \n\t\t\t\t1 /* Face Normals */ \n";
    text += "\t\t\t\t1 /* Face TexCoords */ \n\t\t\t\t1 /* Face Materials */ \n";
    text += "\t\t\t\t" + std::to_string(model.positions.size()) + " /* Num Positions */ \n";
    text += "\t\t\t\t" + std::to_string(3 * t) + " /* Num Normals */ \n";
    text += "\t\t\t\t" + std::to_string(3 * t) + " /* Num TexCoords */ \n";
    text += "\t\t\t\t0 /* Num BaseVertices */ \n\t\t\t\t0 /* Has VertexWeights */ \n\t\t\t} \n";
    text += "\t\t\tFacePositions[" + std::to_string(t) + "] \n\t\t\t{ \n";
    for (std::size_t i = 0; i < t; ++i) {
        const auto &p = model.triangles[i];
        text += "\t\t\t\t" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                " /* Face Positions " + std::to_string(i) + " */ \n";
    }
    text += "\t\t\t} /* Face Positions */ \n\t\t\tFaceNormals[" + std::to_string(t) + "] \n\t\t\t{ \n";
    for (std::size_t i = 0; i < t; ++i) {
        text += "\t\t\t\t" + std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " +
                std::to_string(3 * i + 2) + " /* Face Normals: " + std::to_string(i) + " */ \n";
    }
    text += "\t\t\t} /* Face Normals */ \n\t\t\tFaceTexCoords[" + std::to_string(t) + "] \n\t\t\t{ \n";
    for (std::size_t i = 0; i < t; ++i) {
        text += "\t\t\t\t" + std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " +
                std::to_string(3 * i + 2) + " /* Face TexCoords: " + std::to_string(i) + " */ \n";
    }
    text += "\t\t\t} /* FaceTexCoords */ \n\t\t\tFaceMaterials[" + std::to_string(t) + "] \n\t\t\t{ \n";
    for (std::size_t i = 0; i < t; ++i) {
        const int m = i < model.materials_of_triangles.size() ? model.materials_of_triangles[i] : 0;
        text += "\t\t\t\t" + std::to_string(m) + " /* Face Material " + std::to_string(i) + " */ \n";
    }
    text += "\t\t\t} /* FaceMaterials */ \n\t\t\tPositions[" + std::to_string(model.positions.size()) +
            "] \n\t\t\t{ \n";
    for (const auto &p : model.positions) text += Point3(p);
    text += "\t\t\t} /* Positions */ \n\t\t\tNormals[" + std::to_string(3 * t) + "] \n\t\t\t{ \n";
    for (const auto &n : model.normals) text += Point3(n);
    text += "\t\t\t} /* Normals  */ \n\t\t\tTexCoords[" + std::to_string(3 * t) + "] \n\t\t\t{ \n";
    for (const auto &uv : model.texcoords) {
        text += "\t\t\t\tPoint2 \n\t\t\t\t{ \n\t\t\t\t\t" + F(uv[0]) + " " + F(uv[1]) + " \n\t\t\t\t} \n";
    }
    text += "\t\t\t} /* TexCoords  */ \n\t\t} \n\t} /* Mesh Group */ \n} /* Model */  \n";
    return text;
}

}  // namespace

std::string SdfText(const std::vector<TextModel> &models, bool crlf) {
    std::string text =
        "\nSDFFile \n{ \n\tVersion\n\t{ \n\t\t1 \n\t} \n\tExportTime \n\t{ \n"
        "\t\t\"Thu Jan 11 10:42:35 2001\" \n\t} \n} \n";
    text += "Camera \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += kMatrixHead;
    text += "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 3000.000000 \n\t\t} \n\t} /* NodeTransform */ \n";
    text += "\t\"Perspective\" /* Camera Type */ \n\t10.000000 /* Height */ \n";
    text += "\tColor \n\t{ \n\t\t0.000000 0.000000 0.000000 \n\t} /* Clear Color */ \n} \n";
    text += "Light \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += kMatrixHead;
    text +=
        "\t\tPoint3 \n\t\t{ \n\t\t\t5000.000000 5000.000000 5000.000000 \n\t\t} \n\t} /* NodeTransform */ \n";
    text += "\tLightData \n\t{ \n\t\t\"DIRECTIONAL\" /* Light Type */ \n";
    text += "\t\tColor \n\t\t{ \n\t\t\t1.000000 1.000000 1.000000 \n\t\t} /* Light Color */ \n";
    text += "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} /* Attenuation */ \n";
    text += "\t\t0.000000 /* Spot Angle */ \n\t} \n} \n";
    text += "Group \n{ \n\t\"<NULL>\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n";
    text += std::string(kMatrixHead) + kZeroTranslation + "\t} /* NodeTransform */ \n}\n";
    for (const TextModel &model : models) text += Model(model);
    if (!crlf) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

TextModel CubeModel(const std::string &name, float size, std::array<float, 3> centre) {
    // Faces in the modeller's axes: corners clockwise seen from outside, as
    // the modeller keeps them, with u right and v down the texture.
    struct Face {
        std::array<float, 3> normal, right, up;
    };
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
        const int base = static_cast<int>(model.positions.size());
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i)
                corner[k][i] = centre[i] + h * (f.normal[i] + su[k] * f.right[i] + sv[k] * f.up[i]);
            // As written: x negated.
            model.positions.push_back({-corner[k][0], corner[k][1], corner[k][2]});
        }
        // The writer's split of a quad: (0, 2, 1) and (0, 3, 2).
        const int order[2][3] = {{0, 2, 1}, {0, 3, 2}};
        for (const auto &tri : order) {
            model.triangles.push_back({base + tri[0], base + tri[1], base + tri[2]});
            for (int k : tri) {
                model.normals.push_back({-f.normal[0], f.normal[1], f.normal[2]});
                model.texcoords.push_back({uv[k][0], -uv[k][1]});
            }
            model.materials_of_triangles.push_back(0);
        }
    }
    return model;
}

}  // namespace converter_testing
