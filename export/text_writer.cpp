#include "export/text_writer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// The thread that writes full buffers in the order they come, one at a time:
// the writer fills a second buffer meanwhile and swaps them when it is full.
class TextWriter::BackgroundWrites {
public:
    // Throws when the thread cannot be started. The stream is set before the
    // first buffer is handed over.
    explicit BackgroundWrites(std::unique_ptr<char[]> spare)
        : written_(std::move(spare)), thread_([this] { Run(); }) {}
    BackgroundWrites(const BackgroundWrites &) = delete;
    BackgroundWrites &operator=(const BackgroundWrites &) = delete;

    // Writes what is pending first.
    ~BackgroundWrites() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Takes `full` (`size` bytes) to write once the one before is written, and
    // hands back an empty buffer.
    std::unique_ptr<char[]> Swap(std::unique_ptr<char[]> full, std::size_t size) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_ == nullptr; });
        pending_ = std::move(full);
        pending_size_ = size;
        std::unique_ptr<char[]> empty = std::move(written_);
        lock.unlock();
        changed_.notify_all();
        return empty;
    }

    // Until every buffer handed over is written.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_ == nullptr; });
    }

    bool failed() const { return failed_.load(std::memory_order_relaxed); }

    void set_stream(std::FILE *stream) {
        const std::lock_guard lock(mutex_);
        stream_ = stream;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return pending_ != nullptr || stopping_; });
            if (pending_ == nullptr) return;
            const char *data = pending_.get();
            const std::size_t size = pending_size_;
            lock.unlock();
            if (!failed() && std::fwrite(data, 1, size, stream_) != size)
                failed_.store(true, std::memory_order_relaxed);
            lock.lock();
            written_ = std::move(pending_);
            changed_.notify_all();
        }
    }

    std::FILE *stream_ = nullptr;  // guarded by mutex_ until a buffer is handed over
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<char[]> pending_;  // handed over, not yet written
    std::size_t pending_size_ = 0;
    std::unique_ptr<char[]> written_;  // free for the writer to fill
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::thread thread_;  // last: started once the rest is in place
};

TextWriter::TextWriter() = default;

TextWriter::~TextWriter() {
    StopBackground();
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
    // Started before the file is created, so that a failure to start it
    // leaves no empty file behind; without memory for a second buffer,
    // every write happens on this thread.
    if (format_threads_ >= 2) {
        std::unique_ptr<char[]> spare(new (std::nothrow) char[kBufferSize]);
        try {
            if (spare) background_ = std::make_unique<BackgroundWrites>(std::move(spare));
        } catch (const std::system_error &) {
            // No thread to be had: the writes stay here.
        }
    }
    stream_ = std::fopen(path, "wb");
    if (stream_ == nullptr) {
        background_.reset();
        return false;
    }
    // The writer's own buffer is the only one: the stream's would copy every byte again.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    if (background_ != nullptr) background_->set_stream(stream_);
    used_ = 0;
    failed_ = false;
    return true;
}

bool TextWriter::ok() const {
    return !failed_ && (background_ == nullptr || !background_->failed());
}

void TextWriter::Flush() {
    if (used_ == 0) return;
    if (background_ != nullptr)
        buffer_ = background_->Swap(std::move(buffer_), used_);
    else
        WriteNow(buffer_.get(), used_);
    used_ = 0;
}

void TextWriter::WriteNow(const char *data, std::size_t size) {
    if (background_ != nullptr) background_->Wait();
    if (ok() && std::fwrite(data, 1, size, stream_) != size) failed_ = true;
}

// A piece that does not fit goes to the stream as it is, after what is
// buffered, rather than through the buffer in slices.
void TextWriter::WriteSlow(std::string_view text) {
    Flush();
    if (text.size() < kBufferSize) {
        std::memcpy(buffer_.get(), text.data(), text.size());
        used_ = text.size();
    } else {
        WriteNow(text.data(), text.size());
    }
}

// True when everything handed to the background was written.
bool TextWriter::StopBackground() {
    if (background_ == nullptr) return true;
    background_->Wait();
    const bool written = !background_->failed();
    background_.reset();
    return written;
}

bool TextWriter::Close() {
    if (stream_ == nullptr) return false;
    Flush();
    if (!StopBackground()) failed_ = true;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed_ = true;
    if (std::fclose(stream_) != 0) failed_ = true;
    stream_ = nullptr;
    return !failed_;
}
