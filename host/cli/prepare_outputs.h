// The stage that readies the output folder for the export: the names the
// plug-in will write, which of them are new, and the second name that keeps the
// SDF file on request.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/texture_check.h"

namespace cli {

// Everything the export may leave in the output folder, so that a failed or
// interrupted export can take back what it made. Paths are absolute.
struct OutputFiles {
    std::filesystem::path folder;                     // where the export runs
    std::filesystem::path output;                     // the final file
    std::filesystem::path sdf;                        // the intermediate scene file
    std::filesystem::path kept_sdf;                   // its second name under --keep-sdf; empty otherwise
    std::vector<std::filesystem::path> new_textures;  // TGA files that did not exist before
    std::string output_name;  // the output as the plug-in is given it, inside `folder`

    // What the export writes that did not exist before: new textures, the SDF
    // file and its second name, and the final file's temporary copy.
    std::vector<std::filesystem::path> Written() const;
    // Removes what a failed export made; a kept SDF file stays.
    void RemoveAfterFailure(bool keep_sdf) const;
};

// Creates the output's folder and makes it the current one: the plug-in
// writes each texture at its name relative to the current folder. False with
// `problem` set when that cannot be done.
bool EnterOutputFolder(const std::filesystem::path &folder, std::string *problem);

// Fills `files` for exporting to `output` (absolute) from the current folder,
// refuses an export that would overwrite a source texture with its converted
// copy, warns (unless quiet) of textures written outside the folder, creates
// the folders of nested texture names and, under --keep-sdf, makes the SDF
// file's second name. False with `problem` set when the export cannot go on.
bool PrepareOutputs(const ExportCommand &command, const std::filesystem::path &output,
                    const std::vector<TextureEntry> &textures, OutputFiles *files, std::string *problem);

// Under --keep-sdf, gives the SDF file back its name after the plug-in deleted
// it. False with `problem` set when that fails.
bool RestoreKeptSdf(const OutputFiles &files, std::string *problem);

}  // namespace cli
