#include "host/texture_files.h"

#include <filesystem>
#include <system_error>

#include "host/image_loader.h"

namespace standin {
namespace {

bool IsFile(const std::filesystem::path &path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string FindTextureFile(const Document &doc, const std::string &name) {
    if (name.empty()) return {};
    // The modeller stores names with either separator.
    std::string portable = name;
    for (char &c : portable) {
        if (c == '\\') c = '/';
    }
    if (IsFile(portable)) return portable;
    if (doc.path.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(doc.path).parent_path();
    const std::filesystem::path candidates[] = {folder / portable,
                                                folder / std::filesystem::path(portable).filename()};
    for (const auto &candidate : candidates) {
        if (IsFile(candidate)) return candidate.string();
    }
    return {};
}

bool LoadImageBlocks(const char *path, void **header, void **pixels) {
    if (path == nullptr || header == nullptr || pixels == nullptr) return false;
    return LoadImageFile(path, header, pixels);
}

}  // namespace standin
