#include "host/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace standin {
namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

}  // namespace

bool ReadWholeFile(const std::string &path, std::string &bytes, std::string &problem) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        problem = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    // Sized from the file when it can be, in large blocks otherwise (pipes).
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    std::rewind(file.get());
    try {
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        // One read of the announced size, then blocks for whatever follows (a
        // file that grew, or a stream whose size is unknown).
        std::size_t used = 0;
        std::size_t want = size > 0 ? static_cast<std::size_t>(size) + 1 : kBlock;
        for (;;) {
            bytes.resize(used + want);
            const std::size_t got = std::fread(bytes.data() + used, 1, want, file.get());
            used += got;
            if (got < want) break;
            want = kBlock;
        }
        bytes.resize(used);
    } catch (const std::bad_alloc &) {
        bytes.clear();
        bytes.shrink_to_fit();
        problem = "not enough memory to read it";
        return false;
    } catch (const std::length_error &) {
        problem = "too large to read";
        return false;
    }
    if (std::ferror(file.get())) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace standin
