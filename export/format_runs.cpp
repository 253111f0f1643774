/*
 * Runs the helper thread of FormatRuns. Work formats runs 1, 3, 5 and so on, each into slot (run /
 * 2) % 4. Before each run it waits until Release has cleared that slot's ready flag. Flipping
 * ready under mutex_ hands a slot's text and failure between the threads.
 */
#include "export/format_runs.h"

#include <utility>

RunsAhead::RunsAhead(std::size_t run_count, Format format)
    : run_count_(run_count), format_(std::move(format)), thread_([this] { Work(); }) {}

RunsAhead::~RunsAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::string_view RunsAhead::Wait(std::size_t run) {
    Slot &slot = slots_[SlotOf(run)];
    {
        std::unique_lock lock(mutex_);
        // The text is read after unlocking: the helper does not touch this slot again until
        // Release clears ready.
        changed_.wait(lock, [&] { return slot.ready; });
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    return slot.text.text();
}

void RunsAhead::Release(std::size_t run) {
    {
        const std::lock_guard lock(mutex_);
        slots_[SlotOf(run)].ready = false;
    }
    changed_.notify_all();
}

void RunsAhead::Work() {
    for (std::size_t run = 1; run < run_count_; run += 2) {
        Slot &slot = slots_[SlotOf(run)];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !slot.ready || stopping_; });
            if (stopping_) return;
        }
        slot.text.Clear();
        try {
            format_(slot.text, run);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            slot.ready = true;
        }
        changed_.notify_all();
        // The caller rethrows it and stops: nothing after it is wanted.
        if (slot.failure) return;
    }
}
