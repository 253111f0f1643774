// Checks FormatFixed against the slow reference for every finite float, widened
// to double as the SDF writer passes coordinates, normals and colours, and also
// for the shininess product of every finite float power. Runs on all cores.
//
//   check_number_format [--threads N] [--first HEX] [--last HEX]
//
// --first/--last bound the float bit patterns checked (default: all 2^32).
// Prints every mismatch (up to 50) and a summary; exit status 1 on any mismatch.

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/number_format.h"
#include "host/cli/option_parsing.h"
#include "tests/support/number_format_reference.h"

namespace {

// The number of bit patterns claimed at a time is 2^20, so the full 2^32 range splits into 4096
// chunks.
constexpr std::uint64_t kChunk = 1u << 20;

// State shared by every worker. `next` is the next chunk to claim, the counters add up across
// threads, and `print` stops lines from different threads from interleaving.
struct Totals {
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> chunks_done{0};
    std::mutex print;
};

bool Check(double value, Totals &totals) {
    char text[kFixedMaxChars];
    // FormatFixed fills the buffer and returns the length, and `fast` uses that length.
    const std::string fast(text, FormatFixed(value, text));
    const std::string slow = reference_format::ReferenceFixed(value);
    if (fast == slow) return true;
    // Every difference is counted, but fetch_add returns the old count, so only the first 50 are
    // printed; the total still reaches the summary.
    if (totals.mismatches.fetch_add(1) < 50) {
        std::uint64_t bits;
        // The double's bits are printed next to %a so that a mismatch names the exact value.
        std::memcpy(&bits, &value, sizeof bits);
        const std::lock_guard<std::mutex> lock(totals.print);
        std::printf("MISMATCH %a (double bits %016" PRIx64 "): fast %s, reference %s\n", value, bits,
                    fast.c_str(), slow.c_str());
    }
    return false;
}

void Work(std::uint64_t first, std::uint64_t last, std::uint64_t chunk_count, Totals &totals) {
    for (;;) {
        // Each fetch_add hands out a distinct chunk; once the counter reaches chunk_count, the
        // thread stops.
        const std::uint64_t chunk = totals.next.fetch_add(1);
        if (chunk >= chunk_count) return;
        const std::uint64_t from = first + chunk * kChunk;
        // The last chunk is cut at `last`. For example, first 0 and last 0x1FFFFF give chunks 0 to
        // FFFFF and 100000 to 1FFFFF.
        const std::uint64_t to = from + kChunk - 1 < last ? from + kChunk - 1 : last;
        std::uint64_t checked = 0;
        // bits is 64-bit so the loop can end after 0xFFFFFFFF without wrapping around to 0.
        for (std::uint64_t bits = from; bits <= to; ++bits) {
            const std::uint32_t pattern = static_cast<std::uint32_t>(bits);
            float value;
            std::memcpy(&value, &pattern, sizeof value);
            // Infinities and NaNs are skipped; only finite values are compared.
            if (!std::isfinite(value)) continue;
            Check(static_cast<double>(value), totals);
            // The shininess: a float power times 0.01 held as a float, in double.
            Check(static_cast<double>(value) * static_cast<double>(0.01f), totals);
            // Each finite pattern yields two values, so `checked` counts values, not patterns.
            checked += 2;
        }
        totals.checked.fetch_add(checked);
        // Adding one to fetch_add's result gives each finished chunk a unique count, so exactly
        // one thread prints each 256th mark and the final line.
        const std::uint64_t done = totals.chunks_done.fetch_add(1) + 1;
        if (done % 256 == 0 || done == chunk_count) {
            const std::lock_guard<std::mutex> lock(totals.print);
            std::printf("%6.2f%% done, %" PRIu64 " mismatches\n",
                        100.0 * static_cast<double>(done) / chunk_count, totals.mismatches.load());
            std::fflush(stdout);
        }
    }
}

// Reads base-16 text for a 32-bit pattern. It rejects empty text, text with no digits, trailing
// characters and anything above ffffffff.
bool ParseHex(const std::string &text, std::uint64_t *value) {
    char *end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 16);
    return !text.empty() && end != text.c_str() && *end == '\0' && *value <= 0xffffffffu;
}

}  // namespace

int main(int argc, char **argv) {
    // hardware_concurrency may report 0; that case is raised to 1 after parsing.
    unsigned threads = std::thread::hardware_concurrency();
    std::uint64_t first = 0, last = 0xffffffffu;
    CLI::App app("", "check_number_format");
    cli::AddCommonOptions(app, "check_number_format [--threads N] [--first HEX] [--last HEX]");
    app.description(
        "Checks the SDF number formatter against its slow reference for every finite float,\n"
        "widened to double, and for the shininess product of each. Exit status 1 on any mismatch.");
    // --first and --last are taken as text and converted in `finish`, which reads them as
    // hexadecimal.
    std::string first_text, last_text;
    app.add_option("--threads", threads, "worker threads (default: all cores)")->type_name("N");
    app.add_option("--first", first_text, "the lowest float bit pattern checked (default 0)")
        ->type_name("HEX");
    app.add_option("--last", last_text, "the highest float bit pattern checked (default ffffffff)")
        ->type_name("HEX");
    // Runs once the options are parsed. An empty string means they are consistent; any other text
    // is the problem to report.
    auto finish = [&]() -> std::string {
        if (!first_text.empty() && !ParseHex(first_text, &first))
            return "--first wants 0 to ffffffff, not '" + first_text + "'";
        if (!last_text.empty() && !ParseHex(last_text, &last))
            return "--last wants 0 to ffffffff, not '" + last_text + "'";
        if (first > last) return "--first is above --last";
        return {};
    };
    // A status of 0 or more ends the program with that status; -1 means carry on.
    if (const int status = cli::ParseOrExit(app, argc, argv, finish); status >= 0) return status;
    if (threads == 0) threads = 1;

    const auto start = std::chrono::steady_clock::now();
    Totals totals;
    // The number of chunks needed to cover first to last inclusive. For 0 to ffffffff this is
    // (2^32 - 1) / 2^20 + 1 = 4096; when first == last it is 1.
    const std::uint64_t chunk_count = (last - first) / kChunk + 1;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(Work, first, last, chunk_count, std::ref(totals));
    for (std::thread &worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("checked %" PRIu64 " values (float bits %08" PRIx64 " to %08" PRIx64
                ", each widened and as a "
                "shininess product) in %.0f s on %u threads: %" PRIu64 " mismatches\n",
                totals.checked.load(), first, last, seconds, threads, totals.mismatches.load());
    // Any mismatch, printed or not, makes the exit status 1.
    return totals.mismatches.load() == 0 ? 0 : 1;
}
