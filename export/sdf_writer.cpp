#include "export/sdf_writer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "export/axis_conversion.h"
#include "export/format_runs.h"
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
    "\tMatrix3 \r\n\t{ \r\n"
    "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t1.000000 0.000000 0.000000 \r\n\t\t} \r\n"
    "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 1.000000 0.000000 \r\n\t\t} \r\n"
    "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 1.000000 \r\n\t\t} \r\n";

constexpr std::string_view kZeroTranslation =
    "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 0.000000 \r\n\t\t} \r\n";

constexpr std::string_view kColorHead = "\t\t\t\t\tColor \r\n\t\t\t\t\t{ \r\n";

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
    explicit DecimalCounter(std::uint64_t start = 0) {
        std::memset(digits_, '0', sizeof digits_);
        char *at = digits_ + kDigits;
        do {
            *--at = static_cast<char>('0' + start % 10);
            start /= 10;
        } while (start != 0);
        length_ = static_cast<std::size_t>(digits_ + kDigits - at);
    }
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

// Formats one line straight into the sink's buffer (a TextWriter or a
// TextBuffer): no intermediate string.
template <typename Sink, typename... Pieces>
void Emit(Sink &writer, const Pieces &...pieces) {
    const std::size_t most = (MostChars(pieces) + ...);
    assert(most <= TextWriter::kMaxReserve);
    char *out = writer.Reserve(most);
    ((out = Put(out, pieces)), ...);
    writer.Commit(out);
}

// The point string; x arrives already negated where the file wants it.
template <typename Sink>
void EmitPoint3(Sink &writer, float x, float y, float z) {
    Emit(writer, "\t\t\t\tPoint3 \r\n\t\t\t\t{ \r\n\t\t\t\t\t", Fixed{x}, " ", Fixed{y}, " ", Fixed{z},
         " \r\n\t\t\t\t} \r\n");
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
template <typename Sink>
void EmitDefaultMaterial(Sink &writer) {
    writer.Write("\t\t\t\tMaterial \r\n\t\t\t\t{ \r\n\t\t\t\t\t\"Zizaredede\" \r\n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \r\n\t\t\t\t\t} /* Ambient */ \r\n\t\t\t\t\t1.000000 \r\n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \r\n\t\t\t\t\t} /* Diffuse */ \r\n\t\t\t\t\t1.000000 \r\n");
    writer.Write(kColorHead);
    writer.Write(
        "\t\t\t\t\t\t1.000000 1.000000 1.000000 \r\n\t\t\t\t\t} /* Specular */ \r\n\t\t\t\t\t1.000000 \r\n");
    writer.Write("\t\t\t\t\t0.000000 /* Power */ \r\n");
    writer.Write("\t\t\t\t\t1.000000 /* Opacity */ \r\n");
    writer.Write("\t\t\t\t\t0.000000 /* Opacity Pct */ \r\n");
    writer.Write("\t\t\t\t\t0.000000 /* Shinniness Pct */ \r\n");
    writer.Write(kColorHead);
    writer.Write("\t\t\t\t\t\t1.000000 1.000000 1.000000 \r\n\t\t\t\t\t} /* Emmisive */ \r\n");
    writer.Write("\t\t\t\t} \r\n");
}

// Reads what a Material block says from the host, in the order the block
// was always read in.
void ReadMaterialFields(MQMaterial material, MaterialFields *fields) {
    fields->present = true;
    Host().MQMat_GetColor(material, fields->rgb);
    char name[kHostTextSize] = {};
    Host().MQMat_GetName(material, name, kHostTextSize);
    fields->name.assign(TerminatedName(name));
    fields->specular = Host().MQMat_GetSpecular(material);
    fields->power = Host().MQMat_GetPower(material);

    char texture[kHostTextSize] = {};
    Host().MQMat_GetTextureName(material, texture, kHostTextSize);
    texture[kHostTextSize - 1] = '\0';
    char tga[kHostTextSize] = {};
    // A name whose ".tga" form does not fit names no texture: the texture pass
    // refuses such a name before the scene is written.
    if (texture[0] != '\0' && ChangeExtension(tga, texture, ".tga") == 1)
        fields->tga.assign(TerminatedName(tga));
    else
        fields->tga.clear();
}

template <typename Sink>
void EmitMaterial(Sink &writer, const MaterialFields &material) {
    const Fixed r{material.rgb[0]}, g{material.rgb[1]}, b{material.rgb[2]};
    Emit(writer, "\t\t\t\tMaterial \r\n\t\t\t\t{ \r\n\t\t\t\t\t\"", std::string_view(material.name),
         "\" \r\n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b,
         " \r\n\t\t\t\t\t} /* Ambient */ \r\n\t\t\t\t\t1.000000 \r\n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b,
         " \r\n\t\t\t\t\t} /* Diffuse */ \r\n\t\t\t\t\t1.000000 \r\n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b,
         " \r\n\t\t\t\t\t} /* Specular */ \r\n\t\t\t\t\t1.000000 \r\n");
    // The specular value is written as the power, and the power, scaled by
    // 0.01 held as a float, as the shininess: the reader expects them so.
    Emit(writer, "\t\t\t\t\t", Fixed{material.specular}, " /* Power */ \r\n");
    writer.Write("\t\t\t\t\t1.000000 /* Opacity */ \r\n");
    writer.Write("\t\t\t\t\t0.000000 /* Opacity Pct */ \r\n");
    Emit(writer, "\t\t\t\t\t", Fixed{material.power * static_cast<double>(0.01f)},
         " /* Shinniness Pct */ \r\n");
    writer.Write(kColorHead);
    Emit(writer, "\t\t\t\t\t\t", r, " ", g, " ", b, " \r\n\t\t\t\t\t} /* Emmisive */ \r\n");

    if (!material.tga.empty()) {
        writer.Write("\t\t\t\t\tTextureUnits[1] \r\n\t\t\t\t\t{ \r\n");
        writer.Write("\t\t\t\t\t\tTexmap \r\n\t\t\t\t\t\t{ \r\n");
        writer.Write("\t\t\t\t\t\t\t\"Diffuse\" /* TexType */ \r\n");
        writer.Write("\t\t\t\t\t\t\t1.000000 /* Tex Pct */ \r\n");
        writer.Write("\t\t\t\t\t\t\tTexture \r\n\t\t\t\t\t\t\t{ \r\n");
        Emit(writer, "\t\t\t\t\t\t\t\t\"", std::string_view(material.tga), "\" \r\n\t\t\t\t\t\t\t} \r\n");
        writer.Write("\t\t\t\t\t\t}\r\n\t\t\t\t\t}/* End of TexUnits */ \r\n\t\t\t\t} \r\n");
    } else {
        writer.Write("\t\t\t\t\tTextureUnits[0] \r\n\t\t\t\t\t{ \r\n");
        writer.Write("\t\t\t\t\t}/* End of TexUnits */ \r\n\t\t\t\t} \r\n");
    }
}

// Reads the document's materials: none at all leaves `materials` empty.
void ReadMaterials(MQDocument doc, std::vector<MaterialFields> *materials) {
    const int material_count = Host().MQDoc_GetMaterialCount(doc);
    materials->resize(material_count > 0 ? static_cast<std::size_t>(material_count) : 0);
    for (int i = 0; i < material_count; ++i) {
        MaterialFields &fields = (*materials)[static_cast<std::size_t>(i)];
        const MQMaterial material = Host().MQDoc_GetMaterial(doc, i);
        if (material == nullptr)
            fields.present = false;
        else
            ReadMaterialFields(material, &fields);
    }
}

// The MaterialArray block: one entry per slot, or the default material alone.
template <typename Sink>
void EmitMaterials(Sink &writer, const std::vector<MaterialFields> &materials) {
    if (materials.empty()) {
        writer.Write("\t\t\tMaterialArray[1] \r\n\t\t\t{ \r\n");
        EmitDefaultMaterial(writer);
        return;
    }
    Emit(writer, "\t\t\tMaterialArray[", static_cast<std::int64_t>(materials.size()), "] \r\n\t\t\t{ \r\n");
    for (const MaterialFields &material : materials) {
        if (material.present)
            EmitMaterial(writer, material);
        else
            EmitDefaultMaterial(writer);
    }
}

// Runs are long enough that handing one to another thread pays, and short
// enough that the one held aside stays small (a few hundred kilobytes).
constexpr std::size_t kRunTriangles = 2048;
constexpr std::size_t kRunPoints = 4096;

std::size_t RunsOf(std::size_t count, std::size_t per_run) {
    return (count + per_run - 1) / per_run;
}

// The first face of a run of faces and the number of its first triangle.
struct FaceRun {
    std::size_t first_face;
    std::int64_t first_triangle;
};

// Cuts the faces into runs of about kRunTriangles triangles each.
std::vector<FaceRun> CutFaceRuns(const GatheredMesh &mesh, std::size_t face_count) {
    std::vector<FaceRun> runs;
    std::int64_t triangle = 0, run_end = 0;
    for (std::size_t f = 0; f < face_count; ++f) {
        if (triangle >= run_end) {
            runs.push_back({f, triangle});
            run_end = triangle + static_cast<std::int64_t>(kRunTriangles);
        }
        triangle += TrianglesOf(mesh.face_size(f));
    }
    return runs;
}

// A per-triangle list of corner numbers (FaceNormals, FaceTexCoords): triangle
// t owns the corners 3t, 3t + 1 and 3t + 2, so both columns only count up.
template <typename Sink>
void EmitCornerLists(Sink &writer, unsigned threads, std::string_view head, std::string_view label,
                     std::string_view close, std::int64_t triangle_count) {
    Emit(writer, head, triangle_count, "] \r\n\t\t\t{ \r\n");
    const auto count = static_cast<std::size_t>(triangle_count);
    FormatRuns(writer, RunsOf(count, kRunTriangles), threads, [&](auto &sink, std::size_t run) {
        const std::size_t first = run * kRunTriangles;
        const std::size_t end = std::min(count, first + kRunTriangles);
        DecimalCounter corner(3 * std::uint64_t{first}), triangle(first);
        for (std::size_t t = first; t < end; ++t)
            Emit(sink, "\t\t\t\t", Next{&corner}, " ", Next{&corner}, " ", Next{&corner}, label,
                 Next{&triangle}, " */ \r\n");
    });
    writer.Write(close);
}

}  // namespace

// Every value of the head is fixed, so it is written as literal text; the
// export time is the same in every file on purpose.
void WriteSceneHeader(TextWriter &writer) {
    writer.Write(
        "\r\nSDFFile \r\n{ \r\n\tVersion\r\n\t{ \r\n\t\t1 \r\n\t} \r\n\tExportTime \r\n\t{ \r\n"
        "\t\t\"Thu Jan 11 10:42:35 2001\" \r\n\t} \r\n} \r\n");
    writer.Write("Camera \r\n{ \r\n\t\"Default\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n");
    writer.Write(kMatrixHead);
    writer.Write(
        "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 3000.000000 \r\n\t\t} \r\n\t} /* NodeTransform */ "
        "\r\n");
    writer.Write("\t\"Perspective\" /* Camera Type */ \r\n");
    writer.Write("\t10.000000 /* Height */ \r\n");
    writer.Write("\tColor \r\n\t{ \r\n\t\t0.000000 0.000000 0.000000 \r\n\t} /* Clear Color */ \r\n} \r\n");
    writer.Write("Light \r\n{ \r\n\t\"Default\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n");
    writer.Write(kMatrixHead);
    writer.Write("\t\tPoint3 \r\n\t\t{ \r\n\t\t\t5000.000000 5000.000000 5000.000000 \r\n\t\t} \r\n");
    writer.Write("\t} /* NodeTransform */ \r\n");
    writer.Write("\tLightData \r\n\t{ \r\n");
    writer.Write("\t\t\"DIRECTIONAL\" /* Light Type */ \r\n");
    writer.Write("\t\tColor \r\n\t\t{ \r\n\t\t\t1.000000 1.000000 1.000000 \r\n\t\t} /* Light Color */ \r\n");
    writer.Write(
        "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 0.000000 \r\n\t\t} /* Attenuation */ \r\n");
    writer.Write("\t\t0.000000 /* Spot Angle */ \r\n\t} \r\n} \r\n");
    writer.Write("Group \r\n{ \r\n\t\"<NULL>\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n");
    writer.Write(kMatrixHead);
    writer.Write(kZeroTranslation);
    writer.Write("\t} /* NodeTransform */ \r\n}\r\n");
}

void ReadModelParts(MQDocument doc, MQObject copy, const FileDialogInfo &record, ModelParts *parts) {
    // The object's geometry, read from the host once.
    GatheredMesh &mesh = parts->mesh;
    GatherMesh(copy, &mesh);
    const std::size_t vertex_count = mesh.vertex_count();

    // Faces of five or more points become triangles of their own, which keep
    // the polygon's normal, and concave quads are turned so that the fixed
    // split below stays inside them; then the corner normals, from the
    // positions in the host's own axes.
    std::vector<float> &normals = parts->normals;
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
    parts->triangle_count = triangle_count;

    // The axis conversion turns the normals as it moves the positions; one that
    // mirrors space reverses the corners of every triangle too, so that each
    // still faces where its normals point.
    float linear[9];
    LearnAxisConversion(record, linear);
    TransformNormals(normals.data(), mesh.corner_count(), linear);
    parts->triangle_corners = MirrorsSpace(linear) ? kMirroredTriangleCorners : kTriangleCorners;
    if (vertex_count > 0) {
        FileDialogInfo axis_record = record;
        Host().MQ_ExportAxis(&axis_record, mesh.positions.data(), static_cast<int>(vertex_count));
    }

    char name[kHostTextSize] = {};
    Host().MQObj_GetName(copy, name, kHostTextSize);
    parts->name.assign(TerminatedName(name));
    ReadMaterials(doc, &parts->materials);
    parts->material_text = nullptr;
}

bool FormatsInRuns(const ModelParts &parts) {
    return parts.triangle_count >= static_cast<std::int64_t>(2 * kRunTriangles) ||
           parts.mesh.vertex_count() >= 2 * kRunPoints;
}

namespace {

template <typename Sink>
void FormatModelOn(Sink &writer, const ModelParts &parts, unsigned threads) {
    const GatheredMesh &mesh = parts.mesh;
    const std::size_t vertex_count = mesh.vertex_count();
    const std::size_t face_count = mesh.face_count();
    const std::int64_t triangle_count = parts.triangle_count;
    const int *triangle_corners = parts.triangle_corners;
    const int material_slots = parts.materials.empty() ? 1 : static_cast<int>(parts.materials.size());
    const std::vector<float> &normals = parts.normals;

    // Head of the model.
    writer.Write("Model \r\n{ \r\n");
    Emit(writer, "\t\"", std::string_view(parts.name), "\" /* Name */ \r\n");
    writer.Write("\t\"<NULL>\" /* Parent Name */ \r\n");
    writer.Write(kMatrixHead);
    writer.Write(kZeroTranslation);
    writer.Write("\t} /* NodeTransform */ \r\n");
    writer.Write("\tMeshGroup[1] \r\n\t{ \r\n");
    writer.Write("\t\tMesh \r\n\t\t{ \r\n");

    if (parts.material_text != nullptr)
        writer.Write(*parts.material_text);
    else
        EmitMaterials(writer, parts.materials);

    writer.Write("\t\t\t} \r\n\t\t\tMeshFormat \r\n\t\t\t{ \r\n");
    Emit(writer, "\t\t\t\t", triangle_count, " /* Num Faces */ \r\n");
    writer.Write("\t\t\t\t1 /* Face Positions */ \r\n");
    writer.Write("\t\t\t\t1 /* Face Normals */ \r\n");
    writer.Write("\t\t\t\t1 /* Face TexCoords */ \r\n");
    writer.Write("\t\t\t\t1 /* Face Materials */ \r\n");
    Emit(writer, "\t\t\t\t", static_cast<std::int64_t>(vertex_count), " /* Num Positions */ \r\n");
    Emit(writer, "\t\t\t\t", 3 * triangle_count, " /* Num Normals */ \r\n");
    Emit(writer, "\t\t\t\t", 3 * triangle_count, " /* Num TexCoords */ \r\n");
    writer.Write("\t\t\t\t0 /* Num BaseVertices */ \r\n");
    writer.Write("\t\t\t\t0 /* Has VertexWeights */ \r\n\t\t\t} \r\n");
    // The long blocks go in runs of faces, which the writer may format two at
    // a time; each run knows the number of its first triangle.
    const std::vector<FaceRun> face_runs = CutFaceRuns(mesh, face_count);
    const auto for_each_triangle = [&](std::size_t run, auto &&body) {
        const std::size_t end = run + 1 < face_runs.size() ? face_runs[run + 1].first_face : face_count;
        for (std::size_t f = face_runs[run].first_face; f < end; ++f) {
            const std::int64_t triangles = TrianglesOf(mesh.face_size(f));
            for (int corner = 0; corner < 3 * triangles; corner += 3) body(f, corner);
        }
    };

    // Face positions: each triangle's vertices in the file's corner order.
    Emit(writer, "\t\t\tFacePositions[", triangle_count, "] \r\n\t\t\t{ \r\n");
    FormatRuns(writer, face_runs.size(), threads, [&](auto &sink, std::size_t run) {
        DecimalCounter triangle(face_runs[run].first_triangle);
        for_each_triangle(run, [&](std::size_t f, int corner) {
            const int *points = mesh.corner_vertices.data() + mesh.face_offsets[f];
            Emit(sink, "\t\t\t\t", std::int64_t{points[triangle_corners[corner]]}, " ",
                 std::int64_t{points[triangle_corners[corner + 1]]}, " ",
                 std::int64_t{points[triangle_corners[corner + 2]]}, " /* Face Positions ", Next{&triangle},
                 " */ \r\n");
        });
    });
    writer.Write("\t\t\t} /* Face Positions */ \r\n");

    EmitCornerLists(writer, threads, "\t\t\tFaceNormals[",
                    " /* Face Normals: ", "\t\t\t} /* Face Normals */ \r\n", triangle_count);
    EmitCornerLists(writer, threads, "\t\t\tFaceTexCoords[",
                    " /* Face TexCoords: ", "\t\t\t} /* FaceTexCoords */ \r\n", triangle_count);

    // Face materials: an index the MaterialArray does not hold is written as 0,
    // like a negative one, so the file never names a missing material.
    Emit(writer, "\t\t\tFaceMaterials[", triangle_count, "] \r\n\t\t\t{ \r\n");
    FormatRuns(writer, face_runs.size(), threads, [&](auto &sink, std::size_t run) {
        DecimalCounter triangle(face_runs[run].first_triangle);
        for_each_triangle(run, [&](std::size_t f, int) {
            int material = mesh.face_materials[f];
            if (material < 0 || material >= material_slots) material = 0;
            Emit(sink, "\t\t\t\t", std::int64_t{material}, " /* Face Material ", Next{&triangle}, " */ \r\n");
        });
    });
    writer.Write("\t\t\t} /* FaceMaterials */ \r\n");

    Emit(writer, "\t\t\tPositions[", static_cast<std::int64_t>(vertex_count), "] \r\n\t\t\t{ \r\n");
    const float *positions = mesh.positions.data();
    FormatRuns(writer, RunsOf(vertex_count, kRunPoints), threads, [&](auto &sink, std::size_t run) {
        const std::size_t end = std::min(vertex_count, (run + 1) * kRunPoints);
        for (std::size_t v = run * kRunPoints; v < end; ++v)
            EmitPoint3(sink, -positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
    });
    writer.Write("\t\t\t} /* Positions */ \r\n");

    // Normals, one per triangle corner, converted, with x negated.
    Emit(writer, "\t\t\tNormals[", 3 * triangle_count, "] \r\n\t\t\t{ \r\n");
    FormatRuns(writer, face_runs.size(), threads, [&](auto &sink, std::size_t run) {
        for_each_triangle(run, [&](std::size_t f, int corner) {
            const float *face = normals.data() + std::size_t{mesh.face_offsets[f]} * 3;
            for (int k = corner; k < corner + 3; ++k) {
                const float *n = face + 3 * triangle_corners[k];
                EmitPoint3(sink, -n[0], n[1], n[2]);
            }
        });
    });
    writer.Write("\t\t\t} /* Normals  */ \r\n");

    // Texture coordinates, (u, -v) per triangle corner.
    Emit(writer, "\t\t\tTexCoords[", 3 * triangle_count, "] \r\n\t\t\t{ \r\n");
    FormatRuns(writer, face_runs.size(), threads, [&](auto &sink, std::size_t run) {
        for_each_triangle(run, [&](std::size_t f, int corner) {
            const float *uv = mesh.corner_texcoords.data() + 2 * std::size_t{mesh.face_offsets[f]};
            for (int c = corner; c < corner + 3; ++c) {
                const int k = triangle_corners[c];
                Emit(sink, "\t\t\t\tPoint2 \r\n\t\t\t\t{ \r\n\t\t\t\t\t", Fixed{uv[2 * k]}, " ",
                     Fixed{-uv[2 * k + 1]}, " \r\n\t\t\t\t} \r\n");
            }
        });
    });
    writer.Write("\t\t\t} /* TexCoords  */ \r\n");

    writer.Write("\t\t} \r\n\t} /* Mesh Group */ \r\n");
    writer.Write("} /* Model */  \r\n");
}

}  // namespace

void MaterialArrayText::Share(ModelParts *parts) {
    if (text_ == nullptr || parts->materials != materials_) {
        TextBuffer block;
        EmitMaterials(block, parts->materials);
        text_ = std::make_shared<const std::string>(block.text());
        materials_ = parts->materials;
    }
    parts->material_text = text_;
}

void FormatModel(TextWriter &writer, const ModelParts &parts) {
    FormatModelOn(writer, parts, writer.format_threads());
}

void FormatModel(TextBuffer *text, const ModelParts &parts) {
    FormatModelOn(*text, parts, 1);
}

void WriteModel(TextWriter &writer, MQDocument doc, MQObject copy, const FileDialogInfo &record) {
    ModelParts parts;
    ReadModelParts(doc, copy, record, &parts);
    FormatModel(writer, parts);
}
