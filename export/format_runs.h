// Formats a long block of lines in runs, two at a time when there is a second
// thread to do it: the calling thread formats one run straight into the writer
// while a worker formats the next into a buffer of its own, which then follows
// in order. The text is the same whatever the thread count; only the time
// differs. At most one run's text is held beside the writer's buffer.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

#include "export/text_buffer.h"
#include "export/text_writer.h"

// `format(sink, run)` writes run `run` (0 to run_count - 1) into `sink`, a
// TextWriter or a TextBuffer, and must not touch the host or anything another
// run changes. With `threads` below 2 every run is formatted by the caller.
// `writer` is a TextWriter or a TextBuffer.
template <typename Writer, typename Format>
void FormatRuns(Writer &writer, std::size_t run_count, unsigned threads, const Format &format) {
    std::size_t run = 0;
    if (threads >= 2 && run_count >= 2) {
        TextBuffer next;
        for (; run + 1 < run_count; run += 2) {
            next.Clear();
            std::exception_ptr failure;
            std::thread worker;
            try {
                worker = std::thread([&format, &next, &failure, run] {
                    try {
                        format(next, run + 1);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
            } catch (const std::system_error &) {
                // No thread to be had: the caller formats both runs.
            }
            // Joined on every path, an exception from this thread's run included.
            struct Joiner {
                std::thread &thread;
                ~Joiner() {
                    if (thread.joinable()) thread.join();
                }
            } joiner{worker};
            format(writer, run);
            if (worker.joinable()) {
                worker.join();
                if (failure) std::rethrow_exception(failure);
            } else {
                format(next, run + 1);
            }
            writer.Write(next.text());
        }
    }
    for (; run < run_count; ++run) format(writer, run);
}
