/*
 * Gives each fuzz target one private scratch folder, made under the system's temporary folder the
 * first time a path is asked for and removed with everything in it at normal process exit. The
 * helpers write and measure files there by path.
 */
#include "fuzz/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz_support {
namespace {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "ovx-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing Xs in place with a unique name and creates the folder, so
        // afterwards pattern holds the folder's path.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot make a scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::filesystem::path &Dir() {
    // Built on the first call; its destructor runs at exit and removes the folder.
    static const ScratchDir dir;
    return dir.path;
}

}  // namespace

std::string ScratchPath(const char *name) {
    return (Dir() / name).string();
}

bool WriteScratchFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // An empty write skips fwrite, so data may then be null; the result is false when either the
    // write or the close fails.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

long long ScratchFileSize(const std::string &path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

}  // namespace fuzz_support
