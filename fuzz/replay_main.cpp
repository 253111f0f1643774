// Runs a fuzz target without the fuzzing engine: every file named on the command
// line, and every file in every folder named there, goes once through
// LLVMFuzzerTestOneInput. A folder that does not exist counts as empty, so that
// a target with no crashers yet needs no placeholder; at least one input must
// be found in all, so a mistyped corpus path cannot pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool ReplayFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A block of exactly the file's size, so that AddressSanitizer sees any read past its end.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[error ? 1 : size + (size == 0)]);
    if (!in || error || !in.read(reinterpret_cast<char *>(bytes.get()), static_cast<std::streamsize>(size))) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    std::printf("replaying %s (%ju bytes)\n", path.string().c_str(), size);
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.get(), static_cast<std::size_t>(size));
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(argument, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(argument)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            // A fixed order, so that a failure names the same file on every run.
            std::sort(files.begin(), files.end());
            for (const auto &file : files) {
                if (!ReplayFile(file)) return 1;
                ++replayed;
            }
        } else if (std::filesystem::exists(argument, error)) {
            if (!ReplayFile(argument)) return 1;
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no input found to replay\n");
        return 1;
    }
    std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
