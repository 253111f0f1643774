#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int StatusOf(int descriptor, FileStatus &status) {
    return _fstat64(descriptor, &status);
}
int StatusOfPath(const std::string &path, FileStatus &status) {
    return _stat64(path.c_str(), &status);
}
// Windows has no FIFOs to open without blocking.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
using FileStatus = struct stat;
int StatusOf(int descriptor, FileStatus &status) {
    return fstat(descriptor, &status);
}
int StatusOfPath(const std::string &path, FileStatus &status) {
    return stat(path.c_str(), &status);
}
// Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
#endif

// What a file that is not a regular one is, for the message that refuses it.
std::string KindProblem(const FileStatus &status) {
    const auto mode = status.st_mode;
    if (S_ISREG(mode)) return {};
    const char *kind = "is not a regular file";
    if (S_ISDIR(mode)) kind = "is a folder, not a regular file";
    if (S_ISCHR(mode)) kind = "is a device, not a regular file";
#ifdef S_ISBLK
    if (S_ISBLK(mode)) kind = "is a device, not a regular file";
#endif
#ifdef S_ISFIFO
    if (S_ISFIFO(mode)) kind = "is a FIFO, not a regular file";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) kind = "is a socket, not a regular file";
#endif
    return kind;
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Reads exactly `size` bytes unless the file ends first; the count read.
std::size_t ReadUpTo(int descriptor, char *into, std::size_t size, int &error) {
    // One read call takes at most an int's worth on Windows.
    constexpr std::size_t kMostPerRead = std::size_t{1} << 30;
    std::size_t done = 0;
    error = 0;
    while (done < size) {
        const std::size_t want = size - done < kMostPerRead ? size - done : kMostPerRead;
        const auto got = read(descriptor, into + done, static_cast<unsigned>(want));
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

std::string NotRegularFileProblem(const std::string &path) {
    FileStatus status{};
    if (StatusOfPath(path, status) != 0) return {};
    return KindProblem(status);
}

bool ReadWholeFile(const std::string &path, FileBytes *bytes, std::string *error) {
    std::string ignored;
    std::string &problem = error != nullptr ? *error : ignored;
    // Windows cannot open a folder as a file at all: say what it is instead of
    // "Permission denied".
    std::string kind = NotRegularFileProblem(path);
    if (!kind.empty()) {
        problem = kind;
        return false;
    }
    const Descriptor file(open(path.c_str(), kOpenFlags));
    if (file.get() < 0) {
        problem = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // The handle's own status: the path may name another file by now.
    FileStatus status{};
    if (StatusOf(file.get(), status) != 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    kind = KindProblem(status);
    if (!kind.empty()) {
        problem = kind;
        return false;
    }
#ifndef _WIN32
    // Regular files never block; reads are plain from here on.
    const int flags = fcntl(file.get(), F_GETFL);
    if (flags >= 0) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
#endif
    if (status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::size_t>::max() - 1) {
        problem = "is larger than this machine can hold";
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // One byte more than announced tells a file that grew since from one that did not.
    std::unique_ptr<char[]> data(new (std::nothrow) char[size + 1]);
    if (!data) {
        problem = "not enough memory to read its " + std::to_string(size) + " bytes";
        return false;
    }
    int read_error = 0;
    const std::size_t got = ReadUpTo(file.get(), data.get(), size + 1, read_error);
    if (read_error != 0) {
        problem = std::string("cannot read: ") + std::strerror(read_error);
        return false;
    }
    if (got != size) {
        problem = "changed while it was read (" + std::to_string(size) + " bytes when opened)";
        return false;
    }
    bytes->data = std::move(data);
    bytes->size = size;
    return true;
}
