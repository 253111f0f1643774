#include "converter/parallel_model_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "converter/sdf_block_reader.h"
#include "converter/sdf_text_source.h"

namespace ovx_converter {

namespace {

// The buffers the file is read into and the workers parse from, each shared
// by the pieces of text cut from it and by the reading thread while it cuts.
// Their number bounds the text in flight, whatever the file's size: the
// reading thread waits for a free one.
class BufferPool {
public:
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        int users = 0;  // guarded by the pool's mutex
    };

    explicit BufferPool(std::size_t count) : limit_(count) { free_.reserve(count); }

    // A buffer of SdfBlockReader::kBlockSize bytes with one user, the caller.
    Buffer *Acquire() {
        std::unique_lock lock(mutex_);
        if (free_.empty() && owned_.size() < limit_) {
            // Uninitialised: every byte handed out is written first.
            auto buffer = std::make_unique<Buffer>();
            buffer->bytes.reset(new char[SdfBlockReader::kBlockSize]);
            owned_.push_back(std::move(buffer));
            owned_.back()->users = 1;
            return owned_.back().get();
        }
        released_.wait(lock, [&] { return !free_.empty(); });
        Buffer *buffer = free_.back();
        free_.pop_back();
        buffer->users = 1;
        return buffer;
    }

    void AddUser(Buffer *buffer) {
        const std::lock_guard lock(mutex_);
        ++buffer->users;
    }

    void Release(Buffer *buffer) {
        {
            const std::lock_guard lock(mutex_);
            if (--buffer->users > 0) return;
            free_.push_back(buffer);  // reserved: cannot throw
        }
        released_.notify_one();
    }

private:
    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<Buffer>> owned_;
    std::vector<Buffer *> free_;
};

// One chunk's text, as the reading thread hands it over piece by piece (each
// piece whole lines in a pool buffer) and a worker's tokenizer takes it.
class ChunkText final : public SdfTextSource {
public:
    explicit ChunkText(BufferPool &pool) : pool_(pool) {}

    // Before the chunk is handed to a worker: `bytes_left` is the file's bytes
    // from the chunk's start on.
    void Start(std::uint64_t bytes_left) {
        pieces_.clear();
        closed_ = cut_short_ = failed_ = false;
        current_ = {};
        bytes_left_after_current_ = bytes_left;
    }

    // The reading thread's side.
    // A piece of `buffer`, for which the caller has added a user.
    void Push(BufferPool::Buffer *buffer, std::string_view text, std::uint64_t bytes_left) {
        {
            const std::lock_guard lock(mutex_);
            pieces_.push_back({buffer, text.data(), text.size(), bytes_left});
        }
        arrived_.notify_one();
    }
    // No more pieces; `cut_short`: the text went on but could not be read.
    void Close(bool cut_short) {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            cut_short_ = cut_short;
        }
        arrived_.notify_one();
    }

    // The worker's side.
    bool Refill(const char **cursor, const char **end) override {
        ReleaseCurrent();
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !pieces_.empty() || closed_; });
        if (pieces_.empty()) {
            failed_ = cut_short_;
            return false;
        }
        current_ = pieces_.front();
        pieces_.pop_front();
        *cursor = current_.data;
        *end = current_.data + current_.size;
        return true;
    }
    std::uint64_t BytesLeft(const char *at) const override {
        if (at == nullptr || current_.data == nullptr) return bytes_left_after_current_;
        return current_.bytes_left - static_cast<std::uint64_t>(at - current_.data);
    }
    bool failed() const override { return failed_; }
    const std::string &problem() const override { return problem_; }

    // Hands every piece still to come back to the pool, unread.
    void Drain() {
        const char *cursor = nullptr, *end = nullptr;
        while (Refill(&cursor, &end)) {
        }
        ReleaseCurrent();
    }

private:
    struct Piece {
        BufferPool::Buffer *buffer = nullptr;
        const char *data = nullptr;
        std::size_t size = 0;
        std::uint64_t bytes_left = 0;  // the file's bytes from the piece's start on
    };

    void ReleaseCurrent() {
        if (current_.data == nullptr) return;
        bytes_left_after_current_ = current_.bytes_left - current_.size;
        pool_.Release(current_.buffer);
        current_ = {};
    }

    BufferPool &pool_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Piece> pieces_;
    bool closed_ = false, cut_short_ = false;
    // The worker's own.
    Piece current_;
    std::uint64_t bytes_left_after_current_ = 0;
    bool failed_ = false;
    const std::string problem_ = "the text ends early";
};

struct ChunkJob {
    explicit ChunkJob(BufferPool &pool) : text(pool) {}

    ChunkText text;
    std::size_t bytes = 0;  // text handed over so far
    // The worker's results, kept from chunk to chunk so that their buffers serve again.
    std::vector<SdfModel> models;
    std::size_t model_count = 0;
    bool parsed = false;  // read to its end as whole Model blocks
    long lines = 0;       // the lines the text spans, the first counted as 1
    std::exception_ptr exception;
    bool done = false;  // guarded by the pipeline's mutex
};

void ParseChunk(ChunkJob *job) {
    SdfReader reader(job->text);
    job->model_count = 0;
    job->parsed = false;
    for (;;) {
        if (job->models.size() <= job->model_count) job->models.emplace_back();
        const SdfReader::Step step = reader.ReadModel(&job->models[job->model_count]);
        if (step != SdfReader::Step::kModel) {
            job->parsed = step == SdfReader::Step::kEnd;
            break;
        }
        ++job->model_count;
    }
    job->lines = reader.line();
}

// The workers and the chunks in their hands. Chunks are parsed in the order
// they are queued; one that is still being fed is parsed as its text comes.
class ChunkPipeline {
public:
    ChunkPipeline(unsigned workers, BufferPool &pool) : pool_(pool) {
        threads_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error &) {
                break;  // as many as the system gives
            } catch (...) {
                ShutDown();  // no memory for a thread's state
                throw;
            }
        }
    }
    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    // Every chunk must be closed by now: workers still parse what they hold.
    ~ChunkPipeline() { ShutDown(); }

    bool started() const { return !threads_.empty(); }

    // A chunk starting with `bytes_left` of the file, queued for the workers.
    ChunkJob *Start(std::uint64_t bytes_left) {
        ChunkJob *job = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (spare_.empty()) {
                jobs_.push_back(std::make_unique<ChunkJob>(pool_));
                // Room for every job, so that Recycle never allocates.
                spare_.reserve(jobs_.size());
                spare_.push_back(jobs_.back().get());
            }
            job = spare_.back();
            spare_.pop_back();
            job->text.Start(bytes_left);
            job->bytes = 0;
            job->exception = nullptr;
            job->done = false;
            queued_.push_back(job);
        }
        work_.notify_one();
        return job;
    }

    void WaitUntilDone(ChunkJob *job) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job->done; });
    }
    bool IsDone(ChunkJob *job) {
        const std::lock_guard lock(mutex_);
        return job->done;
    }
    void Recycle(ChunkJob *job) {
        const std::lock_guard lock(mutex_);
        spare_.push_back(job);  // reserved: cannot throw
    }
    // Chunks not yet parsed are only drained from now on.
    void StopParsing() {
        const std::lock_guard lock(mutex_);
        stop_parsing_ = true;
    }

private:
    void ShutDown() {
        {
            const std::lock_guard lock(mutex_);
            shutting_down_ = true;
        }
        work_.notify_all();
        for (std::thread &thread : threads_) thread.join();
        threads_.clear();
    }

    void Work() {
        for (;;) {
            ChunkJob *job = nullptr;
            bool parse = false;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return !queued_.empty() || shutting_down_; });
                if (queued_.empty()) return;
                job = queued_.front();
                queued_.pop_front();
                parse = !stop_parsing_;
            }
            if (parse) {
                try {
                    ParseChunk(job);
                } catch (...) {
                    job->exception = std::current_exception();
                }
            }
            job->text.Drain();
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    BufferPool &pool_;
    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::vector<std::unique_ptr<ChunkJob>> jobs_;
    std::vector<ChunkJob *> spare_;
    std::deque<ChunkJob *> queued_;
    bool shutting_down_ = false, stop_parsing_ = false;
    std::vector<std::thread> threads_;  // last: started once the rest is in place
};

// Where a Model block may start in `text` at or after `from`: a line that
// starts with the word "Model". Every line start lies between two tokens, so
// a chunk cut there reads as the same tokens as the whole text would.
std::size_t NextModelStart(std::string_view text, std::size_t from) {
    constexpr std::string_view kWord = "Model";
    for (;;) {
        const std::size_t at = text.find(kWord, from);
        if (at == std::string_view::npos) return at;
        const std::size_t after = at + kWord.size();
        const bool line_start = at == 0 || text[at - 1] == '\n';
        if (line_start && after < text.size() && std::strchr(" \t\r\n", text[after]) != nullptr) return at;
        from = at + 1;
    }
}

// Cuts the text into chunks, feeds them to the pipeline and takes the parsed
// models back in order.
class ChunkedRead {
public:
    ChunkedRead(SdfReader *reader, const ParallelReadOptions &options,
                const std::function<bool(const SdfModel &)> &take)
        : reader_(*reader),
          chunk_bytes_(std::max<std::size_t>(options.chunk_bytes, 1)),
          in_flight_limit_(2 * std::max(options.workers, 1u) + 1),
          take_(take),
          pool_(std::max(options.workers, 1u) + 2),
          pipeline_(std::max(options.workers, 1u), pool_),
          next_line_(reader->line()) {}

    ChunkedRead(const ChunkedRead &) = delete;
    ChunkedRead &operator=(const ChunkedRead &) = delete;

    // The workers may still wait on the open chunk, also when an exception
    // leaves early.
    ~ChunkedRead() {
        pipeline_.StopParsing();
        if (open_ != nullptr) open_->text.Close(true);
    }

    ParallelReadResult Run() {
        if (!pipeline_.started()) return {ParallelReadResult::End::kNotParsed, 0};
        std::string_view text;
        std::uint64_t bytes_left = 0;
        // The buffer being cut keeps a user of its own until the next one is
        // read, which takes the partial line at its end along.
        BufferPool::Buffer *current = nullptr;
        while (!Stopped()) {
            BufferPool::Buffer *next = pool_.Acquire();
            const bool read = reader_.TakeText(next->bytes.get(), &text, &bytes_left);
            if (current != nullptr) pool_.Release(current);
            current = next;
            if (!read) break;
            if (open_ == nullptr) open_ = pipeline_.Start(bytes_left);
            Split(current, text, bytes_left);
        }
        if (current != nullptr) pool_.Release(current);
        if (!Stopped()) {
            // A failure to read on is the reader's to report, in its turn.
            const bool cut_short = !reader_.error().empty();
            if (cut_short && open_ == nullptr) open_ = pipeline_.Start(0);
            if (open_ != nullptr) FinishChunk(cut_short);
        }
        while (!in_flight_.empty() && !Stopped()) TakeFront();
        return result_;
    }

private:
    bool Stopped() const { return result_.end != ParallelReadResult::End::kFinished; }

    // Feeds `text` (whole lines in `buffer`) to the open chunk, cutting it
    // where a Model block starts once the chunk is large enough.
    void Split(BufferPool::Buffer *buffer, std::string_view text, std::uint64_t bytes_left) {
        while (!text.empty() && !Stopped()) {
            const std::size_t from = open_->bytes >= chunk_bytes_ ? 0 : chunk_bytes_ - open_->bytes;
            const std::size_t cut = from < text.size() ? NextModelStart(text, from) : std::string_view::npos;
            if (cut == std::string_view::npos) {
                Feed(buffer, text, bytes_left);
                return;
            }
            Feed(buffer, text.substr(0, cut), bytes_left);
            FinishChunk(false);
            text.remove_prefix(cut);
            bytes_left -= cut;
            if (!Stopped()) open_ = pipeline_.Start(bytes_left);
        }
    }

    void Feed(BufferPool::Buffer *buffer, std::string_view text, std::uint64_t bytes_left) {
        if (text.empty()) return;
        pool_.AddUser(buffer);
        open_->text.Push(buffer, text, bytes_left);
        open_->bytes += text.size();
    }

    void FinishChunk(bool cut_short) {
        ChunkJob *job = open_;
        open_ = nullptr;
        job->text.Close(cut_short);
        in_flight_.push_back(job);
        // Take what is ready; wait only when too many chunks' models are held.
        while (!in_flight_.empty() && !Stopped() && pipeline_.IsDone(in_flight_.front())) TakeFront();
        while (in_flight_.size() >= in_flight_limit_ && !Stopped()) TakeFront();
    }

    void TakeFront() {
        ChunkJob *job = in_flight_.front();
        pipeline_.WaitUntilDone(job);
        in_flight_.pop_front();
        // Recycled even when taking its models throws.
        struct Recycler {
            ChunkPipeline &pipeline;
            ChunkJob *job;
            ~Recycler() { pipeline.Recycle(job); }
        } recycler{pipeline_, job};
        if (job->exception) std::rethrow_exception(job->exception);
        if (!job->parsed) {
            Stop(ParallelReadResult::End::kNotParsed);
            return;
        }
        for (std::size_t i = 0; i < job->model_count; ++i) {
            SdfModel &model = job->models[i];
            model.ShiftLines(next_line_ - 1);
            if (!take_(model)) {
                Stop(ParallelReadResult::End::kStopped);
                return;
            }
            ++result_.models_taken;
        }
        next_line_ += job->lines - 1;
    }

    void Stop(ParallelReadResult::End end) {
        result_.end = end;
        pipeline_.StopParsing();
    }

    SdfReader &reader_;
    const std::size_t chunk_bytes_;
    const std::size_t in_flight_limit_;
    const std::function<bool(const SdfModel &)> &take_;
    BufferPool pool_;  // outlives the pipeline, whose workers hand buffers back
    ChunkPipeline pipeline_;
    ChunkJob *open_ = nullptr;          // the chunk being fed
    std::deque<ChunkJob *> in_flight_;  // closed chunks whose models are not yet taken, in file order
    long next_line_;                    // the file's line on which the next chunk's text starts
    ParallelReadResult result_;
};

}  // namespace

ParallelReadResult ReadModelsInParallel(SdfReader *reader, const ParallelReadOptions &options,
                                        const std::function<bool(const SdfModel &)> &take) {
    ChunkedRead read(reader, options, take);
    return read.Run();
}

}  // namespace ovx_converter
