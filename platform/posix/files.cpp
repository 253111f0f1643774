#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

BOOL DeleteFileA(const char *path) {
    if (path == nullptr) return FALSE;
    return unlink(path) == 0 ? TRUE : FALSE;
}

bool SeekFile(std::FILE *file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

namespace {

// The text-mode stream: every line feed written reaches the file as CR LF, as
// the C runtime's text mode does on Windows.
constexpr std::size_t kTranslateChunk = 1 << 16;

struct TextModeFile {
    int descriptor = -1;
    std::unique_ptr<char[]> buffer;  // 2 x kTranslateChunk: every byte may be a line feed
};

bool WriteAll(int descriptor, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Lines are short, so the translation copies whole lines between line feeds
// rather than testing every byte: it runs near the speed of a plain copy.
ssize_t WriteTranslated(void *cookie, const char *data, std::size_t size) {
    TextModeFile &file = *static_cast<TextModeFile *>(cookie);
    const char *const end = data + size;
    const char *at = data;
    while (at < end) {
        // Each line feed grows by one byte, so half the buffer always fits.
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(end - at), kTranslateChunk);
        const char *const chunk_end = at + take;
        char *out = file.buffer.get();
        while (at < chunk_end) {
            const void *found = std::memchr(at, '\n', static_cast<std::size_t>(chunk_end - at));
            const char *line_end = found != nullptr ? static_cast<const char *>(found) : chunk_end;
            const std::size_t length = static_cast<std::size_t>(line_end - at);
            std::memcpy(out, at, length);
            out += length;
            at = line_end;
            if (found != nullptr) {
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
                ++at;
            }
        }
        // Either everything reaches the file or the stream reports an error:
        // a partial count would make the caller retry bytes already translated.
        if (!WriteAll(file.descriptor, file.buffer.get(), static_cast<std::size_t>(out - file.buffer.get())))
            return -1;
    }
    return static_cast<ssize_t>(size);
}

int CloseTextModeFile(void *cookie) {
    auto *file = static_cast<TextModeFile *>(cookie);
    const int result = file->descriptor >= 0 ? close(file->descriptor) : 0;
    delete file;
    return result;
}

}  // namespace

std::FILE *OpenTextStream(const char *path) {
    if (path == nullptr) return nullptr;
    // Everything that can fail for lack of memory comes before the file is
    // created, so a stream that cannot be had leaves no empty file behind.
    auto file = std::unique_ptr<TextModeFile>(new (std::nothrow) TextModeFile);
    if (file == nullptr) return nullptr;
    file->buffer.reset(new (std::nothrow) char[2 * kTranslateChunk]);
    if (file->buffer == nullptr) return nullptr;
    cookie_io_functions_t functions{};
    functions.write = WriteTranslated;
    functions.close = CloseTextModeFile;
    std::FILE *stream = fopencookie(file.get(), "w", functions);
    if (stream == nullptr) return nullptr;
    // The stream owns the cookie from here; closing it frees the cookie.
    TextModeFile *owned = file.release();
    owned->descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (owned->descriptor < 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}
