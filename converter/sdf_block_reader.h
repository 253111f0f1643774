// The lines of a file, read in large blocks: the only reader of the SDF file's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace ovx_converter {

class SdfLineSource {
public:
    SdfLineSource() = default;
    SdfLineSource(const SdfLineSource &) = delete;
    SdfLineSource &operator=(const SdfLineSource &) = delete;
    ~SdfLineSource();

    // Opens `path`. False, with problem() set, when it cannot be opened or sized.
    bool Open(const char *path);

    // The next line without its line feed (a carriage return before it stays,
    // as blank space for the tokenizer). The view lives until the next call.
    // False at the end of the file or on a failure; failed() tells them apart.
    bool NextLine(std::string_view *line);

    // 1-based number of the line last returned; 0 before the first.
    long line_number() const { return line_number_; }
    // File bytes after the line last returned: what any announced count must fit in.
    std::uint64_t bytes_left() const { return file_size_ > consumed_ ? file_size_ - consumed_ : 0; }
    bool failed() const { return !problem_.empty(); }
    const std::string &problem() const { return problem_; }

    // Lines longer than this are refused: the writer's longest holds a 255-byte name.
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;

private:
    bool Refill();

    std::FILE *file_ = nullptr;
    std::unique_ptr<char[]> block_;
    std::size_t begin_ = 0, end_ = 0;
    bool at_eof_ = false;
    long line_number_ = 0;
    std::uint64_t file_size_ = 0, consumed_ = 0;
    std::string problem_;
};

}  // namespace ovx_converter
