// The host's image loading under its size limits and its truncation choice:
// files whose headers announce more than the limits are refused before their
// pixels are allocated (checked in a child process whose address space is too
// small to hold them), and truncated files of every format are refused unless
// the host was asked to accept them.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/image_loader.h"
#include "platform/local_memory.h"
#include "tests/support/bmp_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Sets the host's image loading options for one scope, then the defaults again.
struct OptionsScope {
    // Sets the loader's process-wide options for one scope. Copying is deleted so that the
    // defaults are restored exactly once, in the destructor.
    explicit OptionsScope(const ImageReadOptions &options) { standin::SetImageLoadOptions(options); }
    OptionsScope(const OptionsScope &) = delete;
    OptionsScope &operator=(const OptionsScope &) = delete;
    ~OptionsScope() { standin::SetImageLoadOptions(ImageReadOptions{}); }
};

// Loads `path`; the blocks are freed at once. The problem the host gave, in `problem`.
bool Load(const std::string &path, std::string &problem) {
    // The loader hands out two local-memory blocks, which are released with LocalFree. On refusal,
    // both out-pointers must stay null so that nothing is left to free.
    void *header = nullptr, *pixels = nullptr;
    const bool loaded = standin::LoadImageFile(path.c_str(), &header, &pixels, &problem);
    if (loaded) {
        LocalFree(static_cast<HLOCAL>(header));
        LocalFree(static_cast<HLOCAL>(pixels));
    } else {
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(pixels, nullptr);
    }
    return loaded;
}

// Noise that no encoder can squeeze much, so that cutting a file cuts its pixels.
std::vector<std::uint8_t> Noise(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // A linear congruential generator with a fixed seed gives the same bytes on every run. Each
    // byte takes bits 16 to 23 of the state, because the low bits of such a generator repeat in
    // short cycles.
    std::uint32_t state = 12345;
    for (auto &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

std::string EncodePng(int width, int height) {
    const std::vector<std::uint8_t> rgb = Noise(static_cast<std::size_t>(width) * height * 3);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only asks libpng for the needed size. The second call
    // writes the file, and the string is trimmed to the size that call reports.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// A colour JPEG, every component at full resolution; progressive when asked.
std::string EncodeJpeg(int width, int height, bool progressive) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest makes libjpeg allocate the output buffer and report its size. That buffer is
    // copied into the string and then released with std::free.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    // jpeg_set_defaults gives the first component a 2 x 2 sampling factor. Setting every factor to
    // 1 removes that subsampling.
    for (int i = 0; i < 3; ++i) encoder.comp_info[i].h_samp_factor = encoder.comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    const std::vector<std::uint8_t> rgb = Noise(static_cast<std::size_t>(width) * height * 3);
    while (encoder.next_scanline < encoder.image_height) {
        // Row offset = next_scanline * width * 3. The const_cast is needed only because JSAMPROW
        // is a non-const pointer; libjpeg reads input rows and does not write them.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + encoder.next_scanline * width * 3u);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Builds the 18-byte TGA header: image type at byte 2, little-endian width at 12-13, height at
// 14-15 and bits per pixel at 16. Every other field stays zero, so there is no ID field, no colour
// map and no descriptor bits.
std::string TgaHeader(int type, int width, int height, int bits) {
    std::string h(18, '\0');
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(bits);
    return h;
}

std::string Cut(std::string bytes, std::size_t keep) {
    // resize would pad with zero bytes if keep exceeded the size. Every caller here passes a
    // smaller keep, so the result is always a prefix of the file.
    bytes.resize(keep);
    return bytes;
}

// --- truncated files ---------------------------------------------------------------

struct TruncatedCase {
    // Becomes the test-name suffix through the naming lambda at the end of the instantiation.
    const char *name;
    // A captureless lambda builds each file's bytes when the test runs.
    std::string (*make)();
};

class TruncatedFile : public testing::TestWithParam<TruncatedCase> {};

// The same file is loaded twice. With the default options it is refused. Once accept_truncated is
// set it loads, yet the problem text still begins with "truncated", so the truncation is reported
// either way. rfind(s, 0) == 0 is a starts-with test.
TEST_P(TruncatedFile, IsRefusedByDefaultAndReadWhenAccepted) {
    const TempDir dir;
    const std::string path = dir.File("texture");
    WriteFile(path, GetParam().make());
    std::string problem;
    EXPECT_FALSE(Load(path, problem));
    EXPECT_EQ(problem.rfind("truncated", 0), 0u) << problem;

    ImageReadOptions accept;
    accept.accept_truncated = true;
    // The scope puts the default options back when the test ends, so later tests see truncated
    // files refused again.
    const OptionsScope scope(accept);
    EXPECT_TRUE(Load(path, problem)) << problem;
    EXPECT_EQ(problem.rfind("truncated", 0), 0u) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TruncatedFile,
    testing::Values(TruncatedCase{"Bmp",
                                  [] {
                                      testing_support::BmpFields spec;
                                      spec.width = 8;
                                      spec.height = 8;
                                      // 192 noise bytes make 8 rows of 24 bytes. Cutting the last
                                      // 30 bytes therefore removes more than one whole row.
                                      spec.pixels = Noise(8 * 24);
                                      const std::string bmp = testing_support::BuildBmp(spec);
                                      return Cut(bmp, bmp.size() - 30);
                                  }},
                    TruncatedCase{"RunLengthBmp",
                                  [] {
                                      testing_support::BmpFields spec;
                                      spec.width = 4;
                                      spec.height = 4;
                                      spec.bits = 8;
                                      spec.compression = 1;
                                      spec.palette.assign(256, {1, 2, 3});
                                      // The header announces four rows, so two of them are never
                                      // described by the data.
                                      spec.pixels = {4, 9, 0, 0, 4, 9};  // two rows of four, no end code
                                      return testing_support::BuildBmp(spec);
                                  }},
                    TruncatedCase{"Tga", [] { return TgaHeader(2, 8, 8, 24) + std::string(100, '\x40'); }},
                    TruncatedCase{
                        "RunLengthTga",
                        [] { return TgaHeader(10, 8, 8, 24) + std::string("\x9f\x01\x02\x03", 4); }},
                    TruncatedCase{"Png",
                                  [] {
                                      const std::string png = EncodePng(32, 32);
                                      // Noise keeps the compressed stream about as large as the
                                      // pixels. Keeping two thirds of the file therefore cuts the
                                      // image data partway, not just the trailer.
                                      return Cut(png, png.size() * 2 / 3);
                                  }},
                    TruncatedCase{"Jpeg",
                                  [] {
                                      const std::string jpeg = EncodeJpeg(64, 64, false);
                                      return Cut(jpeg, jpeg.size() * 2 / 3);
                                  }}),
    [](const testing::TestParamInfo<TruncatedCase> &param) { return std::string(param.param.name); });

// --- sizes beyond the limits ---------------------------------------------------------

// A progressive JPEG of a few hundred bytes whose frame header announces
// `width` x `height`: its decoder would keep coefficients for the whole picture.
std::string ProgressiveJpegAnnouncing(int width, int height) {
    // Finds the progressive frame marker. After the marker come a 2-byte length and a 1-byte
    // precision, then the big-endian height at +5..+6 and width at +7..+8, which are overwritten
    // here.
    std::string jpeg = EncodeJpeg(16, 16, true);
    const std::size_t frame = jpeg.find("\xff\xc2");
    EXPECT_NE(frame, std::string::npos);
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// Loads `path` in a child process whose address space is limited to 512 MiB,
// under `options`; the problem it reported, or "loaded", or how it died.
std::string LoadInSmallChild(const std::string &path, const ImageReadOptions &options) {
    // The pipe carries the child's result text back to the parent. Any allocation sized from the
    // announced dimensions would fail or crash inside the child's 512 MiB, not in the test
    // process.
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // rlim_t{512} << 20 = 536870912 bytes, used as both the soft and the hard cap on address
        // space.
        const rlimit limit{rlim_t{512} << 20, rlim_t{512} << 20};
        setrlimit(RLIMIT_AS, &limit);
        standin::SetImageLoadOptions(options);
        std::string problem;
        void *header = nullptr, *pixels = nullptr;
        const bool loaded = standin::LoadImageFile(path.c_str(), &header, &pixels, &problem);
        if (loaded) problem = "loaded";
        // _exit skips atexit handlers and stdio flushing, so the child does not run the parent's
        // test-framework teardown. A failed write exits with 3, which the parent reports as a
        // death.
        if (write(channel[1], problem.data(), problem.size()) < 0) _exit(3);
        _exit(0);
    }
    // The parent must close its own copy of the write end. Otherwise read would never see
    // end-of-file after the child exits.
    close(channel[1]);
    std::string report;
    char chunk[256];
    ssize_t got = 0;
    // read returns 0 once the child's write end is closed at its exit, which ends the loop with
    // the whole report.
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0)
        report.append(chunk, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A signal, such as an abort after a failed allocation, or a nonzero exit code is reported as
    // a death instead of a problem text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child died (status " + std::to_string(status) + ")";
    return report;
}

struct LimitCase {
    const char *name;
    std::string (*make)();
    // When true, both limits are raised to the largest uint64, so only the file's own contents can
    // refuse it.
    bool limits_lifted;
    // The exact text the child must report.
    const char *problem;
};

class AnnouncedSize : public testing::TestWithParam<LimitCase> {};

TEST_P(AnnouncedSize, IsRefusedBeforeItsPixelsAreAllocated) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves shadow memory far beyond 512 MiB, so the child could not run under
    // the limit at all.
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a 512 MiB address space";
#endif
    const TempDir dir;
    const std::string path = dir.File("huge");
    WriteFile(path, GetParam().make());
    ImageReadOptions options;
    if (GetParam().limits_lifted) {
        // ~std::uint64_t{0} is the largest value, so no count of pixels or bytes exceeds it.
        options.most_pixels = ~std::uint64_t{0};
        options.most_bytes = ~std::uint64_t{0};
    }
    EXPECT_EQ(LoadInSmallChild(path, options), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnnouncedSize,
    testing::Values(
        LimitCase{
            "ProgressiveJpeg", [] { return ProgressiveJpegAnnouncing(13000, 13000); }, false,
            "announces 13000 x 13000 pixels at 24 bits, which would take 1521000000 bytes to decode, more "
            "than the limit of 1073741824 bytes"},
        LimitCase{"RunLengthTgaHeaderOnly", [] { return TgaHeader(10, 32768, 16383, 24); }, false,
                  "announces 32768 x 16383 pixels, more than the limit of 268435456 pixels"},
        // With the limits lifted, the data's own size still keeps the header
        // from allocating what the file cannot hold.
        LimitCase{"RunLengthTgaHeaderOnlyWithoutLimits", [] { return TgaHeader(10, 32768, 16383, 24); }, true,
                  "truncated: its 0 bytes of run-length data cannot hold the 536838144 pixels its header "
                  "announces"}),
    [](const testing::TestParamInfo<LimitCase> &param) { return std::string(param.param.name); });

}  // namespace
