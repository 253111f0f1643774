// dibtool end to end: small BMP files in, the program run as a script would,
// the output files read back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/image_loader.h"
#include "image/bitmap_header.h"
#include "platform/local_memory.h"
#include "tests/support/bmp_variants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Appends the low `bytes` bytes of value, least significant first, the byte order BMP and TGA
// headers use; PutLe(s, 54, 4) appends 0x36 and then three zero bytes.
void PutLe(std::string &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Reads a little-endian number of `bytes` bytes starting at `at`. Each char goes through uint8_t
// first, so a byte such as 0xE4 adds 228 and not a sign-extended value. The caller keeps at +
// bytes within the string.
std::uint32_t GetLe(const std::string &in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
    return value;
}

// A bottom-up 24-bit BMP file 3 x 2 whose stored rows hold, as (blue, green,
// red): black, black, red / green, blue, light grey. Rows padded to 12 bytes.
std::string SixPixelBmp() {
    // Each row is three 3-byte pixels, 9 bytes, plus 3 zero bytes so the row length is a multiple
    // of four; the first array is the bottom row of the picture.
    const std::uint8_t rows[2][12] = {{0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0},
                                      {0, 255, 0, 255, 0, 0, 200, 200, 200, 0, 0, 0}};
    std::string file = "BM";
    // File size: the 14-byte file header, the 40-byte info header and two 12-byte rows, 78 bytes
    // in all.
    PutLe(file, 14 + 40 + 24, 4);
    PutLe(file, 0, 4);
    // Pixel data starts right after both headers, at 54, because a 24-bit file here has no
    // palette.
    PutLe(file, 54, 4);
    // biSize, biWidth 3 and a positive biHeight 2; the positive height means the rows are stored
    // bottom-up.
    const std::uint32_t info[] = {40, 3, 2};
    for (std::uint32_t v : info) PutLe(file, v, 4);
    PutLe(file, 1, 2);
    PutLe(file, 24, 2);
    // Only the second of these six fields, biSizeImage, is non-zero: 24 bytes of rows. Compression
    // 0 means uncompressed.
    for (int i = 0; i < 6; ++i) PutLe(file, i == 1 ? 24 : 0, 4);  // compression, size, resolutions, colours
    for (const auto &row : rows) file.append(reinterpret_cast<const char *>(row), 12);
    return file;
}

using RunResult = testing_support::ProgramRun;

RunResult RunDibtool(const TempDir &dir, const std::string &arguments) {
    return testing_support::RunProgram(dir, "dibtool", arguments);
}

// Each test gets its own temporary folder with a fresh six.bmp, so one test's outputs cannot
// affect another.
class Dibtool : public testing::Test {
protected:
    void SetUp() override { WriteFile(dir_.File("six.bmp"), SixPixelBmp()); }
    TempDir dir_;
};

TEST_F(Dibtool, MedianCutToEightBitsWritesPaletteAndIndices) {
    const RunResult run = RunDibtool(dir_, "six.bmp out.bmp --depth 8 --method median-cut --colours 2");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string bmp = ReadFile(dir_.File("out.bmp"));
    // The pixels follow both headers and a palette of 256 four-byte entries. Each 8-bit row of
    // three indices is padded to four bytes, which gives two 4-byte rows.
    const std::uint32_t offset = 14 + 40 + 1024;
    ASSERT_EQ(bmp.size(), offset + 2 * 4);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(GetLe(bmp, 2, 4), bmp.size());
    EXPECT_EQ(GetLe(bmp, 10, 4), offset);
    EXPECT_EQ(GetLe(bmp, 14 + 14, 2), 8u);    // biBitCount
    // The palette is written at full size, 256 entries, although only two colours were asked for.
    EXPECT_EQ(GetLe(bmp, 14 + 32, 4), 256u);  // biClrUsed
    // Palette: (128, 128, 0) then (100, 100, 228), the rest black.
    EXPECT_EQ(GetLe(bmp, 54, 4), 0x00008080u);
    // Read little-endian, 0x00E46464 is the bytes 64 64 E4 00: blue 100, green 100, red 228, then
    // the reserved byte, which is the order BMP palette entries use.
    EXPECT_EQ(GetLe(bmp, 58, 4), 0x00E46464u);
    EXPECT_EQ(GetLe(bmp, 62, 4), 0u);
    const std::string rows = bmp.substr(offset);
    // The bottom row (black, black, red) maps to indices 0, 0, 1. The second row starts 4 bytes
    // later, after the padding, and its green, blue and grey also map to 0, 0, 1.
    EXPECT_EQ(rows.substr(0, 3), std::string("\0\0\1", 3));
    EXPECT_EQ(rows.substr(4, 3), std::string("\0\0\1", 3));
}

TEST_F(Dibtool, OperationsRunInCommandLineOrder) {
    // Converting first leaves 8 bits, which the swap refuses; swapping first works.
    const RunResult refused = RunDibtool(dir_, "six.bmp late.bmp --depth 8 --swap-red-blue");
    // Exit status 1 means an operation failed. The message must name both the input file and the
    // step as written, and no output may be left behind.
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("six.bmp"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--swap-red-blue"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(dir_.File("late.bmp")));

    const RunResult run = RunDibtool(dir_, "six.bmp early.bmp --swap-red-blue --top-down --depth 32");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string bmp = ReadFile(dir_.File("early.bmp"));
    // At 32 bits each row is 3 x 4 = 12 bytes, already a multiple of four, so two rows add 24
    // bytes and there is no palette.
    ASSERT_EQ(bmp.size(), 54u + 24);
    // biHeight is 8 bytes into the info header; -2 means two rows stored top row first.
    EXPECT_EQ(static_cast<std::int32_t>(GetLe(bmp, 14 + 8, 4)), -2);  // top-down now
    EXPECT_EQ(GetLe(bmp, 14 + 14, 2), 32u);
    // First stored row is now the old second row, red and blue exchanged, alpha 255:
    // green, blue became red, grey.
    EXPECT_EQ(GetLe(bmp, 54, 4), 0xFF00FF00u);
    // The old blue pixel, bytes 255 0 0, becomes 0 0 255 plus alpha 255, which reads back as
    // 0xFFFF0000.
    EXPECT_EQ(GetLe(bmp, 58, 4), 0xFFFF0000u);
    EXPECT_EQ(GetLe(bmp, 62, 4), 0xFFC8C8C8u);
}

TEST_F(Dibtool, WritesTgaAndResizes) {
    // --depth=24 checks that the equals form of an option value is accepted.
    const RunResult run = RunDibtool(dir_, "six.bmp small.tga --resize 5x4 --depth=24");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string tga = ReadFile(dir_.File("small.tga"));
    // An 18-byte TGA header, then 5 x 4 pixels of 3 bytes each with no row padding.
    ASSERT_EQ(tga.size(), 18u + 5 * 4 * 3);
    // Byte 2 is the TGA image type; width and height are 16-bit little-endian at 12 and 14, and
    // bits per pixel is at 16.
    EXPECT_EQ(tga[2], 2);              // true colour
    EXPECT_EQ(GetLe(tga, 12, 2), 5u);  // width
    EXPECT_EQ(GetLe(tga, 14, 2), 4u);  // height
    EXPECT_EQ(tga[16], 24);
}

TEST_F(Dibtool, HelpPrintsUsage) {
    const RunResult run = RunDibtool(dir_, "--help");
    EXPECT_EQ(run.exit_code, 0);
    // Help goes to standard output, not standard error, with exit status 0.
    EXPECT_NE(run.out.find("usage: dibtool"), std::string::npos);
}

// One failing command line with its expected exit status: 1 when reading, an operation or writing
// fails, and 2 for a command line that is not understood.
struct FailureCase {
    const char *name;
    const char *arguments;
    int exit_code;
    const char *named;   // what the message must name
    const char *output;  // a file that must not appear
};

class DibtoolFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DibtoolFailure, NamesTheProblemAndWritesNothing) {
    // Every case gets its own folder with the same three inputs, so each command line can use
    // whichever it needs.
    const FailureCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("six.bmp"), SixPixelBmp());
    WriteFile(dir.File("text.bmp"), "not a bitmap at all");
    std::string cut = SixPixelBmp();
    // Keeping 60 bytes leaves both headers but only 6 of the 24 row bytes.
    cut.resize(60);  // the header promises rows that are not there
    WriteFile(dir.File("cut.bmp"), cut);
    const RunResult run = RunDibtool(dir, c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir.File(c.output)));
    // Neither the output nor a leftover file named after it with .part added may remain after the
    // failure.
    EXPECT_FALSE(FileExists(dir.File(std::string(c.output) + ".part")));
}

// Each case is named by its first field. The missing-folder case expects 1 because the command
// line is accepted and the failure comes only at writing.
INSTANTIATE_TEST_SUITE_P(
    Dibtool, DibtoolFailure,
    testing::Values(
        FailureCase{"MissingInput", "absent.bmp out.bmp", 1, "absent.bmp", "out.bmp"},
        FailureCase{"NotABitmap", "text.bmp out.bmp", 1, "text.bmp: not a BMP file", "out.bmp"},
        FailureCase{"ShortBitmap", "cut.bmp out.tga --depth 8", 1, "cut.bmp", "out.tga"},
        FailureCase{"UnknownOutputType", "six.bmp out.png", 2, "out.png", "out.png"},
        FailureCase{"NoSuchDepth", "six.bmp out.bmp --depth 12", 2, "--depth 12", "out.bmp"},
        FailureCase{"NoSuchMethod", "six.bmp out.bmp --method best", 2, "--method best", "out.bmp"},
        FailureCase{"TooManyColours", "six.bmp out.bmp --colours 257", 2, "--colours 257", "out.bmp"},
        FailureCase{"BadSize", "six.bmp out.bmp --resize 0x4", 2, "--resize 0x4", "out.bmp"},
        FailureCase{"OneFileOnly", "six.bmp", 2, "an input and an output file", "out.bmp"},
        FailureCase{"OutputFolderMissing", "six.bmp no/such/dir/out.bmp", 1, "no/such/dir/out.bmp",
                    "no/such/dir/out.bmp"}),
    [](const testing::TestParamInfo<FailureCase> &param_info) { return param_info.param.name; });

TEST_F(Dibtool, FailedRunLeavesAnOlderOutputAsItWas) {
    WriteFile(dir_.File("keep.bmp"), "older contents");
    // --depth 4 succeeds and leaves 4 bits, so the swap then fails; the run must stop before
    // writing and leave the older contents as they were.
    const RunResult run = RunDibtool(dir_, "six.bmp keep.bmp --depth 4 --swap-red-blue");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFile(dir_.File("keep.bmp")), "older contents");
}

// dibtool and the stand-in host read BMP files through the same reader: every
// kind of BMP file gives the same header, palette and rows to both. dibtool
// writes what it read, unchanged, after a 14-byte file header.
class DibtoolReadsAsTheHost : public testing::TestWithParam<testing_support::BmpVariant> {};

TEST_P(DibtoolReadsAsTheHost, EveryBmpVariant) {
    const TempDir dir;
    WriteFile(dir.File("in.bmp"), GetParam().bytes);
    const RunResult result = RunDibtool(dir, "in.bmp out.bmp");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string written = ReadFile(dir.File("out.bmp"));

    void *header = nullptr, *pixels = nullptr;
    std::string problem;
    ASSERT_TRUE(standin::LoadImageFile(dir.File("in.bmp").c_str(), &header, &pixels, &problem)) << problem;
    const auto &info = *static_cast<const BitmapInfoHeader *>(header);
    std::uint32_t rows = 0, stride = 0;
    ASSERT_TRUE(AbsoluteHeight(info.biHeight, &rows));
    ASSERT_TRUE(ComputeRowStride(info.biBitCount, info.biWidth, &stride));
    // The header block is biSize bytes plus 4 bytes per palette entry, and the pixel block is
    // |biHeight| rows of the row stride. This is the layout WriteBmpFile writes after its 14-byte
    // file header.
    const std::size_t header_bytes =
        info.biSize + 4 * std::size_t{PaletteEntryCount(info.biBitCount, info.biClrUsed)};
    std::string loaded(static_cast<const char *>(header), header_bytes);
    loaded.append(static_cast<const char *>(pixels), std::size_t{rows} * stride);
    // Both blocks are copied into `loaded` first, so they are freed before the assertions below
    // that may return early.
    LocalFree(static_cast<HLOCAL>(header));
    LocalFree(static_cast<HLOCAL>(pixels));
    ASSERT_GE(written.size(), 14u);
    // With the 14-byte file header skipped, the written file must match the loaded header, palette
    // and rows byte for byte.
    EXPECT_EQ(written.substr(14), loaded);
}

// One test per variant, each named after the variant's own name field.
INSTANTIATE_TEST_SUITE_P(Variants, DibtoolReadsAsTheHost, testing::ValuesIn(testing_support::BmpVariants()),
                         [](const testing::TestParamInfo<testing_support::BmpVariant> &param) {
                             return param.param.name;
                         });

}  // namespace
