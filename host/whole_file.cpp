#include "host/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace standin {
namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// Makes room for at least `wanted` bytes, keeping the first `used`.
bool Grow(FileBytes &bytes, std::size_t &capacity, std::size_t used, std::size_t wanted) {
    if (wanted <= capacity) return true;
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[wanted]);
    if (!bigger) return false;
    if (used > 0) std::memcpy(bigger.get(), bytes.data.get(), used);
    bytes.data = std::move(bigger);
    capacity = wanted;
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string &path, FileBytes &bytes, std::string &problem) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        problem = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // A folder opens too, and reports a size near 2^63 that the buffer would be
    // sized from; devices and pipes need not end at all.
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = "not a regular file";
        return false;
    }
    bytes = {};
    // Sized from the file when it can be, in growing blocks otherwise (a file
    // that grew since).
    long announced = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) announced = std::ftell(file.get());
    std::rewind(file.get());
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::size_t capacity = 0, used = 0;
    std::size_t want = announced > 0 ? static_cast<std::size_t>(announced) + 1 : kBlock;
    for (;;) {
        if (want > static_cast<std::size_t>(-1) - used || !Grow(bytes, capacity, used, used + want)) {
            bytes = {};
            problem = "not enough memory to read it";
            return false;
        }
        const std::size_t got = std::fread(bytes.data.get() + used, 1, want, file.get());
        used += got;
        if (got < want) break;
        want = used;  // doubles the buffer each round
    }
    if (std::ferror(file.get())) {
        bytes = {};
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    bytes.size = used;
    return true;
}

}  // namespace standin
