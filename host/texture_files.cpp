#include "host/texture_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/image_loader.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// Names longer than this give way to the file name alone: plug-ins take
// names in 256-byte buffers, and the converted copy's name is a little longer.
constexpr std::size_t kLongestName = 200;

bool IsFile(const fs::path &path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string Portable(std::string name) {
    // Files written on Windows use either separator.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Absolute here or on the machine that wrote the file ("C:/maps/wood.png").
bool IsAbsoluteName(const std::string &name) {
    return (!name.empty() && name.front() == '/') ||
           (name.size() > 1 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
}

std::string Lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `relative` under `folder`, each component matched ignoring case; empty when none matches.
fs::path FindIgnoringCase(const fs::path &folder, const fs::path &relative) {
    fs::path at = folder.empty() ? fs::path(".") : folder;
    for (const fs::path &part : relative) {
        if (part == ".") continue;
        if (part == "..") {
            at /= part;
            continue;
        }
        const std::string wanted = Lower(part.string());
        std::error_code error;
        fs::path match;
        for (fs::directory_iterator it(at, error), end; !error && it != end; it.increment(error)) {
            if (Lower(it->path().filename().string()) == wanted) {
                match = it->path();
                break;
            }
        }
        if (match.empty()) return {};
        at = match;
    }
    return IsFile(at) ? at : fs::path();
}

fs::path Absolute(const fs::path &path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// The file's identity: two names for one file are the same texture.
std::string Identity(const fs::path &path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return (error ? Absolute(path) : canonical).string();
}

fs::path Locate(const std::string &portable, const std::vector<fs::path> &folders) {
    const fs::path written(portable);
    const bool absolute = IsAbsoluteName(portable);
    if (absolute && IsFile(written)) return written;
    if (!absolute) {
        for (const fs::path &folder : folders) {
            if (IsFile(folder / written)) return folder / written;
        }
        for (const fs::path &folder : folders) {
            if (fs::path found = FindIgnoringCase(folder, written); !found.empty()) return found;
        }
    }
    // Written for another machine's folders, the file is often beside the library or the scene.
    const fs::path file_name = written.filename();
    if (file_name.empty()) return {};
    for (const fs::path &folder : folders) {
        if (IsFile(folder / file_name)) return folder / file_name;
    }
    for (const fs::path &folder : folders) {
        if (fs::path found = FindIgnoringCase(folder, file_name); !found.empty()) return found;
    }
    return {};
}

// The name to give the file at `located` (found or not): relative to the
// scene's folder when inside it, else the file name.
std::string SafeName(const fs::path &located, const fs::path &scene_folder) {
    const fs::path relative = Absolute(located).lexically_relative(Absolute(scene_folder));
    const bool inside = !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
    const std::string name = inside ? relative.generic_string() : located.filename().string();
    return name.size() > kLongestName ? located.filename().string() : name;
}

// What the converted copy of `name` is called, as a file system that ignores case sees it.
std::string CopyKey(const std::string &name) {
    fs::path path(name);
    path.replace_extension();
    return Lower(path.generic_string());
}

}  // namespace

std::string AddTextureFile(Document &doc, const std::string &written, const std::string &library_folder) {
    const std::string portable = Portable(written);
    const fs::path scene_folder = fs::path(doc.path).parent_path();
    std::vector<fs::path> folders = {fs::path(library_folder)};
    if (Absolute(scene_folder) != Absolute(library_folder)) folders.push_back(scene_folder);
    const fs::path found = Locate(portable, folders);
    const fs::path located = !found.empty()             ? found
                             : IsAbsoluteName(portable) ? fs::path(portable)
                                                        : fs::path(library_folder) / portable;
    const std::string identity = found.empty() ? "?" + SafeName(located, scene_folder) : Identity(found);

    // The same file under the same name as before; another file under a free name.
    for (const auto &[name, path] : doc.texture_files) {
        const std::string other = path.empty() ? "?" + name : Identity(path);
        if (other == identity) return name;
    }
    const std::string wanted = SafeName(located, scene_folder);
    std::string name = wanted;
    for (int n = 2;; ++n) {
        const std::string key = CopyKey(name);
        const bool taken = std::any_of(doc.texture_files.begin(), doc.texture_files.end(),
                                       [&](const auto &entry) { return CopyKey(entry.first) == key; });
        if (!taken) break;
        fs::path numbered(wanted);
        const std::string extension = numbered.extension().string();
        numbered.replace_extension();
        name = numbered.generic_string() + "-" + std::to_string(n) + extension;
    }
    doc.texture_files.emplace(name, found.empty() ? std::string() : Absolute(found).string());
    return name;
}

std::string FindTextureFile(const Document &doc, const std::string &name) {
    if (name.empty()) return {};
    if (const auto known = doc.texture_files.find(name); known != doc.texture_files.end()) {
        return !known->second.empty() && IsFile(known->second) ? known->second : std::string();
    }
    const std::string portable = Portable(name);
    if (IsFile(portable)) return portable;
    if (doc.path.empty()) return {};
    const fs::path folder = fs::path(doc.path).parent_path();
    const fs::path candidates[] = {folder / portable, folder / fs::path(portable).filename()};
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
