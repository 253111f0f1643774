/*
 * Open checks that the path is a regular file, opens it, records its size as the read limit and
 * allocates the single block. ReadStretch and SeekTo reposition the reader. Refill moves the
 * unread tail to the block's front, reads more, and hands out text up to the last line feed.
 * consumed_ is the file offset of the block's start and read_ is how far the file has been read.
 * read_end_ caps reading either at the opened size or at what a StretchFrontier reports.
 */
#include "converter/sdf_block_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/files.h"
#include "platform/whole_file.h"

namespace ovx_converter {

SdfBlockReader::~SdfBlockReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool SdfBlockReader::Open(const char *path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        // A folder, a device, a FIFO or a socket is named for what it is.
        problem_ = error ? "cannot open the file: " + error.message() : NotRegularFileProblem(path);
        return false;
    }
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) {
        problem_ = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    // Sized once open, so that the size belongs to the file being read.
    file_size_ = std::filesystem::file_size(path, error);
    if (error) {
        problem_ = "cannot read the file size: " + error.message();
        return false;
    }
    read_end_ = file_size_;
    // The allocation is nothrow, so a failure to get the 4 MiB block (4 << 20 bytes) becomes a
    // problem message instead of an exception.
    block_.reset(new (std::nothrow) char[kBlockSize]);
    if (!block_) {
        problem_ = "out of memory for the read buffer";
        return false;
    }
    base_ = block_.get();
    return true;
}

void SdfBlockReader::ReadStretch(std::uint64_t offset, StretchFrontier *frontier, std::uint64_t file_size) {
    file_size_ = file_size;
    // read_end_ starts at the offset and end_known_ is false, so the first Refill asks the
    // frontier how far it may read.
    read_end_ = offset;
    frontier_ = frontier;
    end_known_ = false;
    problem_.clear();
    SeekTo(offset);
}

void SdfBlockReader::SeekTo(std::uint64_t offset) {
    base_ = block_.get();
    filled_ = 0;
    at_eof_ = false;
    consumed_ = read_ = offset;
    // Raising read_end_ here keeps read_end_ - read_ in Refill from wrapping below zero after a
    // seek past it.
    if (read_end_ < offset) read_end_ = offset;
    if (file_ != nullptr && !SeekFile(file_, offset))
        problem_ = std::string("cannot seek in the file: ") + std::strerror(errno);
}

bool SdfBlockReader::Refill(const char **cursor, const char **end) {
    if (failed() || file_ == nullptr) return false;
    char *block = block_.get();
    // Keep the unread rest (a partial last line) at the front of the block.
    const std::size_t used = *cursor != nullptr ? static_cast<std::size_t>(*cursor - base_) : 0;
    std::memmove(block, base_ + used, filled_ - used);
    base_ = block;
    filled_ -= used;
    consumed_ += used;
    for (;;) {
        if (!at_eof_ && filled_ < kBlockSize) {
            // The frontier is asked again only once everything up to read_end_ has been read; it
            // may block until another thread knows more of the stretch.
            if (!end_known_ && read_ == read_end_) read_end_ = frontier_->ReadableTo(read_, &end_known_);
            // Never past the size the file had when opened: what it gains
            // meanwhile is not part of this scene.
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - filled_, read_end_ - read_));
            const std::size_t got = wanted == 0 ? 0 : std::fread(block + filled_, 1, wanted, file_);
            filled_ += got;
            read_ += got;
            // A short read or a stretch's known end stops reading. A stream error is then told
            // apart from a file that became shorter than the size it had when opened.
            if (got < wanted || (read_ == read_end_ && end_known_)) {
                if (std::ferror(file_)) {
                    problem_ = std::string("cannot read the file: ") + std::strerror(errno);
                    return false;
                }
                if (read_ < read_end_) {
                    problem_ = "the file was cut short while it was read: it ends after " +
                               std::to_string(read_) + " of its " + std::to_string(file_size_) + " bytes";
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
        const void *last_feed = nullptr;
        // Scans backward from the last filled byte; whatever follows the last line feed stays in
        // the block for the next call.
        for (std::size_t last = filled_; last > 0 && last_feed == nullptr; --last) {
            if (block[last - 1] == '\n') last_feed = block + last - 1;
        }
        if (last_feed != nullptr) {
            *end = static_cast<const char *>(last_feed) + 1;
            return true;
        }
        // A full block with no line feed cannot hold the line; with room left, the loop reads more
        // and searches again.
        if (filled_ == kBlockSize) {
            problem_ = "a line longer than " + std::to_string(kBlockSize) + " bytes";
            return false;
        }
    }
}

}  // namespace ovx_converter
