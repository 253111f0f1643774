#include "host/cli/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace cli {
namespace {

bool ParseNumber(std::string_view text, float &value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "x,z,-y": each output axis names the host axis it takes, maybe negated.
bool ParseAxes(std::string_view text, int (&axis)[3]) {
    int seen = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (k < 2 && comma == std::string_view::npos) return false;
        const bool negated = !part.empty() && part.front() == '-';
        if (negated || (!part.empty() && part.front() == '+')) part.remove_prefix(1);
        const int code = part == "x" ? 1 : part == "y" ? 2 : part == "z" ? 4 : 0;
        if (code == 0 || (seen & code) != 0) return false;
        seen |= code;
        axis[k] = negated ? -code : code;
    }
    return text.empty();
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string> &arguments, ExportCommand &command,
                      std::string &problem) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Options with a value take it from the next argument or after '='.
        std::string name = argument, value;
        bool has_value = false;
        if (argument.rfind("--", 0) == 0) {
            if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                has_value = true;
            }
        }
        auto take_value = [&]() {
            if (has_value) return true;
            if (i + 1 >= arguments.size()) {
                problem = name + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        if (name == "-h" || name == "--help") {
            command.help = true;
        } else if (name == "--info") {
            command.info = true;
        } else if (name == "--triangulate") {
            command.triangulate = true;
        } else if (name == "--keep-sdf") {
            command.keep_sdf = true;
        } else if (name == "--timings") {
            command.timings = true;
        } else if (name == "-q" || name == "--quiet") {
            command.quiet = true;
        } else if (name == "-o" || name == "--output") {
            if (!take_value()) return false;
            command.output = value;
        } else if (name == "--plugin") {
            if (!take_value()) return false;
            command.plugin = value;
        } else if (name == "--axes") {
            if (!take_value()) return false;
            if (!ParseAxes(value, command.axis)) {
                problem = "--axes wants three different axes such as x,y,z or x,z,-y, not '" + value + "'";
                return false;
            }
        } else if (name == "--scale") {
            if (!take_value()) return false;
            if (!ParseNumber(value, command.scale) || command.scale == 0.0f) {
                problem = "--scale wants a nonzero number, not '" + value + "'";
                return false;
            }
        } else if (name == "--smooth-angle") {
            if (!take_value()) return false;
            if (!ParseNumber(value, command.smooth_angle) || command.smooth_angle < 0 ||
                command.smooth_angle > 180) {
                problem = "--smooth-angle wants degrees from 0 to 180, not '" + value + "'";
                return false;
            }
        } else if (name.size() > 1 && name.front() == '-') {
            problem = "unknown option " + name;
            return false;
        } else if (command.scene.empty()) {
            command.scene = argument;
        } else {
            problem = "one scene at a time: '" + argument + "' follows '" + command.scene + "'";
            return false;
        }
    }
    if (!command.help && !command.info && command.scene.empty()) {
        problem = "no scene file given";
        return false;
    }
    return true;
}

const char *UsageText() {
    return "usage: ovx-export SCENE.obj [-o OUTPUT.ovx] [options]\n"
           "\n"
           "Exports a Wavefront OBJ scene (with its MTL materials and textures) through the\n"
           "exporter plug-in. The export runs in the output's folder: the plug-in writes each\n"
           "texture there as a 256 x 256 TGA at the texture's name, beside OUTPUT.ovx.\n"
           "\n"
           "  -o, --output PATH     the final file (default: the scene's name with .ovx, beside it)\n"
           "      --plugin PATH     the plug-in module (default: the one beside this program)\n"
           "      --info            print what the plug-in reports about itself and exit\n"
           "      --axes A,B,C      output axes from the scene's: x,y,z (default), e.g. x,z,-y\n"
           "      --scale F         scale factor for positions (default 1)\n"
           "      --smooth-angle D  smoothing angle in degrees for objects the file marks smooth\n"
           "                        (default 59.5)\n"
           "      --triangulate     split faces of more than four points into triangles\n"
           "                        (the exporter leaves such faces out)\n"
           "      --keep-sdf        keep the intermediate SDF scene file beside the output\n"
           "      --timings         print the time of each stage and the peak memory\n"
           "  -q, --quiet           print errors only\n"
           "  -h, --help            this text\n";
}

}  // namespace cli
