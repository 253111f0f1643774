// The image library on 4096 x 4096 pictures: the texture pass from adopted
// blocks to a written TGA beside three plain copies of the source pixel block
// (the flip, the unpack and the copy back its steps imply), measured in the
// same iterations; Resample and UnpackTo24 in pixels per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "export/texture_pass.h"
#include "image/dib_image.h"

namespace {

constexpr std::int32_t kSide = 4096;
constexpr double kSourcePixels = double{kSide} * kSide;

// Deterministic bytes with no pattern a branch predictor could learn.
void FillNoise(std::uint8_t *bytes, std::size_t count) {
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<std::uint8_t>(state);
    }
}

// A 4096 x 4096 bottom-up image at `bits`, made once per depth.
const DibImage &Source(std::uint32_t bits) {
    static std::unique_ptr<DibImage> images[33];
    std::unique_ptr<DibImage> &image = images[bits];
    if (image == nullptr) {
        image = std::make_unique<DibImage>();
        if (!image->Create(kSide, kSide, bits)) std::abort();
        FillNoise(image->pixels, std::size_t{image->RowStride()} * kSide);
    }
    return *image;
}

// Blocks as the host's loader hands them over: fixed local memory.
void AdoptCopy(const DibImage &source, DibImage &target) {
    const std::uint32_t header_bytes = 40 + 4 * source.PaletteCount();
    const std::uint32_t pixel_bytes = source.RowStride() * kSide;
    void *header = AllocBlock(MemoryKind::LocalFixed, header_bytes);
    void *pixels = AllocBlock(MemoryKind::LocalFixed, pixel_bytes);
    if (header == nullptr || pixels == nullptr) std::abort();
    std::memcpy(header, source.header, header_bytes);
    std::memcpy(pixels, source.pixels, pixel_bytes);
    target.Attach(header, MemoryKind::LocalFixed, pixels, MemoryKind::LocalFixed);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The pass's steps on an adopted 24-bit texture; each iteration also copies the
// source pixel block three times into fresh buffers, and the counter
// "vs_3_copies" is the pass's time over the copies' (target: at most 2).
void TexturePass(benchmark::State &state) {
    const DibImage &source = Source(24);
    const std::size_t bytes = std::size_t{source.RowStride()} * kSide;
    const std::string path = (std::filesystem::temp_directory_path() / "ovx-image-bench.tga").string();
    double pass_seconds = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        DibImage image;
        AdoptCopy(source, image);

        const Clock::time_point start = Clock::now();
        if (!ConvertAndWriteTexture(image, path.c_str())) {
            state.SkipWithError("the TGA could not be written");
            break;
        }
        const Clock::time_point passed = Clock::now();
        for (int copy = 0; copy < 3; ++copy) {
            auto *buffer = static_cast<std::uint8_t *>(std::malloc(bytes));
            if (buffer == nullptr) std::abort();
            std::memcpy(buffer, source.pixels, bytes);
            benchmark::DoNotOptimize(buffer);
            benchmark::ClobberMemory();
            std::free(buffer);
        }
        const Clock::time_point copied = Clock::now();

        const double seconds = Seconds(start, passed);
        pass_seconds += seconds;
        copy_seconds += Seconds(passed, copied);
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(path);
    if (copy_seconds > 0) state.counters["vs_3_copies"] = pass_seconds / copy_seconds;
    state.counters["source_px/s"] =
        benchmark::Counter(kSourcePixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TexturePass)->Unit(benchmark::kMillisecond)->UseManualTime();

// Resample of a fresh copy per iteration (the copy is not timed); the rate
// counts target pixels.
void Resample(benchmark::State &state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    const auto side = static_cast<int>(state.range(1));
    const DibImage &source = Source(bits);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DibImage> copy = source.Clone();
        if (copy == nullptr) std::abort();
        state.ResumeTiming();
        if (!copy->Resample(side, side)) {
            state.SkipWithError("resample failed");
            break;
        }
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["px/s"] =
        benchmark::Counter(double(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Resample)
    ->ArgNames({"bits", "side"})
    ->Args({24, 4096})
    ->Args({24, 256})
    ->Args({8, 4096})
    ->Args({8, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// UnpackTo24 from each source depth, beside a plain copy of the 24-bit source's
// packed bytes (counter "vs_copy": the unpack's time over the copy's).
void UnpackTo24(benchmark::State &state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    const DibImage &source = Source(bits);
    const std::size_t packed = std::size_t{kSide} * kSide * 3;
    double unpack_seconds = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        GlobalBuffer buffer = source.UnpackTo24();
        benchmark::DoNotOptimize(buffer.get());
        const Clock::time_point unpacked = Clock::now();
        buffer.reset();
        const Clock::time_point copy_start = Clock::now();
        auto *copy = static_cast<std::uint8_t *>(std::malloc(packed));
        if (copy == nullptr) std::abort();
        std::memcpy(copy, Source(24).pixels, packed);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
        const Clock::time_point copied = Clock::now();
        unpack_seconds += Seconds(start, unpacked);
        copy_seconds += Seconds(copy_start, copied);
        state.SetIterationTime(Seconds(start, unpacked));
    }
    if (copy_seconds > 0) state.counters["vs_copy"] = unpack_seconds / copy_seconds;
    state.counters["px/s"] = benchmark::Counter(kSourcePixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(UnpackTo24)
    ->ArgName("bits")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
