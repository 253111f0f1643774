// The options of ovx-export, read from its arguments.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct ExportCommand {
    std::string scene;   // the OBJ file
    std::string output;  // empty: the scene's name with ".ovx", beside it
    std::string plugin;  // empty: the plug-in built beside the program
    bool info = false;
    bool help = false;
    bool triangulate = false;
    bool keep_sdf = false;
    bool timings = false;
    bool quiet = false;
    // Output axis k takes host axis axis[k] (1 = x, 2 = y, 4 = z; negative negates it).
    int axis[3] = {1, 2, 4};
    float scale = 1.0f;
    float smooth_angle = 59.5f;
};

// Reads `arguments` (without the program's name). False with `problem` set
// when an option is unknown, lacks its value or has a bad one.
bool ParseCommandLine(const std::vector<std::string> &arguments, ExportCommand &command,
                      std::string &problem);

// The usage text that --help prints.
const char *UsageText();

}  // namespace cli
