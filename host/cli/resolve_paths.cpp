/*
 * Turns the scene and output named on the command line into absolute paths and refuses
 * combinations the export cannot use. It then checks the output folder by creating it and writing
 * a probe file there. ResolvePaths only looks at names and at what already exists;
 * CheckOutputFolder is the step that creates anything.
 */
#include "host/cli/resolve_paths.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/cli/run_environment.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

bool EndsInSeparator(const std::string &path) {
    // On Windows a trailing backslash also counts; elsewhere only '/' does.
    return !path.empty() &&
           (path.back() == '/' || (fs::path::preferred_separator == '\\' && path.back() == '\\'));
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. Lowering is what
    // lets ".SDF" be caught as well as ".sdf".
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool ResolvePaths(const std::string &scene_argument, const std::string &output_argument, ExportPaths *paths,
                  std::string *problem) {
    paths->scene = AbsolutePath(scene_argument);
    std::error_code error;
    // The error code keeps a missing scene from throwing here; a missing scene passes this check.
    if (fs::is_directory(paths->scene, error)) {
        *problem = scene_argument + " is a folder; name the .obj scene file in it";
        return false;
    }
    if (output_argument.empty()) {
        // "/w/car.obj" with no output named gives "/w/car.ovx".
        paths->output = fs::path(paths->scene).replace_extension(".ovx");
    } else if (EndsInSeparator(output_argument) || fs::is_directory(AbsolutePath(output_argument), error)) {
        // "/w/car.obj" with the output "out/" gives "out/car.ovx" under the current folder,
        // whether or not out exists yet.
        paths->output = AbsolutePath(output_argument) / paths->scene.stem();
        paths->output += ".ovx";
    } else {
        paths->output = AbsolutePath(output_argument);
    }
    // With the error code, an output that does not exist compares as not equivalent, so a new name
    // passes.
    if (fs::equivalent(paths->output, paths->scene, error)) {
        *problem = "the output " + output_argument +
                   " would replace the scene itself; choose another name (such as " +
                   paths->scene.stem().string() + ".ovx)";
        return false;
    }
    // The plug-in writes the intermediate scene file at the output's name with
    // ".sdf" and deletes it afterwards: it would take the final file with it.
    if (Lower(paths->output.extension().string()) == ".sdf") {
        *problem =
            "the output " + output_argument +
            " would be deleted with the intermediate .sdf file of the same name; choose another extension "
            "(such as .ovx)";
        return false;
    }
    return true;
}

bool CheckOutputFolder(const fs::path &folder, std::string *problem) {
    std::error_code error;
    // A folder that already exists passes; create_directories reports no error for it.
    fs::create_directories(folder, error);
    if (error) {
        *problem = "cannot create the output folder " + folder.string() + " (" + error.message() +
                   "); choose another with -o";
        return false;
    }
    // Permissions alone do not tell (an administrator, a read-only mount, a
    // network share): making a file does.
    const int pid = ProcessId();
    // The process id keeps two runs writing into the same folder from using the same probe name.
    const fs::path probe = folder / (".ovx-export-probe-" + std::to_string(pid));
    std::FILE *file = std::fopen(probe.string().c_str(), "wb");
    if (file == nullptr) {
        *problem = "cannot write in the output folder " + folder.string() + " (" + std::strerror(errno) +
                   "); choose a folder you can write to with -o";
        return false;
    }
    std::fclose(file);
    // If the probe cannot be removed, the check still passes.
    fs::remove(probe, error);
    return true;
}

}  // namespace cli
