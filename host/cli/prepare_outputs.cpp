/*
 * Plans the files an export will create. PrepareOutputs records the final file, the SDF name and
 * each TGA not yet on disk in an OutputFiles, which Written and RemoveAfterFailure then use to
 * list or remove what the export made. EnterOutputFolder must run first, because TGA names are
 * taken relative to the current directory. With --keep-sdf a hard link preserves the SDF file, and
 * RestoreKeptSdf renames it back.
 */
#include "host/cli/prepare_outputs.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "hostapi/change_extension.h"
#include "hostapi/host_types.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

// Both helpers swallow errors: a path that cannot be checked counts as absent, and a failed
// removal is ignored.
bool Exists(const fs::path &path) {
    std::error_code error;
    return fs::exists(path, error);
}

void Remove(const fs::path &path) {
    std::error_code error;
    fs::remove(path, error);
}

}  // namespace

std::vector<fs::path> OutputFiles::Written() const {
    // Only textures that did not exist before are listed, so cleanup does not take a file that was
    // already there.
    std::vector<fs::path> written = new_textures;
    written.push_back(sdf);
    if (!kept_sdf.empty()) written.push_back(kept_sdf);
    // The converter writes the final file under this name and renames it into place.
    written.push_back(fs::path(output.string() + ".part"));
    return written;
}

void OutputFiles::RemoveAfterFailure(bool keep_sdf) const {
    for (const fs::path &texture : new_textures) Remove(texture);
    std::error_code error;
    // The SDF file is removed only when it is a regular file and not asked to be kept; the kept
    // name is removed whenever it is set.
    if (!keep_sdf && fs::is_regular_file(sdf, error)) Remove(sdf);
    if (!kept_sdf.empty()) Remove(kept_sdf);
}

bool EnterOutputFolder(const fs::path &folder, std::string *problem) {
    std::error_code error;
    // The same error code is reused, so what is reported is whether the folder could be entered.
    fs::create_directories(folder, error);
    fs::current_path(folder, error);
    if (error) *problem = "cannot work in the output folder " + folder.string() + ": " + error.message();
    return !error;
}

bool PrepareOutputs(const ExportCommand &command, const fs::path &output,
                    const std::vector<TextureEntry> &textures, OutputFiles *files, std::string *problem) {
    files->output = output;
    files->folder = output.parent_path();
    files->output_name = output.filename().string();
    char sdf_name[kHostTextSize] = {};
    // Names of kHostTextSize or more characters are refused before ChangeExtension writes into the
    // fixed buffer.
    if (files->output_name.size() >= static_cast<std::size_t>(kHostTextSize) ||
        !ChangeExtension(sdf_name, files->output_name.c_str(), ".sdf")) {
        *problem = "the output name " + files->output_name + " is too long for the plug-in";
        return false;
    }
    files->sdf = files->folder / sdf_name;

    // The TGA files the texture pass will write, as it finds them from here.
    std::set<std::string> seen;
    for (const TextureEntry &texture : textures) {
        if (texture.status != TextureEntry::Status::kUsable || texture.tga_name.empty()) continue;
        const fs::path tga = fs::path(texture.tga_name);
        // A TGA texture exported into its own folder would be replaced by its
        // 256 x 256 copy: refuse rather than lose the original.
        std::error_code same_error;
        // equivalent reports false when either path is missing, so only a TGA already on disk as
        // the found file stops the export.
        if (fs::equivalent(tga, texture.found, same_error)) {
            *problem = "the export would overwrite the texture " + texture.found +
                       " with its converted copy; export into another folder (-o)";
            return false;
        }
        // A name that is absolute or starts with ".." after normalising, such as ../maps/wood.tga,
        // lands outside the folder and is warned about.
        if (!command.quiet && (tga.is_absolute() || tga.lexically_normal().string().rfind("..", 0) == 0)) {
            std::fprintf(
                stderr,
                "ovx-export: warning: the texture %s of material \"%s\" is written outside the output "
                "folder, at %s\n",
                texture.name.c_str(), texture.material.c_str(),
                (files->folder / tga).lexically_normal().string().c_str());
        }
        // Materials sharing one TGA name are planned once.
        if (!seen.insert(tga.string()).second) continue;
        std::error_code error;
        if (!tga.parent_path().empty()) fs::create_directories(tga.parent_path(), error);
        if (!Exists(tga)) files->new_textures.push_back((files->folder / tga).lexically_normal());
    }

    if (command.keep_sdf) {
        // The plug-in deletes the SDF file once converted. A second name for the
        // same file, made before the plug-in truncates and fills it, keeps it.
        files->kept_sdf = files->folder / (std::string(sdf_name) + ".kept");
        // An old kept file is removed first, because create_hard_link fails when the target
        // exists.
        Remove(files->kept_sdf);
        // The SDF file must exist before it can be hard-linked, so it is created empty here.
        std::ofstream(files->sdf, std::ios::binary | std::ios::trunc).close();
        std::error_code error;
        fs::create_hard_link(files->sdf, files->kept_sdf, error);
        if (error) {
            *problem =
                "--keep-sdf: cannot make a second name for " + files->sdf.string() + ": " + error.message();
            return false;
        }
    }
    return true;
}

bool RestoreKeptSdf(const OutputFiles &files, std::string *problem) {
    std::error_code error;
    // Renaming puts the kept copy back under the SDF name.
    fs::rename(files.kept_sdf, files.sdf, error);
    if (error) *problem = "--keep-sdf: cannot restore " + files.sdf.string() + ": " + error.message();
    return !error;
}

}  // namespace cli
