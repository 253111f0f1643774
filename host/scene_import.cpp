/*
 * Picks the reader for a scene file and answers, from the file name's extension alone, which
 * formats this build reads. LowerExtension yields the extension with its dot, lowercased;
 * IsSceneFileName strips the dot, while ReadSceneFile compares against ".obj". ReadSceneFile sends
 * OBJ to the host's own reader unless the caller asked for assimp, and everything else to assimp
 * when the build has it. EmbeddedTextures makes its scratch folder only on the first Folder call
 * and removes it in its destructor.
 */
#include "host/scene_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "host/assimp_importer.h"

namespace standin {
namespace {

// "Scene.OBJ" gives ".obj"; a name without an extension gives an empty string.
std::string LowerExtension(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

// A destructor cannot report failure, so removal errors are dropped.
EmbeddedTextures::~EmbeddedTextures() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// A failed attempt leaves folder_ empty, so a later call tries again.
const std::filesystem::path &EmbeddedTextures::Folder() {
    if (!folder_.empty()) return folder_;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return folder_;
    // A name no other run can hold: try a few until one is new.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / ("ovx-embedded-" + std::to_string(std::rand()) + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate, error)) {
            folder_ = candidate;
            break;
        }
    }
    return folder_;
}

bool HaveAssimpImporter() {
    return AssimpAvailable();
}

// With assimp extensions {"obj", "fbx"} the result is "OBJ, FBX": OBJ leads and is not listed a
// second time.
std::string ReadableSceneFormats() {
    std::string formats = "OBJ";
    for (const std::string &ext : AssimpExtensions()) {
        if (ext == "obj") continue;
        std::string upper = ext;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        formats += ", " + upper;
    }
    return formats;
}

bool IsSceneFileName(const std::string &path) {
    std::string ext = LowerExtension(path);
    if (ext.empty()) return false;
    ext.erase(0, 1);
    // OBJ counts even in a build without assimp, and the ambiguous names are refused before
    // assimp's list is consulted.
    if (ext == "obj") return true;
    static const char *const kAmbiguous[] = {"xml", "txt", "bin", "json", "zip"};
    for (const char *ambiguous : kAmbiguous) {
        if (ext == ambiguous) return false;
    }
    const std::vector<std::string> extensions = AssimpExtensions();
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool ReadSceneFile(const std::string &path, SceneImporter importer, const ObjReadOptions &options,
                   Document &doc, ObjReadReport *report, EmbeddedTextures *embedded) {
    const bool obj = LowerExtension(path) == ".obj";
    // An OBJ file under kAssimp falls through to assimp like any other format.
    if (obj && importer == SceneImporter::kByFormat) return ReadObjFile(path, options, doc, report);
    if (!AssimpAvailable()) {
        if (obj)
            return report->messages.Fail(path, 0, "this build reads OBJ files through its own reader only");
        return report->messages.Fail(path, 0,
                                     "not a scene format this build reads (" + ReadableSceneFormats() + ")");
    }
    return ReadWithAssimp(path, options, doc, report, embedded);
}

}  // namespace standin
