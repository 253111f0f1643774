#include "export/text_writer.h"

#include <new>

#include "platform/files.h"

TextWriter::~TextWriter() {
    if (stream_ != nullptr) std::fclose(stream_);
}

bool TextWriter::Open(const char *path) {
    if (stream_ != nullptr) return false;
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[kBufferSize]);
        if (!buffer_) return false;
    }
    stream_ = OpenTextStream(path);
    used_ = 0;
    failed_ = false;
    return stream_ != nullptr;
}

void TextWriter::Flush() {
    if (used_ == 0) return;
    if (!failed_ && std::fwrite(buffer_.get(), 1, used_, stream_) != used_) failed_ = true;
    used_ = 0;
}

void TextWriter::WriteSlow(std::string_view text) {
    while (!text.empty()) {
        Flush();
        const std::size_t take = text.size() < kBufferSize ? text.size() : kBufferSize;
        std::memcpy(buffer_.get(), text.data(), take);
        used_ = take;
        text.remove_prefix(take);
    }
}

bool TextWriter::Close() {
    if (stream_ == nullptr) return false;
    Flush();
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed_ = true;
    if (std::fclose(stream_) != 0) failed_ = true;
    stream_ = nullptr;
    return !failed_;
}
