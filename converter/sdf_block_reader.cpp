#include "converter/sdf_line_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace ovx_converter {

SdfLineSource::~SdfLineSource() {
    if (file_ != nullptr) std::fclose(file_);
}

bool SdfLineSource::Open(const char *path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem_ = error ? "cannot open the file: " + error.message() : "cannot open the file: not a regular file";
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
    block_.reset(new (std::nothrow) char[kBlockSize]);
    if (!block_) {
        problem_ = "out of memory for the read buffer";
        return false;
    }
    return true;
}

// Moves the unread tail to the front and fills the rest of the block.
bool SdfLineSource::Refill() {
    if (begin_ > 0) {
        std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t wanted = kBlockSize - end_;
    const std::size_t got = std::fread(block_.get() + end_, 1, wanted, file_);
    end_ += got;
    if (got < wanted) {
        if (std::ferror(file_)) {
            problem_ = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        at_eof_ = true;
    }
    return true;
}

bool SdfLineSource::NextLine(std::string_view *line) {
    if (file_ == nullptr || failed()) return false;
    std::size_t scanned = begin_;
    for (;;) {
        const char *start = block_.get() + begin_;
        const void *feed = std::memchr(block_.get() + scanned, '\n', end_ - scanned);
        if (feed != nullptr) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char *>(feed) - start);
            *line = std::string_view(start, length);
            begin_ += length + 1;
            consumed_ += length + 1;
            ++line_number_;
            return true;
        }
        if (at_eof_) {
            if (begin_ == end_) return false;
            // The last line has no line feed.
            *line = std::string_view(start, end_ - begin_);
            consumed_ += end_ - begin_;
            begin_ = end_;
            ++line_number_;
            return true;
        }
        if (begin_ == 0 && end_ == kBlockSize) {
            problem_ = "a line longer than " + std::to_string(kBlockSize) + " bytes";
            return false;
        }
        const std::size_t unread_scanned = end_ - begin_;
        if (!Refill()) return false;
        scanned = unread_scanned;
    }
}

}  // namespace ovx_converter
