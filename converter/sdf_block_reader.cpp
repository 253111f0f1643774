#include "converter/sdf_block_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ovx_converter {

SdfBlockReader::~SdfBlockReader() {
#if !defined(_WIN32)
    if (mapping_ != nullptr) munmap(mapping_, static_cast<std::size_t>(file_size_));
#endif
    if (file_ != nullptr) std::fclose(file_);
}

// Maps the whole file for reading. False, with nothing changed, where it cannot
// be mapped; the blocks then serve.
bool SdfBlockReader::MapFile(const char *path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    if (file_size_ == 0 || file_size_ > std::numeric_limits<std::size_t>::max()) return false;
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    void *mapping =
        mmap(nullptr, static_cast<std::size_t>(file_size_), PROT_READ, MAP_PRIVATE, descriptor, 0);
    close(descriptor);
    if (mapping == MAP_FAILED) return false;
    madvise(mapping, static_cast<std::size_t>(file_size_), MADV_SEQUENTIAL);
    mapping_ = mapping;
    base_ = static_cast<const char *>(mapping);
    return true;
#endif
}

bool SdfBlockReader::Open(const char *path, bool map_file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem_ =
            error ? "cannot open the file: " + error.message() : "cannot open the file: not a regular file";
        return false;
    }
    file_size_ = std::filesystem::file_size(path, error);
    if (error) {
        problem_ = "cannot read the file size: " + error.message();
        return false;
    }
    if (map_file && MapFile(path)) return true;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) {
        problem_ = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    block_.reset(new (std::nothrow) char[kBlockSize]);
    if (!block_) {
        problem_ = "out of memory for the read buffer";
        return false;
    }
    base_ = block_.get();
    return true;
}

bool SdfBlockReader::Refill(const char **cursor, const char **end) {
    if (failed()) return false;
    if (mapping_ != nullptr) {
        // The whole file is the one window.
        if (mapping_handed_out_) {
            consumed_ = file_size_;
            return false;
        }
        mapping_handed_out_ = true;
        *cursor = base_;
        *end = base_ + file_size_;
        return true;
    }
    if (file_ == nullptr) return false;
    // Keep the unread rest (a partial last line) at the front of the block.
    char *block = block_.get();
    const std::size_t used = *cursor != nullptr ? static_cast<std::size_t>(*cursor - block) : 0;
    std::memmove(block, block + used, filled_ - used);
    filled_ -= used;
    consumed_ += used;
    for (;;) {
        if (!at_eof_ && filled_ < kBlockSize) {
            const std::size_t wanted = kBlockSize - filled_;
            const std::size_t got = std::fread(block + filled_, 1, wanted, file_);
            filled_ += got;
            if (got < wanted) {
                if (std::ferror(file_)) {
                    problem_ = std::string("cannot read the file: ") + std::strerror(errno);
                    return false;
                }
                at_eof_ = true;
            }
        }
        *cursor = block;
        if (at_eof_) {
            *end = block + filled_;
            return filled_ > 0;
        }
        // Hand out whole lines only: up to the last line feed.
        std::size_t last = filled_;
        while (last > 0 && block[last - 1] != '\n') --last;
        if (last > 0) {
            *end = block + last;
            return true;
        }
        if (filled_ == kBlockSize) {
            problem_ = "a line longer than " + std::to_string(kBlockSize) + " bytes";
            return false;
        }
    }
}

}  // namespace ovx_converter
