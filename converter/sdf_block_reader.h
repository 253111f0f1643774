// The SDF file's bytes, handed out in blocks that always end just after a line
// feed (or at the end of the file), so that no token or comment ever spans two
// blocks. The file is read, never mapped: another program that cuts the file
// short while it is read causes a clear error instead of a fault, and memory
// stays at one block whatever the file's size. The only reader of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "converter/sdf_text_source.h"

namespace ovx_converter {

class SdfBlockReader final : public SdfTextSource {
public:
    SdfBlockReader() = default;
    SdfBlockReader(const SdfBlockReader &) = delete;
    SdfBlockReader &operator=(const SdfBlockReader &) = delete;
    ~SdfBlockReader() override;

    // Opens `path` and notes its size: the file is read as far as that size.
    // False, with problem() set, when it cannot be opened or sized.
    bool Open(const char *path);

    // Called when the text before `*cursor` is used up: keeps what follows it,
    // reads on, and sets [*cursor, *end) to the next whole lines. The text stays
    // valid until the next call. False at the end of the file or on a failure
    // (a read error, a line longer than a block, a file that ends before the
    // size it had when opened); failed() tells them apart.
    bool Refill(const char **cursor, const char **end) override;
    // As Refill, but the text goes into `buffer` (kBlockSize bytes, the
    // caller's), which holds the current block from then on; the buffer
    // that held it before may go once this returns. So text can be handed to
    // other threads without copying it again.
    bool RefillInto(char *buffer, const char **cursor, const char **end);

    // File bytes from `at` (a pointer into the current block, or null for the
    // block's start) to the end of the file.
    std::uint64_t BytesLeft(const char *at) const override {
        const std::uint64_t offset = consumed_ + (at != nullptr ? static_cast<std::uint64_t>(at - base_) : 0);
        return file_size_ > offset ? file_size_ - offset : 0;
    }
    bool failed() const override { return !problem_.empty(); }
    const std::string &problem() const override { return problem_; }

    // A line longer than a block is refused: the writer's longest holds a 255-byte name.
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;

private:
    bool RefillAt(char *block, const char **cursor, const char **end);

    char *base_ = nullptr;  // start of the block: block_ or a caller's buffer
    std::FILE *file_ = nullptr;
    std::unique_ptr<char[]> block_;
    std::size_t filled_ = 0;  // bytes of the block holding file data
    bool at_eof_ = false;
    std::uint64_t file_size_ = 0, consumed_ = 0;  // consumed_: file offset of the block's start
    std::uint64_t read_ = 0;                      // file bytes read so far
    std::string problem_;
};

}  // namespace ovx_converter
