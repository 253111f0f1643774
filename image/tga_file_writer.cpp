#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "image/tga_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::int32_t kMaxTgaWidth = 32767;
constexpr std::int32_t kMaxTgaHeight = 65535;

// The runtime's low-level descriptor interface: binary, no newline translation.
class TgaFile {
public:
    explicit TgaFile(const char *path) {
#ifdef _WIN32
        descriptor_ = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        descriptor_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
    }
    TgaFile(const TgaFile &) = delete;
    TgaFile &operator=(const TgaFile &) = delete;
    ~TgaFile() {
        Close();
    }

    bool is_open() const {
        return descriptor_ >= 0;
    }

    // Writes all of `data`; a short write (a full disk) is a failure.
    bool Write(const void *data, std::size_t size) {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        while (size > 0) {
#ifdef _WIN32
            const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
            const int written = _write(descriptor_, bytes, static_cast<unsigned>(chunk));
#else
            const ssize_t written = write(descriptor_, bytes, size);
#endif
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // False when the close reports that buffered data did not reach the disk.
    bool Close() {
        if (descriptor_ < 0) return true;
#ifdef _WIN32
        const int result = _close(descriptor_);
#else
        const int result = close(descriptor_);
#endif
        descriptor_ = -1;
        return result == 0;
    }

private:
    int descriptor_ = -1;
};

void PutWord(std::uint8_t *at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The rows and the callback; false when a write fails or the callback stops.
bool WriteRows(TgaFile &file, const DibImage &copy, std::uint32_t bytes_per_pixel, ProgressCallback callback,
               std::int32_t user_value) {
    const std::int32_t height = copy.header->biHeight;
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint32_t stride = copy.RowStride();
    const std::size_t row_bytes = static_cast<std::size_t>(copy.header->biWidth) * bytes_per_pixel;
    for (std::uint32_t i = 0; i < rows; ++i) {
        // The file holds the bottom row first, whatever the order in memory.
        const std::uint32_t stored = height < 0 ? rows - 1 - i : i;
        if (!file.Write(copy.pixels + static_cast<std::size_t>(stored) * stride, row_bytes)) return false;
        if (callback != nullptr &&
            !callback(static_cast<float>(static_cast<double>(i) / static_cast<double>(rows)), user_value))
            return false;
    }
    return true;
}

// The working copy the file is written from, at a depth the format holds, and
// the colour map of an 8-bit copy. Both are made before the file is opened, so
// that running out of memory leaves no file behind.
struct TgaSource {
    std::unique_ptr<DibImage> copy;
    std::unique_ptr<std::uint8_t[]> map;  // blue, green, red per palette entry (8 bits only)
    std::uint32_t entries = 0;
};

bool PrepareSource(const DibImage &image, TgaSource &source) {
    source.copy = image.Clone();
    DibImage *copy = source.copy.get();
    if (copy == nullptr || copy->pixels == nullptr) return false;
    if (copy->header->biBitCount < 8) copy->ConvertDepth(24, 0);
    if (!copy->HasReadableLayout()) return false;
    // A conversion that could not run (memory, an empty image) leaves a depth
    // that has no TGA form.
    if (copy->header->biBitCount < 8) return false;
    if (copy->header->biBitCount != 8) return true;
    source.entries = copy->PaletteCount();
    source.map.reset(new (std::nothrow) std::uint8_t[3 * source.entries]);
    if (source.map == nullptr) return false;
    const RgbQuad *palette = copy->Palette();
    for (std::uint32_t k = 0; k < source.entries; ++k) {
        source.map[3 * k] = palette[k].rgbBlue;
        source.map[3 * k + 1] = palette[k].rgbGreen;
        source.map[3 * k + 2] = palette[k].rgbRed;
    }
    return true;
}

bool WriteImage(TgaFile &file, const TgaSource &source, ProgressCallback callback, std::int32_t user_value) {
    DibImage &copy = *source.copy;
    const std::uint32_t bits = copy.header->biBitCount;
    const std::int32_t height = copy.header->biHeight;
    std::uint8_t head[kTgaHeaderSize] = {};
    PutWord(head + 12, static_cast<std::uint32_t>(copy.header->biWidth));
    PutWord(head + 14, static_cast<std::uint32_t>(height < 0 ? -height : height));
    if (bits == 8) {
        head[1] = 1;
        head[2] = 1;
        PutWord(head + 5, source.entries);
        head[7] = 24;
        head[16] = 8;
        if (!file.Write(head, sizeof head) || !file.Write(source.map.get(), 3 * source.entries)) return false;
        return WriteRows(file, copy, 1, callback, user_value);
    }

    head[2] = 2;
    head[16] = static_cast<std::uint8_t>(bits);
    head[17] = bits == 32 ? 8 : 0;
    if (bits == 32) {
        // The file's alpha counts the other way round from the image's fourth byte.
        const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
        const std::uint32_t stride = copy.RowStride();
        const std::uint32_t width = static_cast<std::uint32_t>(copy.header->biWidth);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint8_t *pixel = copy.pixels + static_cast<std::size_t>(y) * stride;
            for (std::uint32_t x = 0; x < width; ++x, pixel += 4)
                pixel[3] = static_cast<std::uint8_t>(255 - pixel[3]);
        }
    }
    if (!file.Write(head, sizeof head)) return false;
    return WriteRows(file, copy, bits / 8, callback, user_value);
}

}  // namespace

bool WriteTga(const char *path, const DibImage &image, ProgressCallback callback, std::int32_t user_value) {
    if (path == nullptr || !image.HasReadableLayout()) return false;
    const std::int32_t height = image.header->biHeight;
    if (image.header->biWidth > kMaxTgaWidth || height > kMaxTgaHeight || height < -kMaxTgaHeight)
        return false;

    TgaSource source;
    if (!PrepareSource(image, source)) return false;
    TgaFile file(path);
    if (!file.is_open()) return false;
    const bool written = WriteImage(file, source, callback, user_value);
    // The working copy is gone before the close, as on every path.
    source = TgaSource();
    const bool closed = file.Close();
    return written && closed;
}
