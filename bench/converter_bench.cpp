// Conversion of the SDF of a 1-million-triangle scene, beside reading the same
// file into memory in the same run; the conversion's peak memory against the
// sizes of the SDF and the final file; and a scene of many models converted on
// this thread alone and with the models parsed on worker threads.
//
//   build/release/bin/converter_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
#include "converter/sdf_conversion.h"
#include "tests/support/sdf_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TextModel;
using testing_support::WriteSdfFile;

// A smooth, rolling grid of (n - 1)^2 quads, written as the plug-in writes it:
// each quad as the triangles (0, 2, 1) and (0, 3, 2), one untextured material,
// per-corner normals and texture coordinates, x and v negated, CR LF line ends.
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
        TextModel grid;
        grid.name = "grid";
        grid.materials = {{"grass", {0.2f, 0.7f, 0.3f}, 0, 5, ""}};
        // A rolling surface: height h(x, z), its normal (-dh/dx, 1, -dh/dz).
        const auto height = [&](int p) { return std::sin((p % n) * 0.05) * std::cos((p / n) * 0.07) * 4.0; };
        const auto normal = [&](int p) -> std::array<float, 3> {
            const double x = p % n, z = p / n;
            const double dx = std::cos(x * 0.05) * 0.05 * std::cos(z * 0.07) * 4.0;
            const double dz = -std::sin(x * 0.05) * std::sin(z * 0.07) * 0.07 * 4.0;
            const double length = std::sqrt(dx * dx + 1 + dz * dz);
            // As written: x negated.
            return {static_cast<float>(dx / length), static_cast<float>(1 / length),
                    static_cast<float>(-dz / length)};
        };
        for (int p = 0; p < n * n; ++p) {
            grid.positions.push_back(
                {static_cast<float>(-(p % n)), static_cast<float>(height(p)), static_cast<float>(p / n)});
        }
        // Corner k of quad (i, j): points (i, j), (i+1, j), (i+1, j+1), (i, j+1).
        const std::size_t triangles = std::size_t{2} * (n - 1) * (n - 1);
        grid.triangles.reserve(triangles);
        grid.normals.reserve(3 * triangles);
        grid.texcoords.reserve(3 * triangles);
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                const int p[4] = {j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i};
                for (const auto &triangle : {std::array<int, 3>{p[0], p[2], p[1]}, {p[0], p[3], p[2]}}) {
                    grid.triangles.push_back(triangle);
                    for (int corner : triangle) {
                        grid.normals.push_back(normal(corner));
                        grid.texcoords.push_back({static_cast<float>((corner % n) / double(n - 1)),
                                                  static_cast<float>(-((corner / n) / double(n - 1)))});
                    }
                }
            }
        }
        if (!WriteSdfFile(sdf_, {grid})) std::abort();
    }

    fs::path dir_;
    std::string sdf_, out_;
};

// Many small models, as a city of buildings gives: `models` strips of
// `triangles` each, with a material apiece.
std::vector<TextModel> ManyModels(int models, int triangles) {
    std::vector<TextModel> scene(static_cast<std::size_t>(models));
    for (int m = 0; m < models; ++m) {
        TextModel &model = scene[static_cast<std::size_t>(m)];
        model.name = "block " + std::to_string(m);
        model.materials = {{"wall " + std::to_string(m % 50), {0.6f, 0.6f, 0.5f}, 0, 5, ""}};
        for (int t = 0; t < triangles; ++t) {
            for (int k = 0; k < 3; ++k) {
                model.positions.push_back({static_cast<float>(-t) * 0.1f, static_cast<float>(k),
                                           static_cast<float>(m) + 0.5f * static_cast<float>(k % 2)});
                model.normals.push_back({0, 0.6f, 0.8f});
                model.texcoords.push_back({0.1f * static_cast<float>(k), 0.01f * static_cast<float>(t)});
            }
            model.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
        }
    }
    return scene;
}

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

// 2,000 models of 250 triangles: 500,000 triangles, each model a few hundred kilobytes of text.
const std::string &ManyModelsSdf() {
    static const std::string path = [] {
        const std::string file = (fs::path(Scene().sdf()).parent_path() / "many.sdf").string();
        if (!WriteSdfFile(file, ManyModels(2000, 250))) std::abort();
        return file;
    }();
    return path;
}

// The argument: worker threads (0: this thread alone).
void BM_ConvertManyModels(benchmark::State &state) {
    ovx_converter::ConversionOptions options;
    options.workers = static_cast<unsigned>(state.range(0));
    const std::string &sdf = ManyModelsSdf();
    const std::string out = Scene().out() + ".many";
    for (auto _ : state) {
        if (!ovx_converter::ConvertSdfFile(sdf.c_str(), out.c_str(), nullptr, options))
            state.SkipWithError("conversion failed");
    }
    state.counters["sdf_MB"] = static_cast<double>(fs::file_size(sdf)) / 1e6;
}
BENCHMARK(BM_ConvertManyModels)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
        const char *alone = "BM_ConvertManyModels/0/iterations:3/real_time";
        const char *shared = "BM_ConvertManyModels/2/iterations:3/real_time";
        if (real_.count(alone) != 0 && real_.count(shared) != 0 && real_[alone] > 0) {
            std::printf("many models, two workers / this thread alone: %.2f in real time\n",
                        real_[shared] / real_[alone]);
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
