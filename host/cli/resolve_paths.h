// The stage that turns the scene and output named on the command line into
// the files the export reads and writes, and says what to do when they cannot
// be used.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

struct ExportPaths {
    std::filesystem::path scene;   // absolute
    std::filesystem::path output;  // absolute
};

// The scene `scene_argument` and the output `output_argument` (empty: the
// scene's name with ".ovx" beside it; a folder, or a name ending in a
// separator: that folder with the scene's stem and ".ovx"). False with
// `problem` set (one line that says what to do) when the scene is a folder, the
// output is the scene itself or its name would be taken by the intermediate SDF
// file.
bool ResolvePaths(const std::string &scene_argument, const std::string &output_argument, ExportPaths *paths,
                  std::string *problem);

// Creates `folder` if needed and checks that a file can be made in it. False
// with `problem` set (one line that says what to do) when not.
bool CheckOutputFolder(const std::filesystem::path &folder, std::string *problem);

}  // namespace cli
