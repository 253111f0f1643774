// Exhausted memory at every allocation of each image conversion in turn: every
// depth conversion with every method, resampling and TGA writing. A run that
// fails returns false with the image exactly as it was and no TGA file; a run
// that succeeds gives the promised result; LeakSanitizer (in the sanitizer
// build) finds nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/depth_mode.h"
#include "image/dib_image.h"
#include "image/tga_file.h"
#include "tests/image/test_images.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/temp_dir.h"

namespace {

using image_testing::Bytes;

constexpr std::int32_t kWidth = 7, kHeight = -5;  // odd, top-down, not square

// A small image at `bits` whose pixels and palette differ everywhere.
std::unique_ptr<DibImage> SourceImage(std::uint32_t bits) {
    // Each run gets an image built the same way, so a snapshot taken before the run can be
    // compared against the image after it.
    std::unique_ptr<DibImage> image = image_testing::NewImage(kWidth, kHeight, bits);
    if (image == nullptr) return nullptr;
    // 5 is the number of stored rows, the absolute value of kHeight.
    const std::size_t bytes = static_cast<std::size_t>(image->RowStride()) * 5;
    // Because 37 is odd, the byte value runs through all 256 values before it repeats, so a
    // shifted or swapped row would show.
    for (std::size_t i = 0; i < bytes; ++i) image->pixels[i] = static_cast<std::uint8_t>(37 * i + 11);
    // The palette is written in place, directly after the biSize bytes of the header in the same
    // block.
    auto *palette =
        reinterpret_cast<RgbQuad *>(reinterpret_cast<std::uint8_t *>(image->header) + image->header->biSize);
    for (std::uint32_t k = 0; k < image->PaletteCount(); ++k)
        palette[k] = {static_cast<std::uint8_t>(k * 7), static_cast<std::uint8_t>(255 - k),
                      static_cast<std::uint8_t>(k * 3 + 1), 0};
    return image;
}

// Both blocks, byte for byte, as far as the header says they reach.
struct Snapshot {
    // The header bytes cover biSize plus four bytes for each palette entry. The pixel bytes cover
    // the row stride times the number of stored rows.
    Bytes header, pixels;
    explicit Snapshot(const DibImage &image)
        : header(reinterpret_cast<const std::uint8_t *>(image.header),
                 reinterpret_cast<const std::uint8_t *>(image.header) + image.header->biSize +
                     4 * image.PaletteCount()),
          pixels(image.pixels, image.pixels + static_cast<std::size_t>(image.RowStride()) *
                                                  image_testing::RowCount(image)) {}
    bool operator==(const Snapshot &other) const { return header == other.header && pixels == other.pixels; }
};

// Runs `operation` on a fresh source image with the 0th, 1st, 2nd ...
// allocation failing until a run is granted every allocation; `check` judges
// each run. Returns how many runs failed an allocation and reported failure.
int FailEachAllocation(std::uint32_t bits, const std::function<bool(DibImage &)> &operation,
                       const std::function<void(bool result, bool refused, const DibImage &before,
                                                const DibImage &after)> &check) {
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        // A separate copy is built as the reference, because the operation changes the image it is
        // given.
        const std::unique_ptr<DibImage> before = SourceImage(bits);
        std::unique_ptr<DibImage> image = SourceImage(bits);
        if (before == nullptr || image == nullptr) {
            ADD_FAILURE() << "cannot make the source image";
            return failures;
        }
        // Allows `allowed` allocations and refuses the ones after that. EndAllocationLimit then
        // reports whether any allocation was refused during the run.
        testing_support::FailAllocationAfter(allowed);
        const bool result = operation(*image);
        const bool refused = testing_support::EndAllocationLimit();
        check(result, refused, *before, *image);
        // A run counts as a failure only if an allocation was refused and the operation also
        // returned false.
        if (!result && refused) ++failures;
        // A run with no refused allocation had all the memory it needed, so every failure point
        // before it has been tried and the loop ends.
        if (!refused) return failures;
        // This bound stops the loop if the operation keeps allocating and never gets through a
        // run.
        if (allowed >= 10000) {
            ADD_FAILURE() << "the operation never completed";
            return failures;
        }
    }
}

void ExpectUnchangedAfterFailure(bool result, const DibImage &before, const DibImage &after) {
    // A successful run is checked by the caller's own tests, not compared with the original.
    if (result) return;
    ASSERT_NE(after.header, nullptr);
    ASSERT_NE(after.pixels, nullptr);
    EXPECT_TRUE(Snapshot(before) == Snapshot(after)) << "a failed operation changed its image";
}

struct DepthCase {
    std::uint32_t from, to;
    DepthMethod method;
};

// 6 source depths, 6 target depths and 3 methods make 108 cases, including conversions to the same
// depth.
std::vector<DepthCase> EveryDepthPair() {
    std::vector<DepthCase> cases;
    for (const std::uint32_t from : {1u, 4u, 8u, 16u, 24u, 32u}) {
        for (const std::uint32_t to : {1u, 4u, 8u, 16u, 24u, 32u}) {
            for (const DepthMethod method :
                 {DepthMethod::Default, DepthMethod::Dither, DepthMethod::MedianCut})
                cases.push_back({from, to, method});
        }
    }
    return cases;
}

class ConvertDepthOutOfMemory : public testing::TestWithParam<DepthCase> {};

TEST_P(ConvertDepthOutOfMemory, FailsCleanlyOrConverts) {
    const DepthCase c = GetParam();
    // A colour count of 0 leaves the palette size to the method.
    const std::uint32_t mode = MakeDepthMode(c.method, 0);
    const int failures = FailEachAllocation(
        c.from, [&](DibImage &image) { return image.ConvertDepth(c.to, mode); },
        [&](bool result, bool refused, const DibImage &before, const DibImage &after) {
            ExpectUnchangedAfterFailure(result, before, after);
            // Returning false when no allocation was refused is a failure of its own, not an
            // out-of-memory case.
            EXPECT_TRUE(result || refused) << "the conversion fails with memory to spare";
            if (result) {
                ASSERT_TRUE(after.HasReadableLayout());
                EXPECT_EQ(after.header->biBitCount, c.to);
                EXPECT_EQ(after.header->biWidth, kWidth);
                EXPECT_EQ(after.header->biHeight, kHeight);
            }
        });
    // If no run ever failed, the operation never allocated and the test proved nothing.
    EXPECT_GT(failures, 0) << "no allocation was made to fail";
}

std::string DepthCaseName(const testing::TestParamInfo<DepthCase> &info) {
    // The names are picked by the enum's integer value, so their order must follow DepthMethod.
    static const char *const kMethods[] = {"Default", "Dither", "MedianCut"};
    return std::to_string(info.param.from) + "To" + std::to_string(info.param.to) +
           kMethods[static_cast<int>(info.param.method)];
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, ConvertDepthOutOfMemory, testing::ValuesIn(EveryDepthPair()),
                         DepthCaseName);

class ImageOutOfMemory : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ImageOutOfMemory, ResampleFailsCleanlyOrResamples) {
    // Both a larger and a smaller target are run, since each may allocate differently.
    for (const auto &[width, height] : {std::pair{256, 256}, std::pair{3, 2}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const int failures = FailEachAllocation(
            GetParam(), [&](DibImage &image) { return image.Resample(width, height); },
            [&](bool result, bool refused, const DibImage &before, const DibImage &after) {
                ExpectUnchangedAfterFailure(result, before, after);
                EXPECT_TRUE(result || refused);
                if (result) {
                    ASSERT_TRUE(after.HasReadableLayout());
                    EXPECT_EQ(after.header->biWidth, width);
                    // The source is top-down, and Resample keeps that row order, so the height
                    // comes back negated.
                    EXPECT_EQ(after.header->biHeight, -height);
                }
            });
        EXPECT_GT(failures, 0);
    }
}

TEST_P(ImageOutOfMemory, WriteTgaFailsWithoutAFileOrWritesIt) {
    const testing_support::TempDir dir;
    const std::string path = dir.File("image.tga");
    const int failures = FailEachAllocation(
        GetParam(), [&](DibImage &image) { return WriteTga(path.c_str(), image, nullptr, 0); },
        [&](bool result, bool refused, const DibImage &before, const DibImage &after) {
            // Writing must leave the image unchanged whether it succeeds or fails, so this check
            // is made on every run.
            EXPECT_TRUE(Snapshot(before) == Snapshot(after)) << "writing changed the image";
            EXPECT_TRUE(result || refused);
            // A file has to exist after a success and must not exist after a failure.
            EXPECT_EQ(testing_support::FileExists(path), result);
            // The file is deleted after each run so the next run starts with none.
            std::remove(path.c_str());
        });
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, ImageOutOfMemory, testing::Values(1u, 4u, 8u, 16u, 24u, 32u),
                         [](const testing::TestParamInfo<std::uint32_t> &param) {
                             return "Bits" + std::to_string(param.param);
                         });

}  // namespace
