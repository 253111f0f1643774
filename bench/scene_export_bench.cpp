// Scene export on a generated mesh of 1 million triangles (a smooth, wavy grid
// whose cells are alternately one quad or two triangles, every vertex shared):
// - SDF bytes per second of WriteModel against a naive writer that formats
//   every value with snprintf("%f") / "%d", same host calls, same stream;
// - face and corner normals per corner against the face-normal pass alone,
//   both on the object's arrays gathered from the host once (timed apart);
// - the peak heap of one WriteModel call against the size of the file.
// The ratios are printed after the table.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "export/export_document.h"
#include "export/gather_mesh.h"
#include "export/number_format.h"
#include "export/sdf_writer.h"
#include "export/text_writer.h"
#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "mesh/corner_normals.h"
#include "mesh/gathered_mesh.h"
#include "tests/support/sdf_text.h"

// --- heap accounting: every operator new of the process passes here ----------

namespace {
// Bytes currently held through the replaced operator new, counted by requested size; the hidden
// header is not included.
std::atomic<long long> g_live_bytes{0};
// Highest value the live count has reached since the last reset; PrintPeakMemory resets it to the
// live count just before it measures.
std::atomic<long long> g_peak_bytes{0};
// Each block starts with a 16-byte prefix that holds its requested size, so operator delete can
// subtract the right amount; the 16-byte offset keeps the returned pointer as aligned as malloc's
// result, up to 16 bytes.
constexpr std::size_t kHeader = 16;
}  // namespace

// Kept out of line: inlined, the compiler pairs the free below with operator new.
__attribute__((noinline)) void *operator new(std::size_t size) {
    void *block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    // The size goes into the prefix, where operator delete reads it back.
    std::memcpy(block, &size, sizeof size);
    // fetch_add returns the old total, so adding size gives the live total right after this
    // allocation.
    const long long live =
        g_live_bytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    // Raises the peak only when this total is higher. On failure compare_exchange_weak reloads
    // peak, so the loop ends once this store succeeds or another thread has stored a value at
    // least as large.
    long long peak = g_peak_bytes.load();
    while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char *>(block) + kHeader;
}

// Accepts only pointers from the operator new above, since it steps back over the prefix that
// operator new wrote.
__attribute__((noinline)) void operator delete(void *pointer) noexcept {
    // Deleting null does nothing and must not read a prefix.
    if (pointer == nullptr) return;
    void *block = static_cast<char *>(pointer) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    g_live_bytes.fetch_sub(static_cast<long long>(size));
    std::free(block);
}

// The sized form ignores its argument and takes the size from the prefix, so both forms of delete
// lower the live count by the same amount.
void operator delete(void *pointer, std::size_t) noexcept {
    operator delete(pointer);
}

namespace {

// The grid has (1000 + 1) x (500 + 1) = 501,501 vertices.
constexpr int kColumns = 1000;
// Half the 500,000 cells hold one quad and half hold two triangles: 750,000 faces, 1,000,000
// triangles once each quad is split, and 250,000 x 4 + 250,000 x 6 = 2,500,000 corners.
constexpr int kRows = 500;  // 500,000 cells, two triangles each

// The host document with its one object, plus the corner count that the per-corner rates divide
// by.
struct Scene {
    standin::Document doc;
    MQObject object = nullptr;
    long long corners = 0;  // corners of the triangles and quads
};

// Built on first use through a function-local static and never freed, so it serves every benchmark
// and the prints in main that follow them.
Scene &TheScene() {
    static Scene *scene = [] {
        auto *s = new Scene;
        // Host functions must be bound before any Host() call; a result other than 1 aborts.
        if (BindHostFunctions(standin::HostModulePath().c_str()) != 1) std::abort();
        s->doc.AddMaterial("paint").texture = "paint.bmp";
        standin::Object &object = s->doc.AddObject("terrain");
        object.shading = 1;
        object.smooth_angle = 59.5f;
        object.vertices.reserve(static_cast<std::size_t>(kColumns + 1) * (kRows + 1));
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kColumns; ++c) {
                const float x = c * 0.1f, y = r * 0.1f;
                // Vertices are spaced 0.1 apart, so the grid covers 100 x 50 units; the height is
                // a sine wave along x times a cosine along y, with amplitude 0.7.
                object.vertices.push_back({x, y, 0.7f * std::sin(x * 1.3f) * std::cos(y * 0.7f)});
            }
        }
        // Row-major vertex numbering with kColumns + 1 vertices per row; for example, at(1, 0) =
        // 1001.
        auto at = [](int r, int c) { return r * (kColumns + 1) + c; };
        // Texture coordinates run from 0 to 1 across the grid: column 1000 gives u = 1 and row 500
        // gives v = 1.
        auto uv = [](int r, int c) {
            return std::vector<float>{static_cast<float>(c) / kColumns, static_cast<float>(r) / kRows};
        };
        object.faces.reserve(static_cast<std::size_t>(kRows) * kColumns * 3 / 2);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                // The cell's corners in the order (r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c),
                // so neighbouring cells share their vertices.
                const int p[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
                std::vector<float> coords[4] = {uv(r, c), uv(r, c + 1), uv(r + 1, c + 1), uv(r + 1, c)};
                // Joins two floats per listed corner, in the same order as the vertex list passed
                // to AddFace.
                auto join = [&](std::initializer_list<int> corners) {
                    std::vector<float> all;
                    for (int k : corners) all.insert(all.end(), coords[k].begin(), coords[k].end());
                    return all;
                };
                // Checkerboard layout: even cells get one quad, and odd cells are split along the
                // p0-p2 diagonal into two triangles.
                if ((r + c) % 2 == 0) {
                    object.AddFace({p[0], p[1], p[2], p[3]}, 0, join({0, 1, 2, 3}));
                    s->corners += 4;
                } else {
                    object.AddFace({p[0], p[1], p[2]}, 0, join({0, 1, 2}));
                    object.AddFace({p[0], p[2], p[3]}, 0, join({0, 2, 3}));
                    s->corners += 6;
                }
            }
        }
        s->object = &object;
        return s;
    }();
    return *scene;
}

// The corner normals of one object as WriteModel computes them: the object
// gathered once, face normals, then corner normals.
struct ObjectNormals {
    GatheredMesh mesh;
    std::vector<float> corners;  // 3 floats per corner of the gathered mesh
};

// Runs the same two passes as the export: face normals at 3 floats per face, then corner normals
// from them, using the mesh's smoothing flag and angle.
void ComputeNormalsOf(const GatheredMesh &mesh, std::vector<float> *corners) {
    std::vector<float> face_normals(mesh.face_count() * 3);
    ComputeFaceNormals(face_normals.data(), mesh.positions.data(), mesh.vertex_count(), 3,
                       mesh.corner_vertices.data(), mesh.face_offsets.data(), mesh.face_count());
    // The corner array must be sized to 3 floats per corner before the pass writes into it.
    corners->resize(mesh.corner_count() * 3);
    ComputeCornerNormals(corners->data(), mesh.corner_vertices.data(), mesh.face_offsets.data(),
                         mesh.face_count(), mesh.vertex_count(), face_normals.data(), mesh.smooth,
                         mesh.smooth_angle);
}

// Gathers the object from the host once and keeps the mesh next to the normals, so callers can
// find a face's corners through mesh.face_offsets.
ObjectNormals NormalsOf(MQObject object) {
    ObjectNormals normals;
    GatherMesh(object, &normals.mesh);
    ComputeNormalsOf(normals.mesh, &normals.corners);
    return normals;
}

// --- the naive writer: the same file layout and host calls, every value
// through snprintf ------------------------------------------------------------

template <typename... Args>
void Print(TextWriter &writer, const char *format, Args... args) {
    char line[1024];
    // Each call formats one piece of text and hands it to the writer, so the writer sees the same
    // run of writes the file gets.
    const int length = std::snprintf(line, sizeof line, format, args...);
    writer.Write(std::string_view(line, static_cast<std::size_t>(length)));
}

void NaivePoint3(TextWriter &writer, float x, float y, float z) {
    Print(writer, testing_support::kPoint3Format, static_cast<double>(x), static_cast<double>(y),
          static_cast<double>(z));
}

void NaiveWriteModel(TextWriter &writer, MQDocument doc, MQObject copy, const FileDialogInfo &record) {
    // Splits a face's corners into triangles with the winding reversed: a triangle uses 0, 2, 1,
    // and a quad uses 0, 2, 1 then 0, 3, 2.
    static const int kOrder[6] = {0, 2, 1, 0, 3, 2};
    // Faces with a corner count other than 3 or 4 count as zero triangles, which leaves them out
    // of every section.
    auto triangles = [](int n) { return n == 3 ? 1 : n == 4 ? 2 : 0; };
    const int faces = Host().MQObj_GetFaceCount(copy);
    const int vertices = Host().MQObj_GetVertexCount(copy);
    int t_count = 0;
    // A first pass over the faces counts the triangles, because the section headers print the
    // counts before their items.
    for (int f = 0; f < faces; ++f) t_count += triangles(Host().MQObj_GetFacePointCount(copy, f));
    char name[kHostTextSize] = {};
    Host().MQObj_GetName(copy, name, kHostTextSize);
    Print(writer, "Model \n{ \n\t\"%s\" /* Name */ \n\t\"%s\" /* Parent Name */ \n", name, "<NULL>");
    Print(writer, "\tMatrix3 \n\t{ \n");
    // Writes the identity rows and then a zero translation: k = 0..2 puts 1 on the diagonal, and k
    // = 3 writes 0 0 0.
    for (int k = 0; k < 4; ++k)
        Print(writer, "\t\tPoint3 \n\t\t{ \n\t\t\t%f %f %f \n\t\t} \n", k == 0 ? 1.0 : 0.0,
              k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0);
    Print(writer, "\t} /* NodeTransform */ \n\tMeshGroup[1] \n\t{ \n\t\tMesh \n\t\t{ \n");
    const int m = Host().MQDoc_GetMaterialCount(doc);
    Print(writer, "\t\t\tMaterialArray[%d] \n\t\t\t{ \n", m);
    for (int i = 0; i < m; ++i) {
        const MQMaterial material = Host().MQDoc_GetMaterial(doc, i);
        float rgb[3] = {};
        Host().MQMat_GetColor(material, rgb);
        Host().MQMat_GetName(material, name, kHostTextSize);
        Print(writer, "\t\t\t\tMaterial \n\t\t\t\t{ \n\t\t\t\t\t\"%s\" \n", name);
        for (const char *kind : {"Ambient", "Diffuse", "Specular"})
            Print(writer,
                  "\t\t\t\t\tColor \n\t\t\t\t\t{ \n\t\t\t\t\t\t%f %f %f \n\t\t\t\t\t} /* %s */ "
                  "\n\t\t\t\t\t%f \n",
                  static_cast<double>(rgb[0]), static_cast<double>(rgb[1]), static_cast<double>(rgb[2]), kind,
                  1.0);
        Print(writer, "\t\t\t\t\t%f /* Power */ \n", static_cast<double>(Host().MQMat_GetSpecular(material)));
        Print(writer, "\t\t\t\t\t1.000000 /* Opacity */ \n\t\t\t\t\t0.000000 /* Opacity Pct */ \n");
        Print(writer, "\t\t\t\t\t%f /* Shinniness Pct */ \n",
              static_cast<double>(Host().MQMat_GetPower(material)) * static_cast<double>(0.01f));
        Print(writer, "\t\t\t\t\tColor \n\t\t\t\t\t{ \n\t\t\t\t\t\t%f %f %f \n\t\t\t\t\t} /* Emmisive */ \n",
              static_cast<double>(rgb[0]), static_cast<double>(rgb[1]), static_cast<double>(rgb[2]));
        Host().MQMat_GetTextureName(material, name, kHostTextSize);
        Print(writer,
              "\t\t\t\t\tTextureUnits[0] \n\t\t\t\t\t{ \n\t\t\t\t\t}/* End of TexUnits */ \n\t\t\t\t} \n");
    }
    Print(writer, "\t\t\t} \n\t\t\tMeshFormat \n\t\t\t{ \n\t\t\t\t%d /* Num Faces */ \n", t_count);
    // Normals and texture coordinates are counted at 3 per triangle, so every triangle corner gets
    // its own entry.
    Print(writer, "\t\t\t\t%d /* Num Positions */ \n\t\t\t\t%d /* Num Normals */ \n", vertices, 3 * t_count);
    Print(writer, "\t\t\t\t%d /* Num TexCoords */ \n\t\t\t} \n", 3 * t_count);

    Print(writer, "\t\t\tFacePositions[%d] \n\t\t\t{ \n", t_count);
    int t = 0;
    for (int f = 0; f < faces; ++f) {
        const int n = Host().MQObj_GetFacePointCount(copy, f);
        if (n != 3 && n != 4) continue;
        int p[4] = {};
        Host().MQObj_GetFacePointArray(copy, f, p);
        // c steps through kOrder three at a time; t numbers the triangles across all faces.
        for (int c = 0; c < 3 * triangles(n); c += 3, ++t)
            Print(writer, testing_support::kFacePositionFormat, p[kOrder[c]], p[kOrder[c + 1]],
                  p[kOrder[c + 2]], t);
    }
    Print(writer, "\t\t\t} /* Face Positions */ \n\t\t\tFaceNormals[%d] \n\t\t\t{ \n", t_count);
    // Face normal and texture coordinate indices are simply 3t to 3t + 2, because the Normals and
    // TexCoords lists below write three entries per triangle in the same triangle order.
    for (t = 0; t < t_count; ++t)
        Print(writer, testing_support::kFaceNormalFormat, 3 * t, 3 * t + 1, 3 * t + 2, t);
    Print(writer, "\t\t\t} /* Face Normals */ \n\t\t\tFaceTexCoords[%d] \n\t\t\t{ \n", t_count);
    for (t = 0; t < t_count; ++t)
        Print(writer, testing_support::kFaceTexCoordFormat, 3 * t, 3 * t + 1, 3 * t + 2, t);
    Print(writer, "\t\t\t} /* FaceTexCoords */ \n\t\t\tFaceMaterials[%d] \n\t\t\t{ \n", t_count);
    t = 0;
    for (int f = 0; f < faces; ++f) {
        int material = Host().MQObj_GetFaceMaterial(copy, f);
        // A negative material index is written as material 0.
        if (material < 0) material = 0;
        for (int k = triangles(Host().MQObj_GetFacePointCount(copy, f)); k > 0; --k, ++t)
            Print(writer, testing_support::kFaceMaterialFormat, material, t);
    }
    Print(writer, "\t\t\t} /* FaceMaterials */ \n");

    std::vector<float> positions(3 * static_cast<std::size_t>(vertices) + 3);
    // The record is const, so a local copy is passed where MQ_ExportAxis takes a pointer.
    FileDialogInfo axis_record = record;
    Host().MQObj_GetVertexArray(copy, positions.data());
    Host().MQ_ExportAxis(&axis_record, positions.data(), vertices);
    Print(writer, "\t\t\tPositions[%d] \n\t\t\t{ \n", vertices);
    for (int v = 0; v < vertices; ++v)
        NaivePoint3(writer, -positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
    Print(writer, "\t\t\t} /* Positions */ \n");

    // The normals are computed once per call, so their cost is part of the naive writer's time, as
    // it is part of WriteModel's.
    const ObjectNormals normals = NormalsOf(copy);
    Print(writer, "\t\t\tNormals[%d] \n\t\t\t{ \n", 3 * t_count);
    for (int f = 0; f < faces; ++f) {
        const int n = Host().MQObj_GetFacePointCount(copy, f);
        for (int c = 0; c < 3 * triangles(n); ++c) {
            // The corner index is the face's first corner plus the kOrder entry, at 3 floats each;
            // for example, a quad whose corners start at 8 with c = 1 reads corner 10, floats 30
            // to 32.
            const float *slot = &normals.corners[(normals.mesh.face_offsets[f] + kOrder[c]) * 3];
            NaivePoint3(writer, -slot[0], slot[1], slot[2]);
        }
    }
    Print(writer, "\t\t\t} /* Normals  */ \n\t\t\tTexCoords[%d] \n\t\t\t{ \n", 3 * t_count);
    for (int f = 0; f < faces; ++f) {
        const int n = Host().MQObj_GetFacePointCount(copy, f);
        if (n != 3 && n != 4) continue;
        // Holds up to 4 corners at 2 floats each.
        float uv[8] = {};
        Host().MQObj_GetFaceCoordinateArray(copy, f, uv);
        for (int c = 0; c < 3 * triangles(n); ++c)
            Print(writer, testing_support::kPoint2Format, static_cast<double>(uv[2 * kOrder[c]]),
                  static_cast<double>(-uv[2 * kOrder[c] + 1]));
    }
    Print(writer, "\t\t\t} /* TexCoords  */ \n\t\t} \n\t} /* Mesh Group */ \n} /* Model */  \n");
}

// Bytes the fast writer puts in the file, measured once.
long long ModelBytes(void (*write)(TextWriter &, MQDocument, MQObject, const FileDialogInfo &)) {
    char path[] = "/tmp/scene_export_bench_XXXXXX";
    // mkstemp creates the file from a writable template ending in XXXXXX; the file is closed at
    // once so TextWriter can reopen it by path.
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    TextWriter writer;
    if (!writer.Open(path)) std::abort();
    write(writer, &TheScene().doc, TheScene().object, DefaultDialogRecord());
    writer.Close();
    std::FILE *file = std::fopen(path, "rb");
    std::fseek(file, 0, SEEK_END);
    const long long size = std::ftell(file);
    std::fclose(file);
    std::remove(path);
    return size;
}

void RunWriter(benchmark::State &state,
               void (*write)(TextWriter &, MQDocument, MQObject, const FileDialogInfo &)) {
    Scene &scene = TheScene();
    // Measured before the timing loop, so the file write is not timed.
    const long long bytes = ModelBytes(write);
    for (auto _ : state) {
        TextWriter writer;
        // Writing to /dev/null keeps the disk out of the timing while the formatting, host calls
        // and stream work remain.
        if (!writer.Open("/dev/null")) std::abort();
        write(writer, &scene.doc, scene.object, DefaultDialogRecord());
        writer.Close();
    }
    // Throughput is reported in the bytes of the file that this same writer produces.
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteModel(benchmark::State &state) {
    RunWriter(state, WriteModel);
}
void BM_NaiveSnprintfWriteModel(benchmark::State &state) {
    RunWriter(state, NaiveWriteModel);
}

// The shared floor of both writers: the same number of bytes, already
// formatted, through the same text stream (its CR LF translation included).
void BM_TextStreamOnly(benchmark::State &state) {
    // The byte count comes from WriteModel's own output.
    const long long bytes = ModelBytes(WriteModel);
    std::string chunk;
    while (chunk.size() < 60000) chunk += testing_support::Point3Text(-0.382683f, 0, -0.923880f);
    for (auto _ : state) {
        TextWriter writer;
        if (!writer.Open("/dev/null")) std::abort();
        // Writes whole chunks until it reaches the byte count, so it can go past it by less than
        // one chunk.
        for (long long done = 0; done < bytes; done += static_cast<long long>(chunk.size()))
            writer.Write(chunk);
        writer.Close();
    }
    state.SetBytesProcessed(bytes * state.iterations());
}

// Reading the object from the host into plain arrays, once per export of it.
void BM_GatherMesh(benchmark::State &state) {
    Scene &scene = TheScene();
    for (auto _ : state) {
        // A fresh mesh each iteration puts the allocation cost into the timing.
        GatheredMesh mesh;
        GatherMesh(scene.object, &mesh);
        benchmark::DoNotOptimize(mesh.corner_vertices.data());
    }
    // Items are the corners of the triangles and quads, so the time per item is the time per
    // corner.
    state.SetItemsProcessed(scene.corners * state.iterations());
}

// Face and corner normals on the gathered arrays.
void BM_ComputeCornerNormals(benchmark::State &state) {
    Scene &scene = TheScene();
    GatheredMesh mesh;
    // Gathered once, outside the loop, so only the normal passes are timed.
    GatherMesh(scene.object, &mesh);
    for (auto _ : state) {
        // A new vector each iteration puts the allocation and resize into the timing, as in
        // ComputeNormalsOf's use by the writers.
        std::vector<float> corners;
        ComputeNormalsOf(mesh, &corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetItemsProcessed(scene.corners * state.iterations());
}

void BM_FaceNormalPass(benchmark::State &state) {
    Scene &scene = TheScene();
    GatheredMesh mesh;
    GatherMesh(scene.object, &mesh);
    for (auto _ : state) {
        // The same face pass as the first step of ComputeNormalsOf, timed alone for the ratio.
        std::vector<float> normals(mesh.face_count() * 3);
        ComputeFaceNormals(normals.data(), mesh.positions.data(), mesh.vertex_count(), 3,
                           mesh.corner_vertices.data(), mesh.face_offsets.data(), mesh.face_count());
        benchmark::DoNotOptimize(normals.data());
    }
    // Counted per corner like BM_ComputeCornerNormals, so the ratio of their rates equals the
    // ratio of their times.
    state.SetItemsProcessed(scene.corners * state.iterations());
}

// The formatter alone on the values an export writes, against snprintf("%f").
std::vector<double> SampleValues() {
    // The fixed seed gives the same values on every run; the values are floats in [-100, 100)
    // widened to double, like the floats an export formats.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
    std::vector<double> values(4096);
    for (double &v : values) v = spread(random);
    return values;
}

void BM_FormatFixed(benchmark::State &state) {
    const std::vector<double> values = SampleValues();
    char text[kFixedMaxChars];
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(FormatFixed(v, text));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}

void BM_SnprintfF(benchmark::State &state) {
    const std::vector<double> values = SampleValues();
    char text[400];
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%f", v));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}

// Whole-model writers run for at least 3 seconds each, reported in milliseconds.
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_NaiveSnprintfWriteModel)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TextStreamOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GatherMesh)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ComputeCornerNormals)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FaceNormalPass)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FormatFixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnprintfF)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores the CPU seconds per iteration for each function name; the RT_Iteration filter skips
    // aggregate rows. GetAdjustedCPUTime is in the run's time unit, and dividing by the unit
    // multiplier turns it into seconds. The runs are then printed as usual.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            // CPU time: the machine is shared, and /dev/null never waits.
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that did not run, for example one excluded by a filter; the
    // callers skip ratios in that case.
    double Time(const std::string &name) const {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> seconds_;
};

// Prints slow / fast. For the normals line, "fast" is the face pass, so the figure reads as how
// many times longer the corner normals take.
void PrintRatio(const RatioReporter &reporter, const char *what, const char *fast, const char *slow,
                const char *target) {
    const double fast_time = reporter.Time(fast), slow_time = reporter.Time(slow);
    if (fast_time > 0 && slow_time > 0)
        std::printf("%-52s %6.2fx  (%s)\n", what, slow_time / fast_time, target);
}

// Peak heap of one WriteModel into a real file, over the heap held before it.
void PrintPeakMemory() {
    // The scene is built before the baseline is taken, so its allocations are part of before.
    Scene &scene = TheScene();
    char path[] = "/tmp/scene_export_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    TextWriter writer;
    if (!writer.Open(path)) return;
    const long long before = g_live_bytes.load();
    // Resetting the peak to the current live count makes the later peak minus before the extra
    // heap held at the busiest moment of the call.
    g_peak_bytes.store(before);
    WriteModel(writer, &scene.doc, scene.object, DefaultDialogRecord());
    const long long peak = g_peak_bytes.load() - before;
    writer.Close();
    std::FILE *file = std::fopen(path, "rb");
    std::fseek(file, 0, SEEK_END);
    const long long size = std::ftell(file);
    std::fclose(file);
    std::remove(path);
    rusage usage{};
    // ru_maxrss is taken as kilobytes, so dividing by 1024 gives megabytes.
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "peak heap of one WriteModel: %.1f MB for a %.1f MB file (%lld faces, %d vertices); "
        "process max RSS %.0f MB\n",
        static_cast<double>(peak) / 1e6, static_cast<double>(size) / 1e6,
        static_cast<long long>(scene.doc.objects[0]->faces.size()),
        static_cast<int>(scene.doc.objects[0]->vertices.size()),
        static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognized arguments end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "SDF writer speed over the naive snprintf writer", "BM_WriteModel",
               "BM_NaiveSnprintfWriteModel", "target >= 5x");
    PrintRatio(reporter, "corner normals time over the face-normal pass", "BM_FaceNormalPass",
               "BM_ComputeCornerNormals", "target <= 3x");
    PrintRatio(reporter, "FormatFixed speed over snprintf(\"%f\")", "BM_FormatFixed", "BM_SnprintfF", "");
    // Both writers pay the text stream; the formatting and host work on top of it:
    const double stream = reporter.Time("BM_TextStreamOnly");
    const double fast = reporter.Time("BM_WriteModel"), naive = reporter.Time("BM_NaiveSnprintfWriteModel");
    // Takes the stream's time out of both writers; it prints only when both exceed it, so the
    // divisor stays positive.
    if (stream > 0 && fast > stream && naive > stream)
        std::printf("%-52s %6.2fx  (text stream %.0f%% of the SDF writer's time)\n",
                    "  the same, over the text stream's share", (naive - stream) / (fast - stream),
                    100.0 * stream / fast);
    // The per-corner figures divide seconds per iteration by the 2,500,000 corners and scale to
    // nanoseconds.
    const double corners = static_cast<double>(TheScene().corners);
    if (reporter.Time("BM_ComputeCornerNormals") > 0)
        std::printf("corner normals: %.1f ns per corner, face-normal pass alone %.1f ns per corner\n",
                    reporter.Time("BM_ComputeCornerNormals") * 1e9 / corners,
                    reporter.Time("BM_FaceNormalPass") * 1e9 / corners);
    // Runs after the benchmarks and calls WriteModel once more, this time into a real file.
    PrintPeakMemory();
    benchmark::Shutdown();
    return 0;
}
