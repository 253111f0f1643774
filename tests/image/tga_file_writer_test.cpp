/*
 * Tests that WriteTga turns a DibImage into an uncompressed TGA file: an 18-byte header, an
 * optional 3-byte-per-entry colour map, then the pixel rows bottom first with their padding
 * dropped. Images come either from Create or from hand-made loaded blocks passed to Attach. Each
 * test writes into a fresh temporary directory and reads the file back, comparing byte slices at
 * known header offsets. Progress tests route the callback through a global log that each test sets
 * before writing, and the failing-write test forks so that a file size limit binds only the child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "image/tga_file.h"
#include "tests/image/test_images.h"
#include "tests/support/temp_dir.h"

namespace {

using image_testing::Bytes;
using image_testing::LoadedBlocks;
using image_testing::NewImage;
using image_testing::NewLoadedBlocks;
using image_testing::SetPalette;
using image_testing::SetRow;
using testing_support::FileExists;
using testing_support::TempDir;

Bytes ReadBytes(const std::string &path) {
    const std::string text = testing_support::ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// Returns an empty vector when the range runs past the end, so a short file fails the comparison
// instead of being read out of bounds; for example Slice(file, 18, 4) on an 18-byte file gives {}.
Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t count) {
    if (from + count > bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(WriteTga, TrueColourHeaderAndRowsBottomFirst) {
    const TempDir dir;
    const auto image = NewImage(256, 256, 24);
    ASSERT_NE(image, nullptr);
    image_testing::FillPixels(*image, 7);
    // Row 0 is the first stored row; in a bottom-up image it is the bottom row, which the file
    // must hold first.
    SetRow(*image, 0, {1, 2, 3});    // bottom row of a bottom-up image
    SetRow(*image, 255, {4, 5, 6});  // top row
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    // 256 pixels of 3 bytes give 768 bytes per row, already a multiple of 4, so file rows and
    // stored rows are the same length.
    ASSERT_EQ(file.size(), 18u + 256 * 768);
    // Image type 2 at byte 2, width and height 256 as little-endian {0, 1} at bytes 12 to 15, 24
    // bits at byte 16, and descriptor 0.
    EXPECT_EQ(Slice(file, 0, 18), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x18, 0}));
    // The fourth byte is 7 from FillPixels: it is the next pixel's blue, so rows are copied as
    // stored.
    EXPECT_EQ(Slice(file, 18, 4), (Bytes{1, 2, 3, 7}));
    EXPECT_EQ(Slice(file, 18 + 255 * 768, 4), (Bytes{4, 5, 6, 7}));
}

TEST(WriteTga, EightBitsGetAFullColourMapWhenClrUsedIsZero) {
    const TempDir dir;
    // A biClrUsed of 0 at 8 bits stands for a full 256-entry palette, which NewLoadedBlocks
    // provides.
    const LoadedBlocks blocks = NewLoadedBlocks(2, 2, 8, 0, 256);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    SetRow(image, 0, {3, 4});
    SetRow(image, 1, {5, 6});
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    ASSERT_EQ(file.size(), 18u + 768 + 4);
    // Byte 1 marks a colour map and byte 2 a colour-mapped image; bytes 5 and 6 hold the map
    // length of 256 and byte 7 its 24-bit entry size.
    EXPECT_EQ(Slice(file, 0, 18), (Bytes{0, 1, 1, 0, 0, 0, 1, 0x18, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0}));
    // Entry i is blue i, green 2i, red 3i; the reserved byte is dropped.
    EXPECT_EQ(Slice(file, 18, 6), (Bytes{0, 0, 0, 1, 2, 3}));
    // Entry 255 is (255, 510, 765) modulo 256, that is (255, 254, 253).
    EXPECT_EQ(Slice(file, 18 + 3 * 255, 3), (Bytes{255, 254, 253}));
    EXPECT_EQ(Slice(file, 18 + 768, 4), (Bytes{3, 4, 5, 6}));
}

TEST(WriteTga, ShortPaletteGivesAShortColourMap) {
    const TempDir dir;
    const LoadedBlocks blocks = NewLoadedBlocks(3, 1, 8, 16, 16);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    // 16 entries of 3 bytes give 48 map bytes, followed by 3 pixel bytes.
    ASSERT_EQ(file.size(), 18u + 48 + 3);
    EXPECT_EQ(Slice(file, 5, 2), (Bytes{16, 0}));
}

TEST(WriteTga, RowsLeaveTheirPaddingBehind) {
    const TempDir dir;
    const auto image = NewImage(5, 1, 24);
    ASSERT_NE(image, nullptr);
    Bytes row(16);
    for (std::uint8_t i = 0; i < 16; ++i) row[i] = static_cast<std::uint8_t>(i + 1);
    SetRow(*image, 0, row);
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    // Five 24-bit pixels take 15 bytes of the 16-byte stride; the padding byte 16 must not reach
    // the file.
    EXPECT_EQ(Slice(file, 18, file.size() - 18), Bytes(row.begin(), row.begin() + 15));
}

TEST(WriteTga, ThirtyTwoBitAlphaIsInvertedInTheFileOnly) {
    const TempDir dir;
    const auto image = NewImage(2, 1, 32);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {10, 20, 30, 0, 40, 50, 60, 200});
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    // Byte 17 gives 8 alpha bits for 32-bit images.
    EXPECT_EQ(Slice(file, 16, 2), (Bytes{32, 8}));
    // Alpha is written as 255 minus the stored value: 0 becomes 255 and 200 becomes 55.
    EXPECT_EQ(Slice(file, 18, 8), (Bytes{10, 20, 30, 255, 40, 50, 60, 55}));
    EXPECT_EQ(image_testing::StoredRow(*image, 0), (Bytes{10, 20, 30, 0, 40, 50, 60, 200}));
}

TEST(WriteTga, SixteenBitWordsAreWrittenAsStored) {
    const TempDir dir;
    const auto image = NewImage(1, 1, 16);
    ASSERT_NE(image, nullptr);
    SetRow(*image, 0, {0x1F, 0x7C});
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    // At 16 bits the descriptor is 0 and the two bytes are copied in stored order.
    EXPECT_EQ(Slice(file, 16, 4), (Bytes{16, 0, 0x1F, 0x7C}));
}

class LowDepthTgaTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(LowDepthTgaTest, IsWrittenAsTrueColourFromItsPalette) {
    const std::uint32_t bits = GetParam();
    const TempDir dir;
    const auto image = NewImage(2, 1, bits);
    ASSERT_NE(image, nullptr);
    SetPalette(*image, {{1, 2, 3, 0}, {4, 5, 6, 0}});
    // At 1 bit, 0x40 sets the second-highest bit, so pixel 0 is index 0 and pixel 1 is index 1; at
    // 4 bits, 0x01 gives the high nibble 0 and the low nibble 1.
    SetRow(*image, 0, {static_cast<std::uint8_t>(bits == 1 ? 0x40 : 0x01)});  // pixels 0, 1
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    const Bytes file = ReadBytes(dir.File("a.tga"));
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(Slice(file, 18, file.size() - 18), (Bytes{1, 2, 3, 4, 5, 6}));
    // Expanding to true colour happens only in the file; the image keeps its depth.
    EXPECT_EQ(image->header->biBitCount, bits);
}

INSTANTIATE_TEST_SUITE_P(Depths, LowDepthTgaTest, testing::Values(1u, 4u));

TEST(WriteTga, BottomUpAndTopDownGiveIdenticalFiles) {
    const TempDir dir;
    const auto bottom_up = NewImage(3, 3, 24);
    ASSERT_NE(bottom_up, nullptr);
    for (std::uint8_t r = 0; r < 3; ++r) {
        SetRow(*bottom_up, r, {r, 1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(9 * r)});
    }
    // The clone is flipped to top-down, which makes biHeight negative, so its stored rows run top
    // first; the writer must still emit the bottom row first, giving identical files.
    const auto top_down = bottom_up->Clone();
    ASSERT_NE(top_down, nullptr);
    top_down->SetRowOrder(true);
    ASSERT_EQ(top_down->header->biHeight, -3);
    ASSERT_TRUE(WriteTga(dir.File("up.tga").c_str(), *bottom_up, nullptr, 0));
    ASSERT_TRUE(WriteTga(dir.File("down.tga").c_str(), *top_down, nullptr, 0));
    EXPECT_EQ(ReadBytes(dir.File("up.tga")), ReadBytes(dir.File("down.tga")));
    // Three rows of 9 bytes, with no padding written.
    EXPECT_EQ(ReadBytes(dir.File("up.tga")).size(), 18u + 27);
}

// --- progress -------------------------------------------------------------------

struct ProgressLog {
    std::vector<float> fractions;
    std::vector<std::int32_t> values;
    // Number of calls after which RecordProgress starts returning false; SIZE_MAX means never.
    std::size_t stop_after = SIZE_MAX;
};
// The callback is a plain function with no context argument, so it reaches its log through this
// pointer.
ProgressLog *g_log = nullptr;

bool RecordProgress(float fraction, std::int32_t value) {
    g_log->fractions.push_back(fraction);
    g_log->values.push_back(value);
    return g_log->fractions.size() < g_log->stop_after;
}

TEST(WriteTga, CallbackSeesEveryRowBeforeTheLast) {
    const TempDir dir;
    const auto image = NewImage(2, 4, 24);
    ASSERT_NE(image, nullptr);
    ProgressLog log;
    g_log = &log;
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, RecordProgress, -7));
    // One call before each of the four rows, with the row index over the row count; 1.0 is never
    // reported.
    EXPECT_EQ(log.fractions, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    // The caller's value is passed through unchanged on every call.
    EXPECT_EQ(log.values, (std::vector<std::int32_t>{-7, -7, -7, -7}));
}

TEST(WriteTga, CallbackThatStopsLeavesOneRow) {
    const TempDir dir;
    const auto image = NewImage(2, 2, 8);
    ASSERT_NE(image, nullptr);
    ProgressLog log;
    // With stop_after 1 the very first call already returns false.
    log.stop_after = 1;
    g_log = &log;
    EXPECT_FALSE(WriteTga(dir.File("a.tga").c_str(), *image, RecordProgress, 0));
    EXPECT_EQ(log.fractions.size(), 1u);
    // The file keeps the header, the 256-entry map and a single 2-byte row, and WriteTga reports
    // failure.
    EXPECT_EQ(ReadBytes(dir.File("a.tga")).size(), 18u + 768 + 2);
}

// --- sizes and files ------------------------------------------------------------

TEST(WriteTga, ZeroHeightWritesTheHeaderAlone) {
    const TempDir dir;
    // Zero height gives a biSizeImage of 0, so NewLoadedBlocks allocates a 1-byte pixel block.
    const LoadedBlocks blocks = NewLoadedBlocks(3, 0, 24, 0, 0);
    DibImage image;
    ASSERT_TRUE(image.Attach(blocks.header, MemoryKind::LocalFixed, blocks.pixels, MemoryKind::LocalFixed));
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), image, nullptr, 0));
    EXPECT_EQ(ReadBytes(dir.File("a.tga")).size(), 18u);
}

TEST(WriteTga, ExistingFileIsTruncated) {
    const TempDir dir;
    testing_support::WriteFile(dir.File("a.tga"), std::string(5000, 'x'));
    const auto image = NewImage(1, 1, 24);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    // 18 header bytes plus one 3-byte pixel, far below the 5000 bytes already there, so the old
    // tail must be gone.
    EXPECT_EQ(ReadBytes(dir.File("a.tga")).size(), 21u);
}

struct OversizeCase {
    std::int32_t width;
    std::int32_t height;
};

class OversizeTgaTest : public testing::TestWithParam<OversizeCase> {};

// The header's 16-bit fields cannot hold these sizes: refused before the file
// is opened, so nothing is created.
TEST_P(OversizeTgaTest, IsRefusedBeforeOpening) {
    const TempDir dir;
    const auto image = NewImage(GetParam().width, GetParam().height, 8);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(WriteTga(dir.File("a.tga").c_str(), *image, nullptr, 0));
    EXPECT_FALSE(FileExists(dir.File("a.tga")));
}

// A width of 32768 is one past the 32767 that LargestSizesTheHeaderHolds accepts, and a height of
// 65536 in either row order does not fit 16 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, OversizeTgaTest,
                         testing::Values(OversizeCase{32768, 1}, OversizeCase{1, 65536},
                                         OversizeCase{1, -65536}));

TEST(WriteTga, LargestSizesTheHeaderHolds) {
    const TempDir dir;
    const auto wide = NewImage(32767, 1, 8);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(WriteTga(dir.File("a.tga").c_str(), *wide, nullptr, 0));
    // Width 0x7FFF little-endian at bytes 12 and 13, then height 1.
    EXPECT_EQ(Slice(ReadBytes(dir.File("a.tga")), 12, 4), (Bytes{0xFF, 0x7F, 1, 0}));
}

TEST(WriteTga, ImageWithoutBlocksWritesNothing) {
    const TempDir dir;
    // A default DibImage has no header or pixel blocks, so nothing can be written and no file may
    // be created.
    const DibImage empty;
    EXPECT_FALSE(WriteTga(dir.File("a.tga").c_str(), empty, nullptr, 0));
    EXPECT_FALSE(FileExists(dir.File("a.tga")));
}

TEST(WriteTga, MissingFolderFails) {
    const TempDir dir;
    const auto image = NewImage(1, 1, 24);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(WriteTga(dir.File("missing/a.tga").c_str(), *image, nullptr, 0));
}

// A full disk: the file size limit makes a row write fall short, which must be
// reported instead of ending with success.
TEST(WriteTga, FailedWriteIsReported) {
    const TempDir dir;
    const auto image = NewImage(64, 64, 24);
    ASSERT_NE(image, nullptr);
    const std::string path = dir.File("a.tga");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without ignoring SIGXFSZ, passing the size limit would kill the child; ignored, the
        // write simply comes up short.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        // The full file would be 18 + 64 * 192 = 12306 bytes, so the limit of 1000 cuts it inside
        // the rows.
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits with 0 only when WriteTga reported the failure.
        _exit(WriteTga(path.c_str(), *image, nullptr, 0) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Exactly the first 1000 bytes reached the disk before the write fell short.
    EXPECT_EQ(ReadBytes(path).size(), 1000u);
}

}  // namespace
