// A buffered writer over a binary stream: the text arrives with its CR LF line
// ends already in place, so the bytes are the same on every platform and no pass
// translates them on the way to the disk. It owns the stream and its buffer;
// nothing beyond one buffer of text is ever held, whatever the size of the file.
// The first failed write is remembered, so a full disk is reported by Close
// instead of going unnoticed. Where the machine has a second core, full
// buffers go to the stream on a thread of their own while the next one fills.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

class TextWriter {
public:
    TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;
    // Closes a stream still open; its result is lost, so callers Close first.
    ~TextWriter();

    // Creates or truncates `path`. False when it cannot be opened or memory for
    // the buffer is exhausted.
    bool Open(const char *path);

    void Write(std::string_view text) {
        if (text.size() <= kBufferSize - used_) {
            std::memcpy(buffer_.get() + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            WriteSlow(text);
        }
    }

    // Room for at least `bytes` (at most kMaxReserve) characters at the end of
    // the buffer; write into it and hand the end back to Commit.
    char *Reserve(std::size_t bytes) {
        if (kBufferSize - used_ < bytes) Flush();
        return buffer_.get() + used_;
    }
    void Commit(const char *end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    // How many threads may format the long blocks of the text (see
    // FormatRuns): two where the machine has a second core, unless set.
    unsigned format_threads() const { return format_threads_; }
    void set_format_threads(unsigned threads) { format_threads_ = threads < 1 ? 1 : threads; }

    // False once any write has failed (one written in the background may be
    // noticed a buffer later).
    bool ok() const;

    // Flushes and closes the stream; false when anything written since Open was
    // lost. The writer may be opened again afterwards.
    bool Close();

    static constexpr std::size_t kMaxReserve = 4096;

private:
    // Large enough that the system sees few, long writes.
    static constexpr std::size_t kBufferSize = 1 << 20;

    class BackgroundWrites;

    void Flush();
    void WriteSlow(std::string_view text);
    // Writes `size` bytes straight to the stream, after all handed over before.
    void WriteNow(const char *data, std::size_t size);
    bool StopBackground();

    std::FILE *stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<BackgroundWrites> background_;  // null: every write on this thread
    std::size_t used_ = 0;
    bool failed_ = false;
    unsigned format_threads_ = DefaultFormatThreads();

    static unsigned DefaultFormatThreads();
};
