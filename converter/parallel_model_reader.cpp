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

namespace ovx_converter {

namespace {

struct ChunkJob;

// The long arrays of points that make most of a large model's text. A worker
// with nothing else to do reads one ahead of the worker on its model, which
// takes it when it gets there, so that one model is not read by one thread.
enum class PieceKind { kNormals, kTexCoords };

struct PieceJob {
    ChunkJob *chunk = nullptr;
    PieceKind kind = PieceKind::kNormals;
    std::uint64_t offset = 0;  // where the array's head starts
    // Guarded by the pipeline's mutex. kClaimed: taken by the chunk's worker,
    // or no longer wanted.
    enum class State { kQueued, kReading, kRead, kFailed, kClaimed } state = State::kQueued;
    SdfArrayPiece piece;
};

// Arrays shorter than this are read where they stand.
constexpr std::uint32_t kMinPieceEntries = 1 << 16;

// One stretch of the file, from a cut to the next, and what a worker made of it.
// A worker starts on it as soon as it is queued, while the reading thread
// still looks for its end.
struct ChunkJob {
    std::uint64_t offset = 0;
    // Guarded by the pipeline's mutex: how far the text is known to go on,
    // and whether that is its end.
    std::uint64_t frontier = 0;
    bool closed = false;
    // False where the text could not be read to the chunk's end: it is left
    // to a reader alone, which reports why in its turn.
    bool readable = true;
    // The worker's results, kept from chunk to chunk so that their buffers serve again.
    std::vector<SdfModel> models;
    std::vector<std::unique_ptr<ModelCompanion>> companions;  // one per model when made
    std::size_t model_count = 0;
    bool parsed = false;  // read to its end as whole Model blocks
    long lines = 0;       // the lines the text spans, the first counted as 1
    std::exception_ptr exception;
    bool done = false;  // guarded by the pipeline's mutex
    // Guarded by the pipeline's mutex: the pieces found in the chunk so far
    // (`piece_count` of them; the rest are kept for their buffers), and
    // whether its worker is past wanting more.
    std::vector<std::unique_ptr<PieceJob>> pieces;
    std::size_t piece_count = 0;
    bool pieces_closed = false;
};

void ParseChunk(SdfBlockReader *file, StretchFrontier *frontier, SdfArraysAhead *ahead,
                std::uint64_t file_size, const ParallelReadOptions &options, ChunkJob *job) {
    job->model_count = 0;
    job->parsed = false;
    file->ReadStretch(job->offset, frontier, file_size);
    SdfReader reader(*file);
    reader.set_arrays_ahead(ahead);
    for (;;) {
        if (job->models.size() <= job->model_count) job->models.emplace_back();
        SdfModel &model = job->models[job->model_count];
        const SdfReader::Step step = reader.ReadModel(&model);
        if (step != SdfReader::Step::kModel) {
            job->parsed = step == SdfReader::Step::kEnd;
            break;
        }
        if (options.companion) {
            if (job->companions.size() <= job->model_count) job->companions.push_back(options.companion());
            job->companions[job->model_count]->Make(model);
        }
        ++job->model_count;
    }
    job->lines = reader.line();
}

// The workers and the chunks in their hands, parsed in the order they are queued.
class ChunkPipeline {
public:
    ChunkPipeline(const ParallelReadOptions &options, const char *path, std::uint64_t file_size)
        : options_(options), path_(path), file_size_(file_size) {
        const unsigned workers = std::max(options.workers, 1u);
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

    ~ChunkPipeline() { ShutDown(); }

    bool started() const { return !threads_.empty(); }

    // Queues the chunk that starts at `offset`; its end is told later (Close).
    ChunkJob *Open(std::uint64_t offset) {
        ChunkJob *job = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (spare_.empty()) {
                jobs_.push_back(std::make_unique<ChunkJob>());
                // Room for every job, so that Recycle never allocates.
                spare_.reserve(jobs_.size());
                spare_.push_back(jobs_.back().get());
            }
            job = spare_.back();
            spare_.pop_back();
            job->offset = job->frontier = offset;
            job->closed = false;
            job->readable = true;
            job->piece_count = 0;
            job->pieces_closed = false;
            job->exception = nullptr;
            job->done = false;
            queued_.push_back(job);
        }
        work_.notify_one();
        return job;
    }

    // A long array of `kind` whose head starts at `offset` in the open chunk `job`.
    void AddPiece(ChunkJob *job, PieceKind kind, std::uint64_t offset) {
        {
            const std::lock_guard lock(mutex_);
            if (job->pieces_closed) return;
            if (job->pieces.size() <= job->piece_count) job->pieces.push_back(std::make_unique<PieceJob>());
            PieceJob *piece = job->pieces[job->piece_count].get();
            piece->chunk = job;
            piece->kind = kind;
            piece->offset = offset;
            piece->state = PieceJob::State::kQueued;
            pieces_queued_.push_back(piece);
            ++job->piece_count;
        }
        work_.notify_one();
    }

    // The chunk's text goes on at least to `to`.
    void Advance(ChunkJob *job, std::uint64_t to) {
        {
            const std::lock_guard lock(mutex_);
            job->frontier = to;
        }
        advanced_.notify_all();
    }
    // The chunk's text ends at `end`; `readable`: the file could be read up to there.
    void Close(ChunkJob *job, std::uint64_t end, bool readable) {
        {
            const std::lock_guard lock(mutex_);
            job->frontier = end;
            job->closed = true;
            job->readable = readable;
        }
        advanced_.notify_all();
    }
    std::uint64_t ReadableTo(ChunkJob *job, std::uint64_t offset, bool *final) {
        std::unique_lock lock(mutex_);
        advanced_.wait(lock, [&] { return job->closed || job->frontier > offset; });
        *final = job->closed;
        return job->frontier;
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
    // Chunks not yet parsed are only passed over from now on.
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

    // For the worker on `job`: the piece read at `offset` with `count`
    // entries, or null. Waits for one that is being read.
    SdfArrayPiece *TakePiece(ChunkJob *job, std::uint64_t offset, std::uint32_t count) {
        std::unique_lock lock(mutex_);
        for (std::size_t i = 0; i < job->piece_count; ++i) {
            PieceJob &piece = *job->pieces[i];
            if (piece.offset != offset) continue;
            pieces_read_.wait(lock, [&] { return piece.state != PieceJob::State::kReading; });
            const bool usable = piece.state == PieceJob::State::kRead && piece.piece.count == count;
            piece.state = PieceJob::State::kClaimed;
            return usable ? &piece.piece : nullptr;
        }
        return nullptr;
    }

    // Once the worker on `job` is done with it: no piece of it is read from now on.
    void ClosePieces(ChunkJob *job) {
        std::unique_lock lock(mutex_);
        job->pieces_closed = true;
        std::erase_if(pieces_queued_, [job](const PieceJob *piece) { return piece->chunk == job; });
        pieces_read_.wait(lock, [&] {
            for (std::size_t i = 0; i < job->piece_count; ++i) {
                if (job->pieces[i]->state == PieceJob::State::kReading) return false;
            }
            return true;
        });
    }

    // A worker's view of how far the chunk in its hands may be read.
    class Frontier final : public StretchFrontier {
    public:
        Frontier(ChunkPipeline &pipeline, ChunkJob *job) : pipeline_(pipeline), job_(job) {}
        std::uint64_t ReadableTo(std::uint64_t offset, bool *final) override {
            return pipeline_.ReadableTo(job_, offset, final);
        }

    private:
        ChunkPipeline &pipeline_;
        ChunkJob *job_;
    };

    // The pieces read ahead of the worker on a chunk.
    class Pieces final : public SdfArraysAhead {
    public:
        Pieces(ChunkPipeline &pipeline, ChunkJob *job) : pipeline_(pipeline), job_(job) {}
        SdfArrayPiece *Take(std::uint64_t offset, std::uint32_t count) override {
            return pipeline_.TakePiece(job_, offset, count);
        }

    private:
        ChunkPipeline &pipeline_;
        ChunkJob *job_;
    };

    void ReadPiece(SdfBlockReader *file, PieceJob *piece) {
        Frontier frontier(*this, piece->chunk);
        file->ReadStretch(piece->offset, &frontier, file_size_);
        SdfReader reader(*file);
        bool read = false;
        try {
            read = piece->kind == PieceKind::kNormals
                       ? reader.ReadPointArrayAhead("Normals", "Point3", 3, &piece->piece)
                       : reader.ReadPointArrayAhead("TexCoords", "Point2", 2, &piece->piece);
        } catch (...) {
            // Left to the chunk's worker, which meets the same fault (exhausted memory) itself.
        }
        {
            const std::lock_guard lock(mutex_);
            piece->state = read ? PieceJob::State::kRead : PieceJob::State::kFailed;
        }
        pieces_read_.notify_all();
    }

    void Work() {
        // Each worker reads its chunks through a reader of its own. One that
        // cannot open the file parses nothing: its chunks go to a reader alone.
        SdfBlockReader file;
        bool opened = false;
        try {
            opened = file.Open(path_);
        } catch (...) {
            // No memory to open it with: as if it could not be opened.
        }
        for (;;) {
            ChunkJob *job = nullptr;
            PieceJob *piece = nullptr;
            bool parse = false;
            {
                std::unique_lock lock(mutex_);
                // Chunks first: a piece only helps a worker that is busy already.
                work_.wait(lock,
                           [&] { return !queued_.empty() || !pieces_queued_.empty() || shutting_down_; });
                if (!queued_.empty()) {
                    job = queued_.front();
                    queued_.pop_front();
                    parse = !stop_parsing_ && opened;
                } else if (!pieces_queued_.empty()) {
                    piece = pieces_queued_.front();
                    pieces_queued_.pop_front();
                    if (piece->state != PieceJob::State::kQueued || stop_parsing_ || !opened) continue;
                    piece->state = PieceJob::State::kReading;
                } else {
                    return;
                }
            }
            if (piece != nullptr) {
                ReadPiece(&file, piece);
                continue;
            }
            job->parsed = false;
            if (parse) {
                Frontier frontier(*this, job);
                Pieces pieces(*this, job);
                try {
                    ParseChunk(&file, &frontier, &pieces, file_size_, options_, job);
                } catch (...) {
                    job->exception = std::current_exception();
                }
            }
            ClosePieces(job);
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    const ParallelReadOptions &options_;
    const char *path_;
    const std::uint64_t file_size_;
    std::mutex mutex_;
    std::condition_variable work_, finished_, advanced_, pieces_read_;
    std::vector<std::unique_ptr<ChunkJob>> jobs_;
    std::vector<ChunkJob *> spare_;
    std::deque<ChunkJob *> queued_;
    std::deque<PieceJob *> pieces_queued_;  // not yet taken by a worker, nor claimed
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

// Calls `found(kind, at)` for each head of a long array of points in `text`:
// "Normals[" or "TexCoords[" after a tab, with a count of at least
// kMinPieceEntries. A head found where none is (inside a name) is never taken.
template <typename Found>
void FindPieces(std::string_view text, const Found &found) {
    struct Head {
        std::string_view word;
        PieceKind kind;
    };
    static constexpr Head kHeads[] = {{"Normals", PieceKind::kNormals}, {"TexCoords", PieceKind::kTexCoords}};
    for (std::size_t bracket = text.find('['); bracket != std::string_view::npos;
         bracket = text.find('[', bracket + 1)) {
        for (const Head &head : kHeads) {
            const std::size_t size = head.word.size();
            if (bracket < size + 1 || text[bracket - size - 1] != '\t' ||
                text.substr(bracket - size, size) != head.word)
                continue;
            std::uint64_t count = 0;
            for (std::size_t i = bracket + 1;
                 i < text.size() && text[i] >= '0' && text[i] <= '9' && count < kMinPieceEntries; ++i)
                count = count * 10 + static_cast<unsigned>(text[i] - '0');
            if (count >= kMinPieceEntries) found(head.kind, bracket - size);
        }
    }
}

// Cuts the text into chunks, queues them for the workers and takes the parsed
// models back in order.
class ChunkedRead {
public:
    ChunkedRead(const char *path, SdfReader *reader, const ParallelReadOptions &options,
                const ModelTaker &take)
        : reader_(*reader),
          chunk_bytes_(std::max<std::size_t>(options.chunk_bytes, 1)),
          in_flight_limit_(2 * std::max(options.workers, 1u) + 1),
          take_(take),
          pipeline_(options, path, reader->file_size()),
          next_line_(reader->line()) {}

    ChunkedRead(const ChunkedRead &) = delete;
    ChunkedRead &operator=(const ChunkedRead &) = delete;

    // Chunks still queued are passed over, also when an exception leaves
    // early; a worker on the open chunk reads no further than it was looked through.
    ~ChunkedRead() {
        pipeline_.StopParsing();
        if (open_ != nullptr) pipeline_.Close(open_, std::max(text_end_, open_->offset), false);
    }

    ParallelReadResult Run() {
        if (!pipeline_.started()) return {ParallelReadResult::End::kNotParsed, 0};
        // Only looked through for the cuts: the workers read their chunks themselves.
        std::string_view text;
        std::uint64_t bytes_left = 0;
        while (!Stopped() && reader_.TakeText(&text, &bytes_left)) {
            const std::uint64_t offset = reader_.file_size() - bytes_left;
            if (open_ == nullptr) open_ = pipeline_.Open(offset);
            Split(text, offset);
            text_end_ = offset + text.size();
            if (!Stopped()) pipeline_.Advance(open_, text_end_);
        }
        if (!Stopped()) {
            // A failure to read on is the reader's to report, in its turn.
            const bool read_to_end = reader_.error().empty();
            if (open_ != nullptr)
                FinishChunk(text_end_, read_to_end);
            else if (!read_to_end)
                Stop(ParallelReadResult::End::kNotParsed);
        }
        while (!in_flight_.empty() && !Stopped()) TakeFront();
        return result_;
    }

private:
    bool Stopped() const { return result_.end != ParallelReadResult::End::kFinished; }

    // Looks through `text` (whole lines from `offset` in the file) for the
    // places where the open chunk, once large enough, ends and the next begins.
    void Split(std::string_view text, std::uint64_t offset) {
        std::size_t done = 0;
        while (done < text.size() && !Stopped()) {
            const std::uint64_t open_bytes = offset + done - open_->offset;
            const std::uint64_t wanted = open_bytes >= chunk_bytes_ ? 0 : chunk_bytes_ - open_bytes;
            const std::size_t cut = wanted >= text.size() - done
                                        ? std::string_view::npos
                                        : NextModelStart(text, done + static_cast<std::size_t>(wanted));
            AddPieces(text.substr(done, cut == std::string_view::npos ? std::string_view::npos : cut - done),
                      offset + done);
            if (cut == std::string_view::npos) return;
            FinishChunk(offset + cut, true);
            if (!Stopped()) open_ = pipeline_.Open(offset + cut);
            done = cut;
        }
    }

    // The long arrays in `text`, which starts at `offset` and lies in the open chunk.
    void AddPieces(std::string_view text, std::uint64_t offset) {
        FindPieces(text,
                   [&](PieceKind kind, std::size_t at) { pipeline_.AddPiece(open_, kind, offset + at); });
    }

    void FinishChunk(std::uint64_t end, bool readable) {
        ChunkJob *job = open_;
        open_ = nullptr;
        pipeline_.Close(job, end, readable);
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
        if (!job->parsed || !job->readable) {
            Stop(ParallelReadResult::End::kNotParsed);
            return;
        }
        for (std::size_t i = 0; i < job->model_count; ++i) {
            SdfModel &model = job->models[i];
            model.ShiftLines(next_line_ - 1);
            ModelCompanion *companion = i < job->companions.size() ? job->companions[i].get() : nullptr;
            if (!take_(model, companion)) {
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
    const ModelTaker &take_;
    ChunkPipeline pipeline_;
    ChunkJob *open_ = nullptr;          // the chunk being looked through for its end
    std::uint64_t text_end_ = 0;        // the file offset up to which the text was looked through
    std::deque<ChunkJob *> in_flight_;  // queued chunks whose models are not yet taken, in file order
    long next_line_;                    // the file's line on which the next chunk's text starts
    ParallelReadResult result_;
};

}  // namespace

ParallelReadResult ReadModelsInParallel(const char *path, SdfReader *reader,
                                        const ParallelReadOptions &options, const ModelTaker &take) {
    ChunkedRead read(path, reader, options, take);
    return read.Run();
}

}  // namespace ovx_converter
