// One conversion of an SDF file into the final file, as the module's exports
// run it; the options let tests and benchmarks choose how it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace ovx_converter {

struct ConversionOptions {
    // Threads that parse models while this one reads the file and builds the
    // final file; 0 reads everything on this thread.
    unsigned workers = DefaultWorkers();
    std::size_t chunk_bytes = std::size_t{1} << 20;
    // Less text than this after the head is read on this thread alone:
    // starting workers would cost more than they save.
    std::uint64_t parallel_from_bytes = std::uint64_t{8} << 20;

    static unsigned DefaultWorkers();
};

// Converts `sdf_path` into `out_path`. `written`: the texture files that may
// be embedded; null: any that can be read. On failure returns false, leaves
// nothing at `out_path` and writes one line naming the SDF file and the
// problem to standard error. The final file's bytes do not depend on the
// options.
bool ConvertSdfFile(const char *sdf_path, const char *out_path, const std::set<std::string> *written,
                    const ConversionOptions &options = {});

}  // namespace ovx_converter
