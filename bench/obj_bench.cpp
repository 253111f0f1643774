// OBJ loading on a generated 1-million-triangle scene, beside reading the same
// file into memory in the same run; and the whole export of that scene (load,
// textures, SDF, conversion) with each stage's share and the peak memory.
//
//   build/release/bin/obj_bench
//   OVX_BENCH_KEEP=/some/folder build/release/bin/obj_bench   # keeps big.obj for bench/export_command.sh
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/save_ovx_file.h"
#include "export/export_document.h"
#include "export/texture_pass.h"
#include "host/document.h"
#include "host/host_session.h"
#include "host/obj_reader.h"
#include "hostapi/host_function_table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Processor time of the whole process, user and system: steadier than the
// wall clock on a machine that other work shares.
double ProcessSeconds() {
    // CPU time of every thread in the process, so worker threads inside the loader count as well;
    // seconds and nanoseconds become one double, e.g. 2 s and 500,000,000 ns give 2.5.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Fractional seconds between two steady-clock readings, so the timings cannot jump when the wall
// clock is reset.
double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A rolling grid of (n - 1)^2 quads written as two triangles each, in four
// objects, smooth, with per-corner v/vt/vn as exporters write them, and one
// 512 x 512 24-bit texture.
class SceneFile {
public:
    explicit SceneFile(int n) {
        // A kept folder needs a non-empty OVX_BENCH_KEEP; an empty value falls back to a temporary
        // folder named with the process id, so runs side by side do not share files.
        const char *keep = std::getenv("OVX_BENCH_KEEP");
        keep_ = keep != nullptr && *keep != '\0';
        dir_ = keep_ ? fs::path(keep)
                     : fs::temp_directory_path() / ("ovx-obj-bench-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        obj_ = (dir_ / "big.obj").string();
        // big.obj names big.mtl, and big.mtl names grid.bmp, by bare file names; all three are
        // written into dir_.
        WriteTexture();
        WriteMaterials();
        WriteScene(n);
    }
    ~SceneFile() {
        std::error_code ignored;
        // With a kept folder nothing is removed, so big.obj stays for use after the run.
        if (!keep_) fs::remove_all(dir_, ignored);
    }
    const std::string &obj() const { return obj_; }
    const fs::path &dir() const { return dir_; }

private:
    void WriteTexture() {
        const int side = 512;
        // 512 * 3 = 1536 bytes per row is a multiple of 4, so BMP rows need no padding and the
        // pixel block is 786,432 bytes.
        const std::uint32_t stride = side * 3, pixels = stride * side;
        // 54 bytes of headers: the 14-byte file header and the 40-byte info header.
        std::vector<unsigned char> bmp(54 + pixels);
        // Stores v little-endian at byte offset at, as the BMP headers require.
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, static_cast<std::uint32_t>(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, side);
        // A positive height makes the rows bottom-up; compression at offset 30 stays zero, which
        // means uncompressed.
        put32(22, side);
        bmp[26] = 1;
        bmp[28] = 24;
        put32(34, pixels);
        // Filler bytes only: i * 7 / 3 truncated to a byte, e.g. i = 100 gives 233.
        for (std::uint32_t i = 0; i < pixels; ++i) bmp[54 + i] = static_cast<unsigned char>(i * 7 / 3);
        std::FILE *f = std::fopen((dir_ / "grid.bmp").string().c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);
    }
    void WriteMaterials() {
        std::FILE *f = std::fopen((dir_ / "big.mtl").string().c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fputs("newmtl grid\nKd 0.8 0.8 0.8\nKs 0.5 0.5 0.5\nNs 40\nmap_Kd grid.bmp\n", f);
        std::fclose(f);
    }
    void WriteScene(int n) {
        std::FILE *f = std::fopen(obj_.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fputs("# generated grid\nmtllib big.mtl\n", f);
        // One v, vt and vn per grid point in the same order, so a point's 1-based index is also
        // its vt and vn index; the normal is (0, 1, 0) whatever the height.
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double h = 0.3 * std::sin(x * 0.05) * std::cos(y * 0.07);
                std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.01, h, y * 0.01);
                std::fprintf(f, "vt %.6f %.6f\n", x / (n - 1.0), y / (n - 1.0));
                std::fprintf(f, "vn %.6f %.6f %.6f\n", 0.0, 1.0, 0.0);
            }
        }
        const int objects = 4;
        for (int part = 0; part < objects; ++part) {
            std::fprintf(f, "o part%d\nusemtl grid\ns 1\n", part);
            // Rows of quads are split by integer division: with n = 709 the parts start at rows 0,
            // 177, 354 and 531 and end at 708.
            const int first = (n - 1) * part / objects, last = (n - 1) * (part + 1) / objects;
            for (int y = first; y < last; ++y) {
                for (int x = 0; x + 1 < n; ++x) {
                    // a is the 1-based index of point (x, y), b that of (x+1, y), c that of (x+1,
                    // y+1) and d that of (x, y+1); the quad becomes (a, b, c) and (a, c, d).
                    const int a = y * n + x + 1, b = a + 1, c = a + n + 1, d = a + n;
                    std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a,
                                 b, b, b, c, c, c, a, a, a, c, c, c, d, d, d);
                }
            }
        }
        std::fclose(f);
    }

    bool keep_ = false;
    fs::path dir_;
    std::string obj_;
};

// 709 x 709 vertices: 708^2 quads, 1,002,528 triangles.
constexpr int kGridSide = 709;

const SceneFile &Scene() {
    // Built on the first call; its destructor runs at process exit and removes the folder unless
    // it is kept.
    static const SceneFile scene(kGridSide);
    return scene;
}

// The baseline: the file's bytes into memory, one read of its size.
std::size_t ReadIntoMemory(const std::string &path, std::vector<char> &buffer) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    // Returns the bytes actually read; 0 when the file cannot be opened.
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    buffer.resize(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return got;
}

// Each iteration reads the file into memory and then loads it as a scene;
// the counters give both rates and the load time as a multiple of the read.
void BM_ObjLoadBesideRead(benchmark::State &state) {
    const std::string &path = Scene().obj();
    double read_seconds = 0, load_seconds = 0, read_cpu = 0, load_cpu = 0;
    std::size_t bytes = 0, triangles = 0;
    for (auto _ : state) {
        std::vector<char> buffer;
        const Clock::time_point start = Clock::now();
        const double cpu_start = ProcessSeconds();
        bytes = ReadIntoMemory(path, buffer);
        benchmark::DoNotOptimize(buffer.data());
        const Clock::time_point read = Clock::now();
        const double cpu_read = ProcessSeconds();
        // Frees the read copy before the load, so the load's memory is not counted on top of it.
        buffer = {};
        standin::Document doc;
        standin::ObjReadReport report;
        if (!standin::ReadObjFile(path, {}, doc, &report)) state.SkipWithError(report.messages.error.c_str());
        const Clock::time_point loaded = Clock::now();
        const double cpu_loaded = ProcessSeconds();
        // Reset each iteration, so the counter holds one load's count: the faces summed over all
        // objects.
        triangles = 0;
        for (const auto &object : doc.objects) triangles += object->faces.size();
        read_seconds += Seconds(start, read);
        load_seconds += Seconds(read, loaded);
        read_cpu += cpu_read - cpu_start;
        load_cpu += cpu_loaded - cpu_read;
        // The manual time is the read and the load together.
        state.SetIterationTime(Seconds(start, loaded));
    }
    const double runs = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(bytes) / 1e6;
    state.counters["file_MB"] = megabytes;
    state.counters["triangles"] = static_cast<double>(triangles);
    // Rates come from totals over all runs, e.g. 60 MB read 3 times in 0.3 s gives 600 MB/s.
    state.counters["read_MB_per_s"] = megabytes * runs / read_seconds;
    state.counters["load_MB_per_s"] = megabytes * runs / load_seconds;
    state.counters["load_time_x_read"] = load_seconds / read_seconds;
    state.counters["load_cpu_x_read_cpu"] = load_cpu / read_cpu;
}
// Manual time with three fixed iterations keeps the run short on a file this large.
BENCHMARK(BM_ObjLoadBesideRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The export's stages as ovx-export runs them, in this process: scene load,
// texture pass, SDF (measured as the driver's time less its texture pass) and
// conversion. Run last: the peak memory it reports covers the whole process.
void BM_WholeExportStages(benchmark::State &state) {
    const SceneFile &scene = Scene();
    // Binding must return exactly 1; otherwise the run is marked as skipped.
    if (BindHostFunctions(standin::HostModulePath().c_str()) != 1)
        state.SkipWithError("cannot bind the host");
    const fs::path previous = fs::current_path();
    const fs::path out = scene.dir() / "out";
    fs::create_directories(out);
    // The export runs with out as its working directory; the previous one is restored after the
    // loop.
    fs::current_path(out);
    const std::string sdf = (out / "big.sdf").string(), ovx = (out / "big.ovx").string();
    double load = 0, textures = 0, driver = 0, convert = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        standin::Document doc;
        standin::ObjReadReport report;
        if (!standin::ReadObjFile(scene.obj(), {}, doc, &report))
            state.SkipWithError(report.messages.error.c_str());
        const Clock::time_point loaded = Clock::now();
        // The texture pass runs apart from the driver, only so that its time is known.
        if (!ConvertTextures(&doc)) state.SkipWithError("texture pass failed");
        const Clock::time_point textured = Clock::now();
        if (!ExportDocument(sdf.c_str(), &doc)) state.SkipWithError("export failed");
        const Clock::time_point written = Clock::now();
        if (!SaveOVXFile(sdf.c_str(), ovx.c_str())) state.SkipWithError("conversion failed");
        const Clock::time_point converted = Clock::now();
        load += Seconds(start, loaded);
        textures += Seconds(loaded, textured);
        driver += Seconds(textured, written);
        convert += Seconds(written, converted);
        // The separate texture pass is left out: the iteration is load, driver and conversion, as
        // ovx-export runs them.
        state.SetIterationTime(Seconds(start, loaded) + Seconds(textured, converted));
    }
    fs::current_path(previous);
    const double runs = static_cast<double>(state.iterations());
    // The driver's time less the separate texture pass, floored at zero, e.g. driver 4 s and
    // textures 1 s give 3 s of SDF.
    const double sdf_only = std::max(0.0, driver - textures);
    // Mean time per run; since textures plus SDF make up the driver's time, the four shares add up
    // to 100, e.g. load 2, driver 4, textures 1 and convert 4 s give 20, 10, 30 and 40 per cent.
    const double total = (load + driver + convert) / runs;
    state.counters["total_s"] = total;
    state.counters["load_share_pct"] = 100.0 * load / runs / total;
    state.counters["textures_share_pct"] = 100.0 * textures / runs / total;
    state.counters["sdf_share_pct"] = 100.0 * sdf_only / runs / total;
    state.counters["convert_share_pct"] = 100.0 * convert / runs / total;
    std::error_code ignored;
    // Sizes of the files the last iteration wrote; a failed query does not throw.
    state.counters["sdf_MB"] = static_cast<double>(fs::file_size(sdf, ignored)) / 1e6;
    state.counters["ovx_MB"] = static_cast<double>(fs::file_size(ovx, ignored)) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes, so dividing by 1024 gives MiB; it is the peak of the whole
    // process so far.
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
// One iteration; it is registered after the load benchmark, so by default it runs after it.
BENCHMARK(BM_WholeExportStages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Supplies main, which runs the benchmarks in the order they were registered.
BENCHMARK_MAIN();
