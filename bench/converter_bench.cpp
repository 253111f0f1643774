// Conversion of the SDF of a 1-million-triangle scene, beside reading the same
// file into memory in the same run; and the conversion's peak memory against
// the sizes of the SDF and the final file.
//
//   build/release/bin/converter_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "converter/save_ovx_file.h"

namespace {

namespace fs = std::filesystem;

// A smooth, rolling grid of (n - 1)^2 quads, written as the plug-in writes it:
// each quad as the triangles (0, 2, 1) and (0, 3, 2), one material, per-corner
// normals and texture coordinates, x and v negated, CR LF line ends.
class SceneFile {
public:
    explicit SceneFile(int n) {
        dir_ = fs::temp_directory_path() / ("ovx-converter-bench-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        sdf_ = (dir_ / "scene.sdf").string();
        out_ = (dir_ / "scene.ovx").string();
        Write(n);
    }
    ~SceneFile() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const std::string &sdf() const { return sdf_; }
    const std::string &out() const { return out_; }

private:
    void Write(int n) {
        std::FILE *f = std::fopen(sdf_.c_str(), "wb");
        if (f == nullptr) std::abort();
        const char *matrix =
            "\tMatrix3 \r\n\t{ \r\n\t\tPoint3 \r\n\t\t{ \r\n\t\t\t1.000000 0.000000 0.000000 \r\n\t\t} \r\n"
            "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 1.000000 0.000000 \r\n\t\t} \r\n"
            "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 1.000000 \r\n\t\t} \r\n";
        const char *zero = "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 0.000000 \r\n\t\t} \r\n";
        std::fprintf(f,
                     "\r\nSDFFile \r\n{ \r\n\tVersion\r\n\t{ \r\n\t\t1 \r\n\t} \r\n\tExportTime \r\n\t{ \r\n"
                     "\t\t\"Thu Jan 11 10:42:35 2001\" \r\n\t} \r\n} \r\n");
        std::fprintf(f, "Camera \r\n{ \r\n\t\"Default\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n%s",
                     matrix);
        std::fprintf(f,
                     "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 3000.000000 \r\n\t\t} \r\n"
                     "\t} /* NodeTransform */ \r\n\t\"Perspective\" /* Camera Type */ \r\n"
                     "\t10.000000 /* Height */ \r\n\tColor \r\n\t{ \r\n\t\t0.000000 0.000000 0.000000 \r\n"
                     "\t} /* Clear Color */ \r\n} \r\n");
        std::fprintf(f, "Light \r\n{ \r\n\t\"Default\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n%s",
                     matrix);
        std::fprintf(
            f,
            "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t5000.000000 5000.000000 5000.000000 \r\n\t\t} \r\n"
            "\t} /* NodeTransform */ \r\n\tLightData \r\n\t{ \r\n\t\t\"DIRECTIONAL\" /* Light Type */ \r\n"
            "\t\tColor \r\n\t\t{ \r\n\t\t\t1.000000 1.000000 1.000000 \r\n\t\t} /* Light Color */ \r\n"
            "\t\tPoint3 \r\n\t\t{ \r\n\t\t\t0.000000 0.000000 0.000000 \r\n\t\t} /* Attenuation */ \r\n"
            "\t\t0.000000 /* Spot Angle */ \r\n\t} \r\n} \r\n");
        std::fprintf(f,
                     "Group \r\n{ \r\n\t\"<NULL>\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n%s%s"
                     "\t} /* NodeTransform */ \r\n}\r\n",
                     matrix, zero);

        const int quads = (n - 1) * (n - 1);
        const int t = 2 * quads, v = n * n;
        std::fprintf(f,
                     "Model \r\n{ \r\n\t\"grid\" /* Name */ \r\n\t\"<NULL>\" /* Parent Name */ \r\n%s%s"
                     "\t} /* NodeTransform */ \r\n\tMeshGroup[1] \r\n\t{ \r\n\t\tMesh \r\n\t\t{ \r\n",
                     matrix, zero);
        std::fprintf(f,
                     "\t\t\tMaterialArray[1] \r\n\t\t\t{ \r\n\t\t\t\tMaterial \r\n\t\t\t\t{ \r\n"
                     "\t\t\t\t\t\"grass\" \r\n");
        for (const char *label : {"Ambient", "Diffuse", "Specular"}) {
            std::fprintf(f,
                         "\t\t\t\t\tColor \r\n\t\t\t\t\t{ \r\n\t\t\t\t\t\t0.200000 0.700000 0.300000 \r\n"
                         "\t\t\t\t\t} /* %s */ \r\n\t\t\t\t\t1.000000 \r\n",
                         label);
        }
        std::fprintf(f,
                     "\t\t\t\t\t0.000000 /* Power */ \r\n\t\t\t\t\t1.000000 /* Opacity */ \r\n"
                     "\t\t\t\t\t0.000000 /* Opacity Pct */ \r\n\t\t\t\t\t0.050000 /* Shinniness Pct */ \r\n"
                     "\t\t\t\t\tColor \r\n\t\t\t\t\t{ \r\n\t\t\t\t\t\t0.200000 0.700000 0.300000 \r\n"
                     "\t\t\t\t\t} /* Emmisive */ \r\n\t\t\t\t\tTextureUnits[0] \r\n\t\t\t\t\t{ \r\n"
                     "\t\t\t\t\t}/* End of TexUnits */ \r\n\t\t\t\t} \r\n");
        std::fprintf(f,
                     "\t\t\t} \r\n\t\t\tMeshFormat \r\n\t\t\t{ \r\n\t\t\t\t%d /* Num Faces */ \r\n"
                     "\t\t\t\t1 /* Face Positions */ \r\n\t\t\t\t1 /* Face Normals */ \r\n"
                     "\t\t\t\t1 /* Face TexCoords */ \r\n\t\t\t\t1 /* Face Materials */ \r\n"
                     "\t\t\t\t%d /* Num Positions */ \r\n\t\t\t\t%d /* Num Normals */ \r\n"
                     "\t\t\t\t%d /* Num TexCoords */ \r\n\t\t\t\t0 /* Num BaseVertices */ \r\n"
                     "\t\t\t\t0 /* Has VertexWeights */ \r\n\t\t\t} \r\n",
                     t, v, 3 * t, 3 * t);

        // Corner k of quad (i, j): points (i, j), (i+1, j), (i+1, j+1), (i, j+1).
        std::vector<int> corners;
        corners.reserve(static_cast<std::size_t>(3) * t);
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                const int p[4] = {j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i};
                for (int k : {0, 2, 1, 0, 3, 2}) corners.push_back(p[k]);
            }
        }
        std::fprintf(f, "\t\t\tFacePositions[%d] \r\n\t\t\t{ \r\n", t);
        for (int i = 0; i < t; ++i) {
            std::fprintf(f, "\t\t\t\t%d %d %d /* Face Positions %d */ \r\n", corners[3 * i],
                         corners[3 * i + 1], corners[3 * i + 2], i);
        }
        std::fprintf(f, "\t\t\t} /* Face Positions */ \r\n\t\t\tFaceNormals[%d] \r\n\t\t\t{ \r\n", t);
        for (int i = 0; i < t; ++i)
            std::fprintf(f, "\t\t\t\t%d %d %d /* Face Normals: %d */ \r\n", 3 * i, 3 * i + 1, 3 * i + 2, i);
        std::fprintf(f, "\t\t\t} /* Face Normals */ \r\n\t\t\tFaceTexCoords[%d] \r\n\t\t\t{ \r\n", t);
        for (int i = 0; i < t; ++i)
            std::fprintf(f, "\t\t\t\t%d %d %d /* Face TexCoords: %d */ \r\n", 3 * i, 3 * i + 1, 3 * i + 2, i);
        std::fprintf(f, "\t\t\t} /* FaceTexCoords */ \r\n\t\t\tFaceMaterials[%d] \r\n\t\t\t{ \r\n", t);
        for (int i = 0; i < t; ++i) std::fprintf(f, "\t\t\t\t0 /* Face Material %d */ \r\n", i);

        // A rolling surface: height h(x, z), its normal (-dh/dx, 1, -dh/dz).
        const auto height = [&](int p) { return std::sin((p % n) * 0.05) * std::cos((p / n) * 0.07) * 4.0; };
        const auto normal = [&](int p, double out[3]) {
            const double x = p % n, z = p / n;
            const double dx = std::cos(x * 0.05) * 0.05 * std::cos(z * 0.07) * 4.0;
            const double dz = -std::sin(x * 0.05) * std::sin(z * 0.07) * 0.07 * 4.0;
            const double length = std::sqrt(dx * dx + 1 + dz * dz);
            out[0] = -dx / length, out[1] = 1 / length, out[2] = -dz / length;
        };
        std::fprintf(f, "\t\t\t} /* FaceMaterials */ \r\n\t\t\tPositions[%d] \r\n\t\t\t{ \r\n", v);
        for (int p = 0; p < v; ++p) {
            std::fprintf(f, "\t\t\t\tPoint3 \r\n\t\t\t\t{ \r\n\t\t\t\t\t%.6f %.6f %.6f \r\n\t\t\t\t} \r\n",
                         -(p % n) * 1.0 + 0.0, height(p), (p / n) * 1.0);
        }
        std::fprintf(f, "\t\t\t} /* Positions */ \r\n\t\t\tNormals[%d] \r\n\t\t\t{ \r\n", 3 * t);
        for (int corner : corners) {
            double nv[3];
            normal(corner, nv);
            std::fprintf(f, "\t\t\t\tPoint3 \r\n\t\t\t\t{ \r\n\t\t\t\t\t%.6f %.6f %.6f \r\n\t\t\t\t} \r\n",
                         -nv[0], nv[1], nv[2]);
        }
        std::fprintf(f, "\t\t\t} /* Normals  */ \r\n\t\t\tTexCoords[%d] \r\n\t\t\t{ \r\n", 3 * t);
        for (int corner : corners) {
            std::fprintf(f, "\t\t\t\tPoint2 \r\n\t\t\t\t{ \r\n\t\t\t\t\t%.6f %.6f \r\n\t\t\t\t} \r\n",
                         (corner % n) / double(n - 1), -((corner / n) / double(n - 1)));
        }
        std::fprintf(f,
                     "\t\t\t} /* TexCoords  */ \r\n\t\t} \r\n\t} /* Mesh Group */ \r\n} /* Model */  \r\n");
        if (std::fclose(f) != 0) std::abort();
    }

    fs::path dir_;
    std::string sdf_, out_;
};

// 708 x 708 points: 2 * 707^2 = 999,698 triangles.
SceneFile &Scene() {
    static SceneFile scene(708);
    return scene;
}

void BM_ReadSdfIntoMemory(benchmark::State &state) {
    const std::string &path = Scene().sdf();
    const std::size_t size = fs::file_size(path);
    // The buffer is touched once beforehand, so the figure is the read alone.
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 0, size);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        std::size_t got = 0;
        while (got < size) {
            const std::size_t n =
                std::fread(buffer.get() + got, 1, std::min<std::size_t>(4 << 20, size - got), f);
            if (n == 0) break;
            got += n;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.get());
        if (got != size) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReadSdfIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ConvertSdf(benchmark::State &state) {
    const std::string &sdf = Scene().sdf();
    const std::size_t size = fs::file_size(sdf);
    for (auto _ : state) {
        if (SaveOVXFile(sdf.c_str(), Scene().out().c_str()) == 0) state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["sdf_MB"] = static_cast<double>(size) / 1e6;
    state.counters["ovx_MB"] = static_cast<double>(fs::file_size(Scene().out())) / 1e6;
}
BENCHMARK(BM_ConvertSdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak memory of one conversion, measured in a child process of its own.
void BM_ConversionPeakMemory(benchmark::State &state) {
    const std::string &sdf = Scene().sdf();
    double peak_bytes = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) _exit(SaveOVXFile(sdf.c_str(), Scene().out().c_str()) != 0 ? 0 : 1);
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("conversion failed");
            break;
        }
        peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024;
    }
    const double files = static_cast<double>(fs::file_size(sdf) + fs::file_size(Scene().out()));
    state.counters["peak_MB"] = peak_bytes / 1e6;
    state.counters["peak_per_(sdf+ovx)"] = peak_bytes / files;
}
BENCHMARK(BM_ConversionPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Prints the conversion time as a multiple of the read beside the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                real_[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char *read = "BM_ReadSdfIntoMemory/iterations:5/real_time";
        const char *convert = "BM_ConvertSdf/iterations:3/real_time";
        if (real_.count(read) != 0 && real_.count(convert) != 0 && real_[read] > 0 && cpu_[read] > 0) {
            std::printf(
                "conversion / read of the SDF into memory: %.2f in real time, %.2f in CPU time "
                "(target: within 5)\n",
                real_[convert] / real_[read], cpu_[convert] / cpu_[read]);
        }
    }

private:
    std::map<std::string, double> real_, cpu_;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Scene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
