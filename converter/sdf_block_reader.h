// The SDF file's bytes, handed out in blocks that always end just after a line
// feed (or at the end of the file), so that no token or comment ever spans two
// blocks. The file is read, never mapped: another program that cuts the file
// short while it is read causes a clear error instead of a fault, and memory
// stays at one block whatever the file's size. The only reader of the file; a
// thread that parses a stretch of it has one of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace ovx_converter {

// How far a stretch of the file may be read while another thread still looks
// for where it ends.
class StretchFrontier {
public:
    virtual ~StretchFrontier() = default;
    // Waits until the stretch is known to go on past `offset`, or where it
    // ends; returns how far it may be read now, and sets `*final` when that
    // is its end.
    virtual std::uint64_t ReadableTo(std::uint64_t offset, bool *final) = 0;
};

class SdfBlockReader {
public:
    SdfBlockReader() = default;
    SdfBlockReader(const SdfBlockReader &) = delete;
    SdfBlockReader &operator=(const SdfBlockReader &) = delete;
    ~SdfBlockReader();

    // Opens `path` and notes its size: the file is read as far as that size.
    // False, with problem() set, when it cannot be opened or sized.
    bool Open(const char *path);

    // From now on the text is the stretch from `offset` on that `frontier`
    // tells the end of, as if the file ended there, though BytesLeft still
    // counts to the end of a file of `file_size` bytes (its size when another
    // reader first noted it). `frontier` is borrowed until the next call.
    void ReadStretch(std::uint64_t offset, StretchFrontier *frontier, std::uint64_t file_size);

    // Called when the text before `*cursor` is used up: keeps what follows it,
    // reads on, and sets [*cursor, *end) to the next whole lines. The text stays
    // valid until the next call. False at the end of the file or on a failure
    // (a read error, a line longer than a block, a file that ends before the
    // size it had when opened); failed() tells them apart.
    bool Refill(const char **cursor, const char **end);

    // File bytes from `at` (a pointer into the current block, or null for the
    // block's start) to the end of the file.
    std::uint64_t BytesLeft(const char *at) const {
        const std::uint64_t offset = at != nullptr ? Offset(at) : consumed_;
        return file_size_ > offset ? file_size_ - offset : 0;
    }
    // The file offset of `at`, a pointer into the current block.
    std::uint64_t Offset(const char *at) const { return consumed_ + static_cast<std::uint64_t>(at - base_); }
    // Drops the current block: the next Refill hands out the text from
    // `offset` on, which must not lie before the current block nor past
    // where the text may be read.
    void SeekTo(std::uint64_t offset);

    bool failed() const { return !problem_.empty(); }
    const std::string &problem() const { return problem_; }
    // The size the file had when opened.
    std::uint64_t file_size() const { return file_size_; }

    // A line longer than a block is refused: the writer's longest holds a 255-byte name.
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;

private:
    char *base_ = nullptr;  // start of the block
    std::FILE *file_ = nullptr;
    std::unique_ptr<char[]> block_;
    std::size_t filled_ = 0;  // bytes of the block holding file data
    bool at_eof_ = false;
    std::uint64_t file_size_ = 0, consumed_ = 0;  // consumed_: file offset of the block's start
    std::uint64_t read_ = 0;                      // file offset up to which it has been read
    std::uint64_t read_end_ = 0;                  // how far the text may be read: file_size_ unless a stretch
    StretchFrontier *frontier_ = nullptr;         // while a stretch's end is not known
    bool end_known_ = true;                       // read_end_ is where the text ends
    std::string problem_;
};

}  // namespace ovx_converter
