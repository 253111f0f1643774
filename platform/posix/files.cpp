#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

BOOL DeleteFileA(const char *path) {
    if (path == nullptr) return FALSE;
    return unlink(path) == 0 ? TRUE : FALSE;
}

namespace {

// The text-mode stream: every line feed written reaches the file as CR LF, as
// the C runtime's text mode does on Windows.
struct TextModeFile {
    int descriptor;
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

ssize_t WriteTranslated(void *cookie, const char *data, std::size_t size) {
    const int descriptor = static_cast<TextModeFile *>(cookie)->descriptor;
    constexpr std::size_t kChunk = 1 << 14;
    char out[2 * kChunk];
    std::size_t done = 0;
    while (done < size) {
        const std::size_t take = size - done < kChunk ? size - done : kChunk;
        std::size_t used = 0;
        for (std::size_t i = 0; i < take; ++i) {
            const char c = data[done + i];
            if (c == '\n') out[used++] = '\r';
            out[used++] = c;
        }
        // Either everything reaches the file or the stream reports an error:
        // a partial count would make the caller retry bytes already translated.
        if (!WriteAll(descriptor, out, used)) return -1;
        done += take;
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
    auto file = std::unique_ptr<TextModeFile>(new (std::nothrow) TextModeFile{-1});
    if (file == nullptr) return nullptr;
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
