#include "converter/sdf_block_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace ovx_converter {

SdfBlockReader::~SdfBlockReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool SdfBlockReader::Open(const char *path) {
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
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) {
        problem_ = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    block_.reset(new (std::nothrow) char[kBlockSize + kReadPadding]);
    if (!block_) {
        problem_ = "out of memory for the read buffer";
        return false;
    }
    std::memset(block_.get(), 0, kBlockSize + kReadPadding);
    return true;
}

bool SdfBlockReader::Refill(const char **cursor, const char **end) {
    if (file_ == nullptr || failed()) return false;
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
