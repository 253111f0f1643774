#include "export/text_writer.h"

#include <new>
#include <thread>

TextWriter::~TextWriter() {
    if (stream_ != nullptr) std::fclose(stream_);
}

// More than two threads would wait on the one that writes in order.
unsigned TextWriter::DefaultFormatThreads() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

bool TextWriter::Open(const char *path) {
    if (stream_ != nullptr) return false;
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[kBufferSize]);
        if (!buffer_) return false;
    }
    if (path == nullptr) return false;
    stream_ = std::fopen(path, "wb");
    // The writer's own buffer is the only one: the stream's would copy every byte again.
    if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
    used_ = 0;
    failed_ = false;
    return stream_ != nullptr;
}

void TextWriter::Flush() {
    if (used_ == 0) return;
    if (!failed_ && std::fwrite(buffer_.get(), 1, used_, stream_) != used_) failed_ = true;
    used_ = 0;
}

// A piece that does not fit goes to the stream as it is, after what is
// buffered, rather than through the buffer in slices.
void TextWriter::WriteSlow(std::string_view text) {
    Flush();
    if (text.size() < kBufferSize) {
        std::memcpy(buffer_.get(), text.data(), text.size());
        used_ = text.size();
    } else if (!failed_ && std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
        failed_ = true;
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
