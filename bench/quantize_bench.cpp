// The low-depth conversions and the median cut on a 4096 x 4096 photograph-like
// image (smooth gradients with noise), beside a plain UnpackTo24 of the same
// image in the same run. Prints megapixels per second and, at the end, each
// conversion's time as a multiple of the unpack's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/depth_mode.h"
#include "image/dib_image.h"

namespace {

constexpr std::int32_t kSide = 4096;
constexpr double kPixels = double{kSide} * kSide;

// Gradients across the picture on all three channels, plus +-8 of noise from a
// fixed generator, so every run sees the same image.
const DibImage &Photograph() {
    static const std::unique_ptr<DibImage> image = [] {
        auto made = std::make_unique<DibImage>();
        if (!made->Create(kSide, kSide, 24)) std::abort();
        std::uint32_t state = 12345;
        const std::uint32_t stride = made->RowStride();
        for (std::int32_t y = 0; y < kSide; ++y) {
            std::uint8_t *p = made->pixels + std::size_t(y) * stride;
            for (std::int32_t x = 0; x < kSide; ++x, p += 3) {
                const int base[3] = {x / 16, y / 16, (x + y) / 32};
                for (int c = 0; c < 3; ++c) {
                    state = state * 1664525u + 1013904223u;
                    const int v = base[c] + static_cast<int>(state >> 28) - 8;
                    p[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        }
        return made;
    }();
    return *image;
}

void SetRate(benchmark::State &state) {
    state.counters["MP/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void UnpackTo24Baseline(benchmark::State &state) {
    const DibImage &source = Photograph();
    for (auto _ : state) {
        GlobalBuffer buffer = source.UnpackTo24();
        benchmark::DoNotOptimize(buffer.get());
    }
    SetRate(state);
}

// One conversion of a fresh copy per iteration; the copy is not timed.
void Convert(benchmark::State &state, std::uint32_t bits, std::uint32_t mode) {
    const DibImage &source = Photograph();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DibImage> copy = source.Clone();
        state.ResumeTiming();
        if (!copy || !copy->ConvertDepth(bits, mode)) {
            state.SkipWithError("conversion failed");
            break;
        }
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    SetRate(state);
}

BENCHMARK(UnpackTo24Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convert, MedianCut256, 8, MakeDepthMode(DepthMethod::MedianCut, 0))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Convert, MedianCut16, 4, MakeDepthMode(DepthMethod::MedianCut, 16))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Convert, Stucki1, 1, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convert, OrderedDither8, 8, MakeDepthMode(DepthMethod::Dither, 0))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Convert, Grey8, 8, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convert, Grey4, 4, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convert, Dither16, 16, MakeDepthMode(DepthMethod::Dither, 0))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Convert, Truncate16, 16, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convert, To32, 32, 0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, then each conversion against the unpack of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // With --benchmark_repetitions the median stands for the benchmark.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (single || median)) {
                times_.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        double baseline = 0;
        for (const auto &[name, time] : times_) {
            if (name.find("UnpackTo24Baseline") != std::string::npos) baseline = time;
        }
        if (baseline <= 0) return;
        std::printf(
            "\ntime / UnpackTo24 of the same image (targets: dither, 16-bit and grey <= 2, median cut 256 <= "
            "20)\n");
        for (const auto &[name, time] : times_) std::printf("  %-40s %6.2f\n", name.c_str(), time / baseline);
    }

private:
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
