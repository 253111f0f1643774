// SDF text through the whole conversion, as the plug-in calls it: the reader,
// the mesh welder and the final-file writer. A conversion must either succeed
// with a well-formed binary at the output path or fail with nothing there.
// The same text parsed on worker threads, each model a chunk of its own, must
// give the same result and the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "converter/save_ovx_file.h"
#include "converter/sdf_conversion.h"
#include "fuzz/scratch_dir.h"

namespace {

// The 12-byte head of the final file: magic, version 2, and the whole length.
bool HasBinaryHead(const std::string &path, long long size) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[12] = {};
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    const auto word = [&](int at) {
        return static_cast<std::uint32_t>(head[at]) | static_cast<std::uint32_t>(head[at + 1]) << 8 |
               static_cast<std::uint32_t>(head[at + 2]) << 16 |
               static_cast<std::uint32_t>(head[at + 3]) << 24;
    };
    return read && std::memcmp(head, "glTF", 4) == 0 && word(4) == 2 && word(8) == size;
}

std::string ReadWhole(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Quiet: the first conversion has reported whatever is wrong.
void ExpectSameOnWorkers(const std::string &sdf_path, const std::string &out_path, bool converted) {
    static const std::string shared_path = fuzz_support::ScratchPath("shared.ovx");
    ovx_converter::ConversionOptions shared;
    shared.workers = 2;
    shared.chunk_bytes = 1;
    shared.parallel_from_bytes = 0;
    const bool shared_converted =
        ovx_converter::ConvertSdfFile(sdf_path.c_str(), shared_path.c_str(), nullptr, shared);
    if (shared_converted != converted || (converted && ReadWhole(shared_path) != ReadWhole(out_path))) {
        std::fprintf(stderr, "worker threads gave another result than one thread\n");
        std::abort();
    }
    std::remove(shared_path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string sdf_path = fuzz_support::ScratchPath("scene.sdf");
    static const std::string out_path = fuzz_support::ScratchPath("scene.ovx");
    if (!fuzz_support::WriteScratchFile(sdf_path, data, size)) std::abort();

    const int result = SaveOVXFile(sdf_path.c_str(), out_path.c_str());
    const long long out_size = fuzz_support::ScratchFileSize(out_path);
    if (result != 0 && !HasBinaryHead(out_path, out_size)) {
        std::fprintf(stderr, "conversion succeeded without a well-formed final file\n");
        std::abort();
    }
    if (result == 0 && out_size >= 0) {
        std::fprintf(stderr, "failed conversion left a final file\n");
        std::abort();
    }
    if (fuzz_support::ScratchFileSize(out_path + ".part") >= 0) {
        std::fprintf(stderr, "conversion left its temporary file\n");
        std::abort();
    }
    ExpectSameOnWorkers(sdf_path, out_path, result != 0);
    std::remove(out_path.c_str());
    return 0;
}
