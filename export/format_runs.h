// Formats a long block of lines in runs, two threads at once where there is a
// second one: the calling thread formats the even runs straight into the
// writer, while a helper formats the odd ones into buffers of their own, a few
// runs ahead, which then follow in order. The text is the same whatever the
// thread count; only the time differs. At most RunsAhead::kSlots runs' text is
// held beside the writer's buffer.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "export/text_buffer.h"
#include "export/text_writer.h"

// The helper: a thread that formats the odd runs, in order, into a ring of
// buffers, waiting while every buffer holds a run not yet written.
class RunsAhead {
public:
    static constexpr std::size_t kSlots = 4;
    using Format = std::function<void(TextBuffer &, std::size_t run)>;

    // Throws std::system_error when no thread can be started.
    RunsAhead(std::size_t run_count, Format format);
    RunsAhead(const RunsAhead &) = delete;
    RunsAhead &operator=(const RunsAhead &) = delete;
    // Stops the helper after the run in its hands.
    ~RunsAhead();

    // The text of odd run `run` once it is formatted, valid until Release;
    // rethrows what formatting it threw (exhausted memory).
    std::string_view Wait(std::size_t run);
    void Release(std::size_t run);

private:
    struct Slot {
        TextBuffer text;
        bool ready = false;  // guarded by mutex_
        std::exception_ptr failure;
    };
    static std::size_t SlotOf(std::size_t run) { return (run / 2) % kSlots; }
    void Work();

    const std::size_t run_count_;
    const Format format_;
    std::array<Slot, kSlots> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest is in place
};

// `format(sink, run)` writes run `run` (0 to run_count - 1) into `sink`, a
// TextWriter or a TextBuffer, and must not touch the host or anything another
// run changes. With `threads` below 2 every run is formatted by the caller.
// `writer` is a TextWriter or a TextBuffer.
template <typename Writer, typename Format>
void FormatRuns(Writer &writer, std::size_t run_count, unsigned threads, const Format &format) {
    std::optional<RunsAhead> ahead;
    if (threads >= 2 && run_count >= 2) {
        try {
            ahead.emplace(run_count, [&format](TextBuffer &sink, std::size_t run) { format(sink, run); });
        } catch (const std::system_error &) {
            // No thread to be had: the caller formats every run.
        }
    }
    if (!ahead) {
        for (std::size_t run = 0; run < run_count; ++run) format(writer, run);
        return;
    }
    for (std::size_t run = 0; run < run_count; run += 2) {
        format(writer, run);
        if (run + 1 == run_count) break;
        writer.Write(ahead->Wait(run + 1));
        ahead->Release(run + 1);
    }
}
