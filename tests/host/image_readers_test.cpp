// Texture files through the host's image loader (MQ_LoadImage): every format
// and depth it reads, and files that lie about themselves.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "host/image_loader.h"
#include "hostapi/host_function_table.h"
#include "image/bitmap_header.h"
#include "platform/local_memory.h"
#include "tests/support/bmp_file.h"
#include "tests/support/temp_dir.h"

using testing_support::BmpFields;
using testing_support::BuildBmp;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Holds channels as int so that palette bytes, pixel bytes and expected values compare directly.
// The defaulted == needs C++20.
struct Bgr {
    int blue, green, red;
    bool operator==(const Bgr &) const = default;
};

// Lets the test framework print a mismatched colour as (b.. g.. r..).
std::ostream &operator<<(std::ostream &out, const Bgr &c) {
    return out << "(b" << c.blue << " g" << c.green << " r" << c.red << ")";
}

// A loaded image, copied out of the two blocks (which are freed at once).
struct Loaded {
    // A copy of the header block's first bytes. biSize tells where the palette begins.
    BitmapInfoHeader info{};
    // Holds as many entries as PaletteEntryCount gives for the depth and biClrUsed. It is empty
    // for depths without a palette.
    std::vector<RgbQuad> palette;
    // rows x Stride() bytes in stored order, which is bottom-up unless biHeight is negative.
    std::vector<std::uint8_t> pixels;

    std::uint32_t Stride() const {
        // Rows are padded to whole 32-bit words. For example, 3 pixels at 24 bits is 72 bits, so
        // (72 + 31) / 32 * 4 = 12 bytes, and 3 pixels at 1 bit take 4 bytes.
        return (info.biBitCount * static_cast<std::uint32_t>(info.biWidth) + 31) / 32 * 4;
    }
    // The pixel at column x of picture row y counted from the top.
    Bgr At(int x, int y) const {
        const int rows = info.biHeight < 0 ? -info.biHeight : info.biHeight;
        // A negative height means the rows are stored top-down. Otherwise picture row y is stored
        // at rows - 1 - y; with 2 rows bottom-up, y = 0 is stored row 1.
        const int stored = info.biHeight < 0 ? y : rows - 1 - y;
        const std::uint8_t *row = pixels.data() + static_cast<std::size_t>(stored) * Stride();
        int index = -1;
        switch (info.biBitCount) {
            case 1:
                // At 1 bit, the most significant bit is the leftmost pixel.
                index = row[x / 8] >> (7 - x % 8) & 1;
                break;
            case 4:
                // At 4 bits, the high nibble is the even (left) pixel.
                index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
                break;
            case 8:
                index = row[x];
                break;
            case 16: {
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                // 5-5-5 with blue in the low bits. Each 5-bit value is shifted left by 3, so a
                // full channel of 31 reads as 248, not 255.
                return {(v & 31) << 3, (v >> 5 & 31) << 3, (v >> 10 & 31) << 3};
            }
            case 24:
                return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            case 32:
                // The fourth byte is skipped, so alpha never affects the comparisons.
                return {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        }
        // Paletted depths fall through to this lookup. at() throws on a bad index, and an unknown
        // depth leaves index at -1, so either case fails the test instead of reading outside the
        // palette.
        const RgbQuad &q = palette.at(static_cast<std::size_t>(index));
        return {q.rgbBlue, q.rgbGreen, q.rgbRed};
    }
};

// Sets the host's image loading options for one scope, then the defaults again.
struct OptionsScope {
    // Same scoped setter as in the limits tests: defaults are restored when the test's scope ends.
    explicit OptionsScope(const ImageReadOptions &options) { standin::SetImageLoadOptions(options); }
    OptionsScope(const OptionsScope &) = delete;
    OptionsScope &operator=(const OptionsScope &) = delete;
    ~OptionsScope() { standin::SetImageLoadOptions(ImageReadOptions{}); }
};

class ImageLoaderTest : public testing::Test {
protected:
    // The host function table is bound before every test, because Load goes through
    // Host().MQ_LoadImage.
    void SetUp() override { ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1); }

    // Writes `bytes` as a file and loads it; false when the host refuses it.
    bool Load(const std::string &bytes, Loaded &out, const char *name = "texture") {
        const std::string path = dir_.File(name);
        WriteFile(path, bytes);
        void *header = nullptr, *pixels = nullptr;
        // On refusal both blocks must stay null; on success both are copied and then freed below.
        if (!Host().MQ_LoadImage(path.c_str(), &header, &pixels, 0)) {
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(pixels, nullptr);
            return false;
        }
        std::memcpy(&out.info, header, sizeof out.info);
        const std::uint32_t entries = PaletteEntryCount(out.info.biBitCount, out.info.biClrUsed);
        const auto *palette =
            reinterpret_cast<const RgbQuad *>(static_cast<const std::uint8_t *>(header) + out.info.biSize);
        out.palette.assign(palette, palette + entries);
        const int rows = out.info.biHeight < 0 ? -out.info.biHeight : out.info.biHeight;
        const auto *bytes_in = static_cast<const std::uint8_t *>(pixels);
        // Copies rows x stride bytes, so the pixel block must hold at least the padded size that
        // the header implies.
        out.pixels.assign(bytes_in, bytes_in + static_cast<std::size_t>(rows) * out.Stride());
        LocalFree(static_cast<HLOCAL>(header));
        LocalFree(static_cast<HLOCAL>(pixels));
        return true;
    }

    // Each test gets a fresh folder. Loads that use the default name overwrite the same "texture"
    // file.
    TempDir dir_;
};

// --- run-length BMP ----------------------------------------------------------

std::string RunLengthBmp(std::uint16_t bits, std::int32_t width, std::int32_t height,
                         std::vector<std::uint8_t> data, std::uint32_t clr_used = 0) {
    BmpFields spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    // 8 bits selects RLE8 and any other depth selects RLE4.
    spec.compression = bits == 8 ? kBiRle8 : kBiRle4;
    spec.clr_used = clr_used;
    // When clr_used is 0, the palette is full for the depth: 256 entries at 8 bits and 16 at 4
    // bits.
    const std::uint32_t entries = clr_used != 0 ? clr_used : 1u << bits;
    for (std::uint32_t i = 0; i < entries; ++i) {
        spec.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                                static_cast<std::uint8_t>(255 - i)});
    }
    spec.pixels = std::move(data);
    return BuildBmp(spec);
}

// Mirrors the palette built by RunLengthBmp, so an expected index can be compared as a colour.
Bgr Entry(int i) {
    return {i, 2 * i, 255 - i};
}

TEST_F(ImageLoaderTest, Rle8RunsAbsoluteRunsDeltasAndLineEnds) {
    // 6 x 3, bottom row first: a run of 3 x index 7, an absolute run 2, 9, 5
    // (padded to a word), end of line; a run of 2 x 4, a delta 2 right and 1 up,
    // a run of 1 x 8, end of picture.
    const std::vector<std::uint8_t> data = {3, 7, 0, 3, 2, 9, 5, 0, 0, 0, 2, 4, 0, 2, 2, 1, 1, 8, 0, 1};
    Loaded image;
    ASSERT_TRUE(Load(RunLengthBmp(8, 6, 3, data), image));
    EXPECT_EQ(image.info.biBitCount, 8);
    // The run-length data is expanded into uncompressed 8-bit rows, keeping the bottom-up height
    // of 3.
    EXPECT_EQ(image.info.biCompression, kBiRgb);
    EXPECT_EQ(image.info.biHeight, 3);
    // Rows are listed from the top. The delta leaves the middle row after x = 1, moving 2 right
    // and 1 up, so the 8 lands at x = 4 on the top row. Every pixel the data never names reads as
    // index 0.
    const int expected[3][6] = {{0, 0, 0, 0, 8, 0}, {4, 4, 0, 0, 0, 0}, {7, 7, 7, 2, 9, 5}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(image.At(x, y), Entry(expected[y][x])) << x << "," << y;
    }
}

TEST_F(ImageLoaderTest, Rle4AlternatesNibblesAndPadsAbsoluteRuns) {
    // 6 x 2: a run of 5 alternating 1, 2; an absolute run 3, 4, 5 cut at the
    // right edge; end of line; a run of 1 x 6; end of picture.
    const std::vector<std::uint8_t> data = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 1, 0x60, 0, 1};
    Loaded image;
    ASSERT_TRUE(Load(RunLengthBmp(4, 6, 2, data), image));
    EXPECT_EQ(image.info.biBitCount, 4);
    // The run gives 1, 2, 1, 2, 1 at x = 0..4. The absolute run's 3 fits at x = 5, and its 4 and 5
    // fall past the edge and are dropped.
    const int bottom[6] = {1, 2, 1, 2, 1, 3};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(image.At(x, 1), Entry(bottom[x])) << x;
    EXPECT_EQ(image.At(0, 0), Entry(6));
    // The unnamed x = 1 on the top row reads as index 0.
    EXPECT_EQ(image.At(1, 0), Entry(0));
}

TEST_F(ImageLoaderTest, RunLengthDataThatLiesStaysInsideThePicture) {
    // Runs past the right edge, deltas past the top, an absolute run longer
    // than the data, and no end code: all cut, never written outside.
    const std::vector<std::vector<std::uint8_t>> lies = {
        {255, 1, 255, 1, 0, 0, 255, 2}, {0, 2, 200, 200, 3, 5, 0, 1}, {0, 255, 1, 2, 3}, {2}, {},
    };
    // Every one but the second ends before its picture does: refused as truncated
    // by default, read as far as it goes when asked.
    for (const auto &data : lies) {
        Loaded image;
        // The load must succeed exactly when the data is the second entry, the only one ending
        // with an end-of-picture code. == compares the vectors by value.
        EXPECT_EQ(Load(RunLengthBmp(8, 3, 2, data), image), data == lies[1]);
    }
    ImageReadOptions accept;
    accept.accept_truncated = true;
    const OptionsScope scope(accept);
    for (const auto &data : lies) {
        Loaded image;
        ASSERT_TRUE(Load(RunLengthBmp(8, 3, 2, data), image));
        // 3 pixels at 8 bits pad to a 4-byte stride, and 2 rows make 8 bytes. Whatever the data
        // says, the output never grows beyond the picture.
        EXPECT_EQ(image.pixels.size(), 8u);
    }
}

// --- BMP of each depth and row order through the loader ------------------------

struct DepthCase {
    std::uint16_t bits;
    bool top_down;
};

class BmpDepthThroughLoader : public ImageLoaderTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(BmpDepthThroughLoader, KeepsDepthOrderAndColours) {
    // 3 x 2: the top-left pixel red, the rest blue.
    const DepthCase c = GetParam();
    BmpFields spec;
    spec.width = 3;
    spec.height = c.top_down ? -2 : 2;
    spec.bits = c.bits;
    // For example, 3 pixels at 4 bits is 12 bits, which rounds up to a 4-byte row.
    const std::uint32_t stride = (c.bits * 3u + 31) / 32 * 4;
    spec.pixels.assign(2 * stride, 0);
    // Bottom-up files store the picture's top row last, at offset stride. Top-down files store it
    // first.
    const std::size_t top = c.top_down ? 0 : stride;
    const std::size_t bottom = c.top_down ? stride : 0;
    if (c.bits <= 8) {
        spec.palette = {{255, 0, 0}, {0, 0, 255}};  // entry 0 blue, entry 1 red
        spec.clr_used = 2;
        // Each value sets only the leftmost pixel of the top row to palette index 1; every other
        // pixel stays index 0.
        if (c.bits == 1) spec.pixels[top] = 0x80;
        if (c.bits == 4) spec.pixels[top] = 0x10;
        if (c.bits == 8) spec.pixels[top] = 1;
    } else if (c.bits == 16) {
        for (std::size_t row : {top, bottom}) {
            for (int x = 0; x < 3; ++x) {
                // Under At's 5-5-5 reading, 0x7C00 fills the red bits and 0x001F the blue bits.
                const int v = row == top && x == 0 ? 0x7C00 : 0x001F;
                spec.pixels[row + 2 * x] = static_cast<std::uint8_t>(v & 0xFF);
                spec.pixels[row + 2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    } else {
        // 3 or 4 bytes a pixel: blue is at byte 0 and red at byte 2, while green (and, at 32 bits,
        // the fourth byte) stays 0.
        const std::size_t size = c.bits / 8;
        for (std::size_t row : {top, bottom}) {
            for (int x = 0; x < 3; ++x) {
                const bool red = row == top && x == 0;
                spec.pixels[row + size * x] = red ? 0 : 255;
                spec.pixels[row + size * x + 2] = red ? 255 : 0;
            }
        }
    }
    Loaded image;
    ASSERT_TRUE(Load(BuildBmp(spec), image));
    EXPECT_EQ(image.info.biBitCount, c.bits);
    // The sign of the height is kept, so the loader preserves the file's row order.
    EXPECT_EQ(image.info.biHeight, spec.height);
    // Full 5-bit channels read as 31 << 3 = 248 at 16 bits.
    const Bgr red = c.bits == 16 ? Bgr{0, 0, 248} : Bgr{0, 0, 255};
    const Bgr blue = c.bits == 16 ? Bgr{248, 0, 0} : Bgr{255, 0, 0};
    EXPECT_EQ(image.At(0, 0), red);
    EXPECT_EQ(image.At(1, 0), blue);
    EXPECT_EQ(image.At(0, 1), blue);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDepthThroughLoader,
                         testing::Values(DepthCase{1, false}, DepthCase{1, true}, DepthCase{4, false},
                                         DepthCase{4, true}, DepthCase{8, false}, DepthCase{8, true},
                                         DepthCase{16, false}, DepthCase{24, false}, DepthCase{24, true},
                                         DepthCase{32, false}, DepthCase{32, true}));

// --- PNG and JPEG, encoded here with the same libraries -------------------------

std::string EncodePng(png_uint_32 format, int width, int height, const std::vector<std::uint8_t> &pixels,
                      const std::vector<std::uint8_t> &colormap = {}, png_uint_32 colormap_entries = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.colormap_entries = colormap_entries;
    png_alloc_size_t size = 0;
    // With no colour map, libpng receives a null pointer, so the same helper serves both plain and
    // paletted formats.
    const void *map = colormap.empty() ? nullptr : colormap.data();
    // Returns an empty string on failure. The loader then refuses it and the caller's ASSERT
    // fails.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map)) return {};
    bytes.resize(size);
    return bytes;
}

TEST_F(ImageLoaderTest, PalettedPngBecomesEightBitsWithItsPalette) {
    // 3 x 2 with three colours: red, green, blue in the top row, blue below.
    const std::vector<std::uint8_t> colormap = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const std::vector<std::uint8_t> indices = {0, 1, 2, 2, 2, 2};
    Loaded image;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_RGB_COLORMAP, 3, 2, indices, colormap, 3), image));
    EXPECT_EQ(image.info.biBitCount, 8);
    // Decoded PNGs come out top-down, hence the negative height.
    EXPECT_EQ(image.info.biHeight, -2);
    EXPECT_EQ(image.At(0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(image.At(1, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(image.At(2, 0), (Bgr{255, 0, 0}));
    EXPECT_EQ(image.At(0, 1), (Bgr{255, 0, 0}));
    // The colour map is given in RGB order but lands in the palette's separate fields, so red
    // stays red.
    EXPECT_EQ(image.palette[0].rgbRed, 255);
    EXPECT_EQ(image.palette[2].rgbBlue, 255);
}

// Transparency must not make a PNG unreadable: a paletted one stays 8 bits with
// its colours, a grey one with alpha is read as 32 bits.
TEST_F(ImageLoaderTest, PngWithTransparencyKeepsItsColours) {
    const std::vector<std::uint8_t> rgba_map = {255, 0, 0, 0, 0, 0, 255, 128};
    const std::vector<std::uint8_t> indices = {0, 1, 1};
    Loaded paletted;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_RGBA_COLORMAP, 3, 1, indices, rgba_map, 2), paletted));
    EXPECT_EQ(paletted.info.biBitCount, 8);
    EXPECT_EQ(paletted.At(0, 0), (Bgr{0, 0, 255}));
    // The half-transparent blue entry keeps its colour; its alpha is not blended into it.
    EXPECT_EQ(paletted.At(2, 0), (Bgr{255, 0, 0}));

    // The second pixel is fully transparent, yet it keeps its grey of 90, so colours are not
    // premultiplied by alpha.
    const std::vector<std::uint8_t> grey_alpha = {40, 255, 90, 0};
    Loaded grey;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_GA, 2, 1, grey_alpha), grey));
    // Grey with alpha is widened to 32 bits, with the grey copied into all three channels.
    EXPECT_EQ(grey.info.biBitCount, 32);
    EXPECT_EQ(grey.At(0, 0), (Bgr{40, 40, 40}));
    EXPECT_EQ(grey.At(1, 0), (Bgr{90, 90, 90}));
}

TEST_F(ImageLoaderTest, PngKeepsColourGreyAndAlphaDepths) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 0, 255};
    Loaded colour;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_RGB, 2, 1, rgb), colour));
    EXPECT_EQ(colour.info.biBitCount, 24);
    EXPECT_EQ(colour.At(0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(colour.At(1, 0), (Bgr{255, 0, 0}));

    const std::vector<std::uint8_t> grey = {10, 200};
    Loaded grey_image;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_GRAY, 1, 2, grey), grey_image));
    // 8-bit grey goes through At's palette lookup, so the loader must supply a palette whose entry
    // n is grey n.
    EXPECT_EQ(grey_image.info.biBitCount, 8);
    EXPECT_EQ(grey_image.At(0, 0), (Bgr{10, 10, 10}));
    EXPECT_EQ(grey_image.At(0, 1), (Bgr{200, 200, 200}));

    const std::vector<std::uint8_t> rgba = {0, 255, 0, 255, 255, 255, 0, 255};
    Loaded alpha;
    ASSERT_TRUE(Load(EncodePng(PNG_FORMAT_RGBA, 2, 1, rgba), alpha));
    EXPECT_EQ(alpha.info.biBitCount, 32);
    EXPECT_EQ(alpha.At(0, 0), (Bgr{0, 255, 0}));
    // The second pixel is yellow (red and green full). Alpha is dropped by At's 32-bit read.
    EXPECT_EQ(alpha.At(1, 0), (Bgr{0, 255, 255}));
}

struct JpegErrors {
    // Must be the first member, so that the jpeg_error_mgr pointer libjpeg holds can be cast back
    // to the whole struct in JpegFatal.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFatal(j_common_ptr c) {
    // Jumps back to the setjmp in EncodeJpeg instead of letting libjpeg's default error_exit end
    // the process.
    std::longjmp(reinterpret_cast<JpegErrors *>(c->err)->jump, 1);
}

// A width x height JPEG, left half red and right half blue (or black and white in grey), best quality.
std::string EncodeJpeg(int width, int height, bool grey) {
    jpeg_compress_struct encoder{};
    JpegErrors errors{};
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFatal;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns nonzero when JpegFatal jumps here. The encoder is then destroyed, any buffer
    // freed, and an empty string returned.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&encoder);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = grey ? 1 : 3;
    encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    // Highest quality keeps the decoded colours within Near's tolerance.
    jpeg_set_quality(&encoder, 100, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    // Every scanline is the same, so one row buffer is written height times.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * (grey ? 1 : 3));
    for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        if (grey) {
            row[x] = left ? 0 : 255;
        } else {
            row[3 * x] = left ? 255 : 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = left ? 0 : 255;
        }
    }
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

bool Near(const Bgr &a, const Bgr &b) {
    // JPEG is lossy, so each channel may differ by up to 39.
    auto close = [](int x, int y) { return x - y < 40 && y - x < 40; };
    return close(a.blue, b.blue) && close(a.green, b.green) && close(a.red, b.red);
}

TEST_F(ImageLoaderTest, JpegColourAndGrey) {
    Loaded colour;
    ASSERT_TRUE(Load(EncodeJpeg(16, 8, false), colour));
    EXPECT_EQ(colour.info.biBitCount, 24);
    EXPECT_EQ(colour.info.biHeight, -8);
    // Columns 1 and 14 stay away from the colour edge at x = 8, where compression blurs the values
    // most.
    EXPECT_TRUE(Near(colour.At(1, 3), {0, 0, 255})) << colour.At(1, 3);
    EXPECT_TRUE(Near(colour.At(14, 3), {255, 0, 0})) << colour.At(14, 3);

    Loaded grey;
    ASSERT_TRUE(Load(EncodeJpeg(16, 8, true), grey));
    EXPECT_EQ(grey.info.biBitCount, 8);
    EXPECT_TRUE(Near(grey.At(1, 1), {0, 0, 0}));
    EXPECT_TRUE(Near(grey.At(14, 1), {255, 255, 255}));
}

// --- TGA -----------------------------------------------------------------------

std::string TgaHeader(int type, int width, int height, int bits, int descriptor, int map_first = 0,
                      int map_length = 0, int map_bits = 0) {
    std::string h(18, '\0');
    // Byte 1 flags a colour map whenever map_length is positive. The first index goes at bytes
    // 3-4, the length at 5-6, the entry size at 7, and the descriptor at 17. In the descriptor,
    // 0x20 marks a top origin and 0x10 right-to-left pixel order.
    h[1] = static_cast<char>(map_length > 0 ? 1 : 0);
    h[2] = static_cast<char>(type);
    h[3] = static_cast<char>(map_first & 0xFF);
    h[4] = static_cast<char>(map_first >> 8);
    h[5] = static_cast<char>(map_length & 0xFF);
    h[6] = static_cast<char>(map_length >> 8);
    h[7] = static_cast<char>(map_bits);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(bits);
    h[17] = static_cast<char>(descriptor);
    return h;
}

TEST_F(ImageLoaderTest, TgaTrueColourBottomUpAndRunLengthTopDown) {
    // 2 x 2, 24 bits, bottom-up: bottom row blue, blue; top row red, green.
    const std::string plain = TgaHeader(2, 2, 2, 24, 0) + std::string("\xff\0\0\xff\0\0\0\0\xff\0\xff\0", 12);
    Loaded image;
    ASSERT_TRUE(Load(plain, image, "plain.tga"));
    EXPECT_EQ(image.info.biBitCount, 24);
    // Without the top-origin bit the TGA is bottom-up, and the loader keeps that as a positive
    // height.
    EXPECT_EQ(image.info.biHeight, 2);
    EXPECT_EQ(image.At(0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(image.At(1, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(image.At(0, 1), (Bgr{255, 0, 0}));

    // 3 x 2, 32 bits, run-length, top-down: a run of 4 red pixels crossing the row end, then 2 raw.
    const std::string rle = TgaHeader(10, 3, 2, 32, 0x28) + std::string("\x83\0\0\xff\xff", 5) +
                            std::string("\x01\xff\0\0\xff\0\xff\0\xff", 9);
    Loaded runs;
    ASSERT_TRUE(Load(rle, runs, "runs.tga"));
    EXPECT_EQ(runs.info.biBitCount, 32);
    EXPECT_EQ(runs.info.biHeight, -2);
    EXPECT_EQ(runs.At(2, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(runs.At(0, 1), (Bgr{0, 0, 255}));
    EXPECT_EQ(runs.At(1, 1), (Bgr{255, 0, 0}));
    EXPECT_EQ(runs.At(2, 1), (Bgr{0, 255, 0}));
}

TEST_F(ImageLoaderTest, TgaColourMappedAndGreyBecomeEightBits) {
    // Map entries 0..1 at first index 0 (24-bit), a 2 x 1 picture: 1, 0; right-to-left.
    const std::string mapped = TgaHeader(1, 2, 1, 8, 0x10, 0, 2, 24) + std::string("\xff\0\0\0\0\xff", 6) +
                               std::string("\x01\x00", 2);
    Loaded image;
    ASSERT_TRUE(Load(mapped, image, "mapped.tga"));
    EXPECT_EQ(image.info.biBitCount, 8);
    EXPECT_EQ(image.At(0, 0), (Bgr{255, 0, 0}));
    EXPECT_EQ(image.At(1, 0), (Bgr{0, 0, 255}));

    // Type 3 grey becomes 8 bits with a grey palette, as At's 16 and 240 show.
    const std::string grey = TgaHeader(3, 2, 1, 8, 0x20) + std::string("\x10\xf0", 2);
    Loaded grey_image;
    ASSERT_TRUE(Load(grey, grey_image, "grey.tga"));
    EXPECT_EQ(grey_image.At(0, 0), (Bgr{16, 16, 16}));
    EXPECT_EQ(grey_image.At(1, 0), (Bgr{240, 240, 240}));
}

// --- files that lie ----------------------------------------------------------------

std::string Truncated(std::string bytes, std::size_t keep) {
    // Unlike Cut in the limits tests, this keeps the file whole when keep exceeds its size.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// A valid PNG whose header claims `width` x `height` (with a correct checksum,
// so only the size is wrong).
std::string PngWithSize(std::uint32_t width, std::uint32_t height) {
    // A PNG starts with an 8-byte signature, then the IHDR length (4 bytes) and type (4 bytes) at
    // 12. Width and height follow at 16 and 20. The CRC covers the type plus 13 data bytes, 17
    // bytes from offset 12, and is stored at 12 + 17 = 29.
    std::string png = EncodePng(PNG_FORMAT_GRAY, 1, 1, {7});
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

std::string RleBmpWithPixelOffset(std::uint32_t offset) {
    std::string bmp = RunLengthBmp(8, 4, 4, {4, 1, 0, 1});
    // Offset 10 in the BMP file header holds the pixel-data offset.
    testing_support::PutU32(bmp, 10, offset);
    return bmp;
}

std::string RleBmpWithColours(std::uint32_t colours) {
    std::string bmp = RunLengthBmp(8, 4, 4, {4, 1, 0, 1});
    // Offset 46 is 14 (file header) + 32, where the info header keeps biClrUsed.
    testing_support::PutU32(bmp, 46, colours);
    return bmp;
}

TEST_F(ImageLoaderTest, FilesThatLieAreRefused) {
    // These well-formed files are cut or rewritten below into the lying variants.
    const std::string good_png = EncodePng(PNG_FORMAT_RGB, 4, 4, std::vector<std::uint8_t>(48, 90));
    const std::string good_jpeg = EncodeJpeg(16, 16, false);
    const std::string good_tga = TgaHeader(2, 2, 2, 24, 0) + std::string(12, '\x40');
    const std::vector<std::pair<const char *, std::string>> lies = {
        {"png truncated", Truncated(good_png, good_png.size() / 2)},
        {"png signature only", Truncated(good_png, 8)},
        {"png giant", PngWithSize(100000, 100000)},
        {"png zero width", PngWithSize(0, 4)},
        {"jpeg truncated header", Truncated(good_jpeg, 20)},
        {"jpeg garbage after the marker", std::string("\xff\xd8\xff", 3) + std::string(200, '\x5a')},
        {"tga truncated", Truncated(good_tga, 25)},
        {"tga giant", TgaHeader(2, 65535, 65535, 24, 0) + std::string(100, '\0')},
        {"tga map beyond 256", TgaHeader(1, 2, 1, 8, 0, 250, 10, 24) + std::string(40, '\0')},
        {"tga rle runs out", TgaHeader(10, 4, 4, 24, 0) + std::string("\x83\x01\x02\x03", 4)},
        {"rle bmp offset past the end", RleBmpWithPixelOffset(100000)},
        {"rle bmp offset inside the palette", RleBmpWithPixelOffset(60)},
        {"rle bmp too many colours", RleBmpWithColours(300)},
        {"rle bmp top-down",
         [] {
             std::string bmp = RunLengthBmp(8, 4, 4, {0, 1});
             // Offset 22 is 14 + 8, the height; a negative value marks the run-length BMP as
             // top-down.
             testing_support::PutU32(bmp, 22, static_cast<std::uint32_t>(-4));
             return bmp;
         }()},
        {"rle bmp giant",
         [] {
             std::string bmp = RunLengthBmp(8, 4, 4, {0, 1});
             // Offset 18 is 14 + 4, the width, set to 2000000000.
             testing_support::PutU32(bmp, 18, 2000000000);
             return bmp;
         }()},
        {"rle4 with 8 bits",
         [] {
             std::string bmp = RunLengthBmp(8, 4, 4, {0, 1});
             // Offset 30 is 14 + 16, the compression, set to RLE4 although the depth is 8 bits.
             testing_support::PutU32(bmp, 30, kBiRle4);
             return bmp;
         }()},
        {"empty", ""},
        {"garbage", std::string(64, '\x13')},
    };
    for (const auto &[name, bytes] : lies) {
        Loaded image;
        EXPECT_FALSE(Load(bytes, image)) << name;
    }
    void *header = nullptr, *pixels = nullptr;
    // A path that does not exist is refused in the same way, through the same entry.
    EXPECT_FALSE(Host().MQ_LoadImage(dir_.File("no such file.png").c_str(), &header, &pixels, 0));
}

}  // namespace
