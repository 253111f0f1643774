// The options of ovx-export, read from its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_limits.h"

namespace cli {

struct ExportCommand {
    std::vector<std::string> scenes;  // scene files, or folders of them
    std::string output;               // empty: the scene's name with ".ovx", beside it
    std::string plugin;               // empty: the plug-in built beside the program
    bool info = false;
    // "auto": OBJ through the host's own reader, other formats through assimp; "assimp": assimp for all.
    std::string importer = "auto";
    // Smoothing for every object, whatever the file says.
    bool all_smooth = false;
    bool all_flat = false;
    bool triangulate = false;
    // Textures larger than this many pixels are refused before their pixels are allocated.
    std::uint64_t max_texture_pixels = kDefaultMostImagePixels;
    // Textures whose data ends early are read as far as they go instead of refused.
    bool accept_truncated = false;
    bool keep_sdf = false;
    bool timings = false;
    bool quiet = false;
    // Output axis k takes host axis axis[k] (1 = x, 2 = y, 4 = z; negative negates it).
    int axis[3] = {1, 2, 4};
    float scale = 1.0f;
    float smooth_angle = 59.5f;
    // Many scenes at once: folders' subfolders too, and how many exports run side by side (0: one per core).
    bool recursive = false;
    unsigned jobs = 0;
    std::string report;  // a JSON file for the summary; empty: none
    // The options each scene's export takes, as "--name=value", for the
    // program's own runs when it converts many scenes.
    std::vector<std::string> per_scene_options;
};

// Reads argv[1 ... argc - 1] into `command`. Returns -1 when the export should
// go on; otherwise the exit status after --help or --version (0, the text
// printed) or after a command line it does not understand (2, the problem
// printed as one line with a hint to --help).
int ReadCommandLine(int argc, const char *const *argv, ExportCommand *command);

}  // namespace cli
