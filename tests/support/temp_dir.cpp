/*
 * A scratch folder made unique under the system temp directory and deleted with its contents on
 * destruction, plus whole-file read, write and existence helpers for tests.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/whole_file.h"

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovx-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the pattern needs a writable buffer; failure
    // throws, so every TempDir holds a created folder.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path &path) {
    FileBytes bytes;
    if (!ReadWholeFile(path.string(), &bytes, nullptr)) return {};
    return std::string(bytes.view());
}

void WriteFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::filesystem::path &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace testing_support
