/*
 * Keeps the Model blocks in document order while worker threads format short models into their own
 * buffers. Add puts each job on in_flight_, which only the owning thread uses, and a pointer to it
 * on queued_, which workers pop under mutex_. A worker formats outside the lock, then sets done
 * and wakes finished_. Only the owning thread writes, and always from the front of in_flight_, so
 * no text gets ahead of an earlier model. Jobs and parts are reused through the spare lists.
 */
#include "export/model_queue.h"

#include <system_error>
#include <utility>

ModelQueue::ModelQueue(TextWriter &writer) : writer_(writer) {
    const unsigned threads = writer.format_threads();
    if (threads < 2) return;
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error &) {
            break;  // as many as the system gives; none: every model is formatted here
        } catch (...) {
            // Threads already started must be joined here: the destructor does not run when a
            // constructor throws, and destroying a joinable std::thread terminates the program.
            StopWorkers();  // no memory for a thread's state: the export fails
            throw;
        }
    }
    // Enough to keep the workers busy while one model's text is being written.
    in_flight_limit_ = 2 * workers_.size() + 1;
}

ModelQueue::~ModelQueue() {
    StopWorkers();
}

void ModelQueue::StopWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // A job no worker has taken is dropped. A job already being formatted finishes before its
        // worker checks stopping_, so the joins below wait for it.
        queued_.clear();
    }
    work_.notify_all();
    for (std::thread &worker : workers_) worker.join();
    workers_.clear();
}

std::unique_ptr<ModelParts> ModelQueue::TakeParts() {
    if (spare_parts_.empty()) return std::make_unique<ModelParts>();
    std::unique_ptr<ModelParts> parts = std::move(spare_parts_.back());
    spare_parts_.pop_back();
    return parts;
}

void ModelQueue::Add(std::unique_ptr<ModelParts> parts) {
    if (workers_.empty() || FormatsInRuns(*parts)) {
        // A long model shares its own runs between threads, after the ones before it.
        Finish();
        FormatModel(writer_, *parts);
        spare_parts_.push_back(std::move(parts));
        return;
    }
    std::unique_ptr<Job> job;
    if (spare_jobs_.empty()) {
        job = std::make_unique<Job>();
    } else {
        job = std::move(spare_jobs_.back());
        spare_jobs_.pop_back();
    }
    job->parts = std::move(parts);
    job->text.Clear();
    job->done = false;
    job->failure = nullptr;
    Job *queued = job.get();
    in_flight_.push_back(std::move(job));
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(queued);
    }
    work_.notify_one();
    WriteFinished();
    while (in_flight_.size() >= in_flight_limit_) WriteFront();
}

void ModelQueue::Finish() {
    while (!in_flight_.empty()) WriteFront();
}

void ModelQueue::WriteFinished() {
    while (!in_flight_.empty()) {
        {
            const std::lock_guard lock(mutex_);
            // A worker writes done, so it is read under mutex_.
            if (!in_flight_.front()->done) return;
        }
        WriteFront();
    }
}

void ModelQueue::WriteFront() {
    std::unique_ptr<Job> job = std::move(in_flight_.front());
    in_flight_.pop_front();
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job->done; });
    }
    const std::exception_ptr failure = job->failure;
    if (!failure) writer_.Write(job->text.text());
    // The job and its parts are recycled before the rethrow, so they return to the spares. Later
    // jobs stay in in_flight_.
    Recycle(std::move(job));
    if (failure) std::rethrow_exception(failure);
}

void ModelQueue::Recycle(std::unique_ptr<Job> job) {
    spare_parts_.push_back(std::move(job->parts));
    spare_jobs_.push_back(std::move(job));
}

void ModelQueue::Work() {
    for (;;) {
        Job *job = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return !queued_.empty() || stopping_; });
            if (stopping_) return;
            job = queued_.front();
            queued_.pop_front();
        }
        try {
            // An exception is kept in the job, so WriteFront can rethrow it on the owning thread.
            FormatModel(&job->text, *job->parts);
        } catch (...) {
            job->failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            job->done = true;
        }
        finished_.notify_all();
    }
}
