// Writes the Model blocks of a scene in document order while the host is read
// for the next ones: a model too short for FormatModel to share between
// threads is formatted whole on a worker instead, several at once, and its
// text follows the models before it. The text is the same as writing every
// model in turn; only the time differs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "export/sdf_writer.h"
#include "export/text_buffer.h"
#include "export/text_writer.h"

class ModelQueue {
public:
    // Workers as many as the writer's format threads, where there are two or more.
    explicit ModelQueue(TextWriter &writer);
    ModelQueue(const ModelQueue &) = delete;
    ModelQueue &operator=(const ModelQueue &) = delete;
    // Models not yet written are dropped: the scene is being abandoned.
    ~ModelQueue();

    // Parts to fill with ReadModelParts; they may hold an earlier model.
    std::unique_ptr<ModelParts> TakeParts();
    // Queues the model behind those before it. Rethrows what formatting an
    // earlier model threw (exhausted memory).
    void Add(std::unique_ptr<ModelParts> parts);
    // Writes every model still queued.
    void Finish();

private:
    struct Job {
        std::unique_ptr<ModelParts> parts;
        TextBuffer text;
        bool done = false;  // guarded by mutex_
        std::exception_ptr failure;
    };

    void Work();
    void StopWorkers();
    void WriteFront();
    void WriteFinished();
    void Recycle(std::unique_ptr<Job> job);

    TextWriter &writer_;
    std::size_t in_flight_limit_ = 0;
    std::vector<std::unique_ptr<ModelParts>> spare_parts_;
    std::vector<std::unique_ptr<Job>> spare_jobs_;
    std::deque<std::unique_ptr<Job>> in_flight_;  // in document order; owned here, formatted by workers

    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Job *> queued_;  // not yet taken by a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
