#include "export/sdf_writer.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "export/axis_conversion.h"
#include "export/gather_mesh.h"
#include "export/number_format.h"
#include "hostapi/change_extension.h"
#include "hostapi/host_function_table.h"
#include "mesh/corner_normals.h"
#include "mesh/gathered_mesh.h"
#include "mesh/normal_transform.h"
#include "mesh/polygon_triangulation.h"

namespace {

// The rows of an identity rotation that open every node transform.
constexpr std::string_view kMatrixHead =
    "\tMatrix3 \n\t{ \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t1.000000 0.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 1.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 1.000000 \n\t\t} \n";

constexpr std::string_view kZeroTranslation =
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} \n";

constexpr std::string_view kColorHead = "\t\t\t\t\tColor \n\t\t\t\t\t{ \n";

// A %f argument.
struct Fixed {
    double value;
};

// The pieces a line is made of: literal text, %d integers, %f values and %s
// names (at most kHostTextSize characters).
template <std::size_t N>
constexpr std::size_t MostChars(const char (&)[N]) {
    return N - 1;
}
constexpr std::size_t MostChars(std::string_view text) {
    return text.size();
}
constexpr std::size_t MostChars(std::int64_t) {
    return kIntegerMaxChars;
}
constexpr std::size_t MostChars(Fixed) {
    return kFixedMaxChars;
}

// A number that only ever goes up by one, kept as its digits: counting up in
// place costs less than formatting the numbers of every line anew.
class DecimalCounter {
public:
    DecimalCounter() { std::memset(digits_, '0', sizeof digits_); }
    std::string_view text() const { return {digits_ + kDigits - length_, length_}; }
    void Increment() {
        char *at = digits_ + kDigits - 1;
        while (*at == '9') *at-- = '0';
        ++*at;
        const auto used = static_cast<std::size_t>(digits_ + kDigits - at);
        if (used > length_) length_ = used;
    }

private:
    static constexpr std::size_t kDigits = 20;  // more than any 64-bit count needs
    char digits_[kDigits];
    std::size_t length_ = 1;
};

// A %d argument taken from a counter, which then counts one up.
struct Next {
    DecimalCounter *counter;
};
constexpr std::size_t MostChars(Next) {
    return kIntegerMaxChars;
}

template <std::size_t N>
char *Put(char *out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}
char *Put(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
char *Put(char *out, std::int64_t value) {
    return FormatInteger(value, out);
}
char *Put(char *out, Fixed value) {
    return FormatFixed(value.value, out);
}
char *Put(char *out, Next next) {
    out = Put(out, next.counter->text());
    next.counter->Increment();
    return out;
}

// Formats one line straight into the writer's buffer: no intermediate string.
template <typename... Pieces>
void Emit(TextWriter &writer, const Pieces &...pieces) {
    const std::size_t most = (MostChars(pieces) + ...);
    assert(most <= TextWriter::kMaxReserve);
    char *out = writer.Reserve(most);
    ((out = Put(out, pieces)), ...);
    writer.Commit(out);
}

// The point string; x arrives already negated where the file wants it.
void EmitPoint3(TextWriter &writer, float x, float y, float z) {
    Emit(writer, "\t\t\t\tPoint3 \n\t\t\t\t{ \n\t\t\t\t\t", Fixed{x}, " ", Fixed{y}, " ", Fixed{z},
         " \n\t\t\t\t} \n");
}

// The triangles of a face in the file's corner order: (0, 2, 1) for a triangle,
// then (0, 3, 2) for a quad, which turns the host's clockwise fronts round.
constexpr int kTriangleCorners[6] = {0, 2, 1, 0, 3, 2};
// The same triangles after a conversion that mirrors space, which has already
// turned the host's fronts round.
constexpr int kMirroredTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

std::int64_t TrianglesOf(std::uint32_t point_count) {
    return point_count == 3 ? 1 : point_count == 4 ? 2 : 0;
}

// Reads a host name into `buffer` (kHostTextSize characters), always terminated.
std::string_view TerminatedName(char *buffer) {
    buffer[kHostTextSize - 1] = '\0';
    return std::string_view(buffer, std::strlen(buffer));
}

// The material written for a document without materials, and for a slot the
// host has no material for: the list then still holds one block per slot.
void EmitDefaultMaterial(TextWriter &writer) {
    writer.Write("\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"Zizaredede\" \n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Ambient */ \n\t\t\t\t\t1.000000 \n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Diffuse */ \n\t\t\t\t\t1.000000 \n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Specular */ \n\t\t\t\t\t1.000000 \n");
    writer.Write("\t\t\t\t\t0.000000 /* Power */ \n");
    writer.Write("\t\t\t\t\t1.000000 /* Opacity */ \n");
    writer.Write("\t\t\t\t\t0.000000 /* Opacity Pct */ \n");
    writer.Write("\t\t\t\t\t0.000000 /* Shinniness Pct */ \n");
    writer.Write(kColorHead);
    writer.Write("\t\t\t\t\t\t1.000000 1.000000 1.000000 \n\t\t\t\t\t} /* Emmisive */ \n");
    writer.Write("\t\t\t\t} \n");
}

void EmitMaterial(TextWriter &writer, MQMaterial material) {
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    Host().MQMat_GetColor(material, rgb);
    char name[kHostTextSize] = {};
    Host().MQMat_GetName(material, name, kHostTextSize);
    const Fixed r{rgb[0]}, g{rgb[1]}, b{rgb[2]};

    Emit(writer, "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"", TerminatedName(name), "\" \n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b, " \n\t\t\t\t\t} /* Ambient */ \n\t\t\t\t\t1.000000 \n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b, " \n\t\t\t\t\t} /* Diffuse */ \n\t\t\t\t\t1.000000 \n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b, " \n\t\t\t\t\t} /* Specular */ \n\t\t\t\t\t1.000000 \n");
    // The specular value is written as the power, and the power, scaled by
    // 0.01 held as a float, as the shininess: the reader expects them so.
    Emit(writer, "\t\t\t\t\t", Fixed{Host().MQMat_GetSpecular(material)}, " /* Power */ \n");
    writer.Write("\t\t\t\t\t1.000000 /* Opacity */ \n");
    writer.Write("\t\t\t\t\t0.000000 /* Opacity Pct */ \n");
    const double power = Host().MQMat_GetPower(material);
    Emit(writer, "\t\t\t\t\t", Fixed{power * static_cast<double>(0.01f)}, " /* Shinniness Pct */ \n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b, " \n\t\t\t\t\t} /* Emmisive */ \n");

    char texture[kHostTextSize] = {};
    Host().MQMat_GetTextureName(material, texture, kHostTextSize);
    texture[kHostTextSize - 1] = '\0';
    char tga[kHostTextSize] = {};
    // A name whose ".tga" form does not fit names no texture: the texture pass
    // refuses such a name before the scene is written.
    if (texture[0] != '\0' && ChangeExtension(tga, texture, ".tga") == 1) {
        writer.Write("\t\t\t\t\tTextureUnits[1] \n\t\t\t\t\t{ \n");
        writer.Write("\t\t\t\t\t\tTexmap \n\t\t\t\t\t\t{ \n");
        writer.Write("\t\t\t\t\t\t\t\"Diffuse\" /* TexType */ \n");
        writer.Write("\t\t\t\t\t\t\t1.000000 /* Tex Pct */ \n");
        writer.Write("\t\t\t\t\t\t\tTexture \n\t\t\t\t\t\t\t{ \n");
        Emit(writer, "\t\t\t\t\t\t\t\t\"", TerminatedName(tga), "\" \n\t\t\t\t\t\t\t} \n");
        writer.Write("\t\t\t\t\t\t}\n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n");
    } else {
        writer.Write("\t\t\t\t\tTextureUnits[0] \n\t\t\t\t\t{ \n");
        writer.Write("\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n");
    }
}

// Writes the MaterialArray block; returns the number of entries it holds.
int EmitMaterials(TextWriter &writer, MQDocument doc) {
    const int material_count = Host().MQDoc_GetMaterialCount(doc);
    if (material_count <= 0) {
        writer.Write("\t\t\tMaterialArray[1] \n\t\t\t{ \n");
        EmitDefaultMaterial(writer);
        return 1;
    }
    Emit(writer, "\t\t\tMaterialArray[", std::int64_t{material_count}, "] \n\t\t\t{ \n");
    for (int i = 0; i < material_count; ++i) {
        const MQMaterial material = Host().MQDoc_GetMaterial(doc, i);
        if (material == nullptr)
            EmitDefaultMaterial(writer);
        else
            EmitMaterial(writer, material);
    }
    return material_count;
}

// A per-triangle list of corner numbers (FaceNormals, FaceTexCoords): triangle
// t owns the corners 3t, 3t + 1 and 3t + 2, so both columns only count up.
void EmitCornerLists(TextWriter &writer, std::string_view head, std::string_view label,
                     std::string_view close, std::int64_t triangle_count) {
    Emit(writer, head, triangle_count, "] \n\t\t\t{ \n");
    DecimalCounter corner, triangle;
    for (std::int64_t t = 0; t < triangle_count; ++t)
        Emit(writer, "\t\t\t\t", Next{&corner}, " ", Next{&corner}, " ", Next{&corner}, label,
             Next{&triangle}, " */ \n");
    writer.Write(close);
}

}  // namespace

// Every value of the head is fixed, so it is written as literal text; the
// export time is the same in every file on purpose.
void WriteSceneHeader(TextWriter &writer) {
    writer.Write(
        "\nSDFFile \n{ \n\tVersion\n\t{ \n\t\t1 \n\t} \n\tExportTime \n\t{ \n"
        "\t\t\"Thu Jan 11 10:42:35 2001\" \n\t} \n} \n");
    writer.Write("Camera \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write(
        "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 3000.000000 \n\t\t} \n\t} /* NodeTransform */ \n");
    writer.Write("\t\"Perspective\" /* Camera Type */ \n");
    writer.Write("\t10.000000 /* Height */ \n");
    writer.Write("\tColor \n\t{ \n\t\t0.000000 0.000000 0.000000 \n\t} /* Clear Color */ \n} \n");
    writer.Write("Light \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write("\t\tPoint3 \n\t\t{ \n\t\t\t5000.000000 5000.000000 5000.000000 \n\t\t} \n");
    writer.Write("\t} /* NodeTransform */ \n");
    writer.Write("\tLightData \n\t{ \n");
    writer.Write("\t\t\"DIRECTIONAL\" /* Light Type */ \n");
    writer.Write("\t\tColor \n\t\t{ \n\t\t\t1.000000 1.000000 1.000000 \n\t\t} /* Light Color */ \n");
    writer.Write("\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} /* Attenuation */ \n");
    writer.Write("\t\t0.000000 /* Spot Angle */ \n\t} \n} \n");
    writer.Write("Group \n{ \n\t\"<NULL>\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write(kZeroTranslation);
    writer.Write("\t} /* NodeTransform */ \n}\n");
}

void WriteModel(TextWriter &writer, MQDocument doc, MQObject copy, const FileDialogInfo &record) {
    // The object's geometry, read from the host once.
    GatheredMesh mesh;
    GatherMesh(copy, &mesh);
    const std::size_t vertex_count = mesh.vertex_count();

    // Faces of five or more points become triangles of their own, which keep
    // the polygon's normal, and concave quads are turned so that the fixed
    // split below stays inside them; then the corner normals, from the
    // positions in the host's own axes.
    std::vector<float> normals;
    {
        std::vector<float> face_normals(mesh.face_count() * 3);
        ComputeFaceNormals(face_normals.data(), mesh.positions.data(), vertex_count, 3,
                           mesh.corner_vertices.data(), mesh.face_offsets.data(), mesh.face_count());
        TriangulateLargeFaces(&mesh, &face_normals);
        TurnConcaveQuads(&mesh);
        normals.resize(mesh.corner_count() * 3);
        ComputeCornerNormals(normals.data(), mesh.corner_vertices.data(), mesh.face_offsets.data(),
                             mesh.face_count(), vertex_count, face_normals.data(), mesh.smooth,
                             mesh.smooth_angle);
    }
    const std::size_t face_count = mesh.face_count();
    std::int64_t triangle_count = 0;
    for (std::size_t f = 0; f < face_count; ++f) triangle_count += TrianglesOf(mesh.face_size(f));

    // The axis conversion turns the normals as it moves the positions; one that
    // mirrors space reverses the corners of every triangle too, so that each
    // still faces where its normals point.
    float linear[9];
    LearnAxisConversion(record, linear);
    TransformNormals(normals.data(), mesh.corner_count(), linear);
    const int *triangle_corners = MirrorsSpace(linear) ? kMirroredTriangleCorners : kTriangleCorners;
    if (vertex_count > 0) {
        FileDialogInfo axis_record = record;
        Host().MQ_ExportAxis(&axis_record, mesh.positions.data(), static_cast<int>(vertex_count));
    }

    // Head of the model.
    char name[kHostTextSize] = {};
    Host().MQObj_GetName(copy, name, kHostTextSize);
    writer.Write("Model \n{ \n");
    Emit(writer, "\t\"", TerminatedName(name), "\" /* Name */ \n");
    writer.Write("\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write(kZeroTranslation);
    writer.Write("\t} /* NodeTransform */ \n");
    writer.Write("\tMeshGroup[1] \n\t{ \n");
    writer.Write("\t\tMesh \n\t\t{ \n");

    const int material_slots = EmitMaterials(writer, doc);

    writer.Write("\t\t\t} \n\t\t\tMeshFormat \n\t\t\t{ \n");
    Emit(writer, "\t\t\t\t", triangle_count, " /* Num Faces */ \n");
    writer.Write("\t\t\t\t1 /* Face Positions */ \n");
    writer.Write("\t\t\t\t1 /* Face Normals */ \n");
    writer.Write("\t\t\t\t1 /* Face TexCoords */ \n");
    writer.Write("\t\t\t\t1 /* Face Materials */ \n");
    Emit(writer, "\t\t\t\t", static_cast<std::int64_t>(vertex_count), " /* Num Positions */ \n");
    Emit(writer, "\t\t\t\t", 3 * triangle_count, " /* Num Normals */ \n");
    Emit(writer, "\t\t\t\t", 3 * triangle_count, " /* Num TexCoords */ \n");
    writer.Write("\t\t\t\t0 /* Num BaseVertices */ \n");
    writer.Write("\t\t\t\t0 /* Has VertexWeights */ \n\t\t\t} \n");

    // Face positions: each triangle's vertices in the file's corner order.
    Emit(writer, "\t\t\tFacePositions[", triangle_count, "] \n\t\t\t{ \n");
    DecimalCounter triangle;
    for (std::size_t f = 0; f < face_count; ++f) {
        const int *points = mesh.corner_vertices.data() + mesh.face_offsets[f];
        for (int corner = 0; corner < 3 * TrianglesOf(mesh.face_size(f)); corner += 3) {
            Emit(writer, "\t\t\t\t", std::int64_t{points[triangle_corners[corner]]}, " ",
                 std::int64_t{points[triangle_corners[corner + 1]]}, " ",
                 std::int64_t{points[triangle_corners[corner + 2]]}, " /* Face Positions ", Next{&triangle},
                 " */ \n");
        }
    }
    writer.Write("\t\t\t} /* Face Positions */ \n");

    EmitCornerLists(writer, "\t\t\tFaceNormals[", " /* Face Normals: ", "\t\t\t} /* Face Normals */ \n",
                    triangle_count);
    EmitCornerLists(writer, "\t\t\tFaceTexCoords[", " /* Face TexCoords: ", "\t\t\t} /* FaceTexCoords */ \n",
                    triangle_count);

    // Face materials: an index the MaterialArray does not hold is written as 0,
    // like a negative one, so the file never names a missing material.
    Emit(writer, "\t\t\tFaceMaterials[", triangle_count, "] \n\t\t\t{ \n");
    DecimalCounter material_triangle;
    for (std::size_t f = 0; f < face_count; ++f) {
        int material = mesh.face_materials[f];
        if (material < 0 || material >= material_slots) material = 0;
        for (std::int64_t k = TrianglesOf(mesh.face_size(f)); k > 0; --k)
            Emit(writer, "\t\t\t\t", std::int64_t{material}, " /* Face Material ", Next{&material_triangle},
                 " */ \n");
    }
    writer.Write("\t\t\t} /* FaceMaterials */ \n");

    Emit(writer, "\t\t\tPositions[", static_cast<std::int64_t>(vertex_count), "] \n\t\t\t{ \n");
    const float *positions = mesh.positions.data();
    for (std::size_t v = 0; v < vertex_count; ++v)
        EmitPoint3(writer, -positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
    writer.Write("\t\t\t} /* Positions */ \n");

    // Normals, one per triangle corner, converted, with x negated.
    Emit(writer, "\t\t\tNormals[", 3 * triangle_count, "] \n\t\t\t{ \n");
    for (std::size_t f = 0; f < face_count; ++f) {
        const float *face = normals.data() + std::size_t{mesh.face_offsets[f]} * 3;
        for (int corner = 0; corner < 3 * TrianglesOf(mesh.face_size(f)); ++corner) {
            const float *n = face + 3 * triangle_corners[corner];
            EmitPoint3(writer, -n[0], n[1], n[2]);
        }
    }
    writer.Write("\t\t\t} /* Normals  */ \n");

    // Texture coordinates, (u, -v) per triangle corner.
    Emit(writer, "\t\t\tTexCoords[", 3 * triangle_count, "] \n\t\t\t{ \n");
    for (std::size_t f = 0; f < face_count; ++f) {
        const float *uv = mesh.corner_texcoords.data() + 2 * std::size_t{mesh.face_offsets[f]};
        for (int corner = 0; corner < 3 * TrianglesOf(mesh.face_size(f)); ++corner) {
            const int k = triangle_corners[corner];
            Emit(writer, "\t\t\t\tPoint2 \n\t\t\t\t{ \n\t\t\t\t\t", Fixed{uv[2 * k]}, " ",
                 Fixed{-uv[2 * k + 1]}, " \n\t\t\t\t} \n");
        }
    }
    writer.Write("\t\t\t} /* TexCoords  */ \n");

    writer.Write("\t\t} \n\t} /* Mesh Group */ \n");
    writer.Write("} /* Model */  \n");
}
