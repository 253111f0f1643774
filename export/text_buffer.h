// A growing block of text with the writer's Reserve and Commit interface, so a
// run of lines can be formatted away from the writer (on another thread) and
// handed to it afterwards in one piece.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class TextBuffer {
public:
    void Write(std::string_view text) {
        char *out = Reserve(text.size());
        std::memcpy(out, text.data(), text.size());
        used_ += text.size();
    }

    // Room for at least `bytes` characters at the end of the text; throws
    // std::bad_alloc when it cannot be had. The room is not cleared: only what
    // Commit takes in is ever read.
    char *Reserve(std::size_t bytes) {
        if (capacity_ - used_ < bytes) Grow(bytes);
        return buffer_.get() + used_;
    }
    void Commit(const char *end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    std::string_view text() const { return {buffer_.get(), used_}; }
    void Clear() { used_ = 0; }

private:
    void Grow(std::size_t bytes) {
        std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
        while (capacity - used_ < bytes) capacity *= 2;
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};
