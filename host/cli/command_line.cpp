/*
 * Reads ovx-export's arguments into an ExportCommand with CLI11. Options whose values need
 * checking are taken as text and converted after parsing by the `finish` step, so that each bad
 * value gets a message of its own. The same step collects the options that each single scene's
 * export should receive, in the order they were given, as "--name=value" strings in
 * per_scene_options for the runs a batch starts. The help description and footer are built here
 * too, the footer listing the scene formats this build reads, wrapped to 78 columns.
 */
#include "host/cli/command_line.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "host/cli/option_parsing.h"
#include "host/scene_import.h"

namespace cli {
namespace {

// Accepts only a whole, finite number: "1.5" passes, while "1.5x", "", "inf" and "nan" fail. "+2"
// also fails, because from_chars takes no plus sign.
bool ParseNumber(std::string_view text, float *value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

// "x,z,-y": each output axis names the host axis it takes, maybe negated.
bool ParseAxes(std::string_view text, int (&axis)[3]) {
    // Bit mask of the axes already used, so that x,x,z is refused.
    int seen = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        // After the third part the rest must be empty, so x,y,z,w fails at the final check.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // The first two parts must each be followed by a comma.
        if (k < 2 && comma == std::string_view::npos) return false;
        const bool negated = !part.empty() && part.front() == '-';
        if (negated || (!part.empty() && part.front() == '+')) part.remove_prefix(1);
        // The codes 1, 2 and 4 give each axis its own bit; x,z,-y gives axis = {1, 4, -2}.
        const int code = part == "x" ? 1 : part == "y" ? 2 : part == "z" ? 4 : 0;
        if (code == 0 || (seen & code) != 0) return false;
        seen |= code;
        axis[k] = negated ? -code : code;
    }
    return text.empty();
}

constexpr const char *kDescription =
    "Exports a Wavefront OBJ scene (with its MTL materials and textures) through the\n"
    "exporter plug-in. The export runs in the output's folder: the plug-in writes each\n"
    "texture there as a 256 x 256 TGA at the texture's name, beside OUTPUT.ovx.\n"
    "\n"
    "Several scenes, or folders of them, go into the folder OUTDIR: each SCENE.obj\n"
    "becomes OUTDIR/SCENE.ovx with its textures in OUTDIR/SCENE_textures/, exported\n"
    "by N runs of this program side by side, each in a working folder of its own.";

// "N" or "WxH" into a pixel count of at least one.
bool ParsePixelCount(const std::string &text, std::uint64_t *pixels) {
    // "8192x8192" gives 8192 and 8192, which make 67108864; a plain "67108864" keeps second at 1.
    const std::size_t by = text.find_first_of("xX");
    std::uint64_t first = 0, second = 1;
    const char *end = text.data() + (by == std::string::npos ? text.size() : by);
    const auto parsed = std::from_chars(text.data(), end, first);
    // A zero, or any trailing text including spaces, is refused.
    if (parsed.ec != std::errc() || parsed.ptr != end || first == 0) return false;
    if (by != std::string::npos) {
        const char *rest = text.data() + by + 1;
        const auto second_parsed = std::from_chars(rest, text.data() + text.size(), second);
        if (second_parsed.ec != std::errc() || second_parsed.ptr != text.data() + text.size() || second == 0)
            return false;
    }
    // Checked before multiplying, so 4294967296x4294967296 is refused instead of wrapping to 0.
    if (second > UINT64_MAX / first) return false;
    *pixels = first * second;
    return true;
}

// The formats this build reads, wrapped for the help text's width.
std::string WrappedFormats() {
    const std::string formats = "Scene formats read: " + standin::ReadableSceneFormats() +
                                (standin::HaveAssimpImporter() ? "" : " (this build has no assimp)");
    std::string wrapped, line;
    std::size_t start = 0;
    // Greedy wrapping: a word joins the current line unless that would pass 78 characters; a word
    // longer than 78 characters still gets a line of its own.
    while (start < formats.size()) {
        std::size_t end = formats.find(' ', start);
        if (end == std::string::npos) end = formats.size();
        const std::string word = formats.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps past the space; after the last word, end equals the size, so the loop stops.
        start = end + 1;
    }
    return wrapped + line;
}

}  // namespace

int ReadCommandLine(int argc, const char *const *argv, ExportCommand *command) {
    // The description is left empty here and set below; the second argument is the name shown in
    // help.
    CLI::App app("", "ovx-export");
    AddCommonOptions(app,
                     "ovx-export SCENE.obj [-o OUTPUT.ovx] [options]\n"
                     "       ovx-export SCENE.obj... | FOLDER... -o OUTDIR/ [-j N] [--recursive] [options]");
    app.description(kDescription);
    app.footer(WrappedFormats() +
               "\n\n"
               "Exit status: 0 when the export succeeded, 1 when it failed (what it wrote is\n"
               "removed), 2 for a command line ovx-export does not understand.");
    // These four are taken as text and checked in finish, once parsing is done.
    std::string axes, scale, smooth_angle, max_pixels;
    app.add_option("scene", command->scenes, "the scene file to export (or several, or folders of them)")
        ->type_name("SCENE");
    app.add_option("-o,--output", command->output,
                   "the final file, or a folder (default: the scene's name with .ovx)")
        ->type_name("PATH");
    app.add_option("--plugin", command->plugin, "the plug-in module (default: the one beside this program)")
        ->type_name("PATH");
    app.add_flag("--info", command->info, "print what the plug-in reports about itself and exit");
    const CLI::Option *axes_option =
        app.add_option("--axes", axes, "output axes from the scene's: x,y,z (default), e.g. x,z,-y")
            ->type_name("A,B,C");
    const CLI::Option *scale_option =
        app.add_option("--scale", scale, "scale factor for positions (default 1)")->type_name("F");
    const CLI::Option *smooth_option =
        app.add_option("--smooth-angle", smooth_angle,
                       "smoothing angle for objects the file marks smooth (default 59.5)")
            ->type_name("DEGREES");
    app.add_option("--importer", command->importer,
                   standin::HaveAssimpImporter()
                       ? "auto: OBJ through ovx-export's own reader, the rest through assimp (default);\n"
                         "assimp: every format through assimp"
                       : "auto, the only one: this build reads OBJ only")
        ->type_name("NAME")
        ->check(CLI::IsMember(standin::HaveAssimpImporter() ? std::vector<std::string>{"auto", "assimp"}
                                                            : std::vector<std::string>{"auto"}));
    CLI::Option *smooth_all =
        app.add_flag("--smooth", command->all_smooth, "make every object smooth, whatever the file says");
    // CLI11 refuses a command line that gives both --flat and --smooth.
    app.add_flag("--flat", command->all_flat, "make every object flat, whatever the file says")
        ->excludes(smooth_all);
    app.add_flag(
        "--triangulate", command->triangulate,
        "cut faces of more than four points into triangles on reading (the exporter cuts them anyway)");
    const CLI::Option *max_pixels_option =
        app.add_option("--max-texture-pixels", max_pixels,
                       "refuse textures larger than N pixels, or W x H (default 16384x16384)")
            ->type_name("N|WxH");
    app.add_flag("--accept-truncated", command->accept_truncated,
                 "read a texture whose data ends early as far as it goes, instead of skipping it");
    app.add_flag("--keep-sdf", command->keep_sdf, "keep the intermediate SDF scene file beside the output");
    app.add_flag("--timings", command->timings, "print the time of each stage and the peak memory");
    app.add_flag("-q,--quiet", command->quiet, "print errors only");
    const char *kMany = "Many scenes (several SCENEs, or folders of them, into the folder -o names)";
    app.add_flag("-r,--recursive", command->recursive, "look for scenes in the folders' subfolders too")
        ->group(kMany);
    app.add_option("-j,--jobs", command->jobs, "exports run side by side (default: one per core)")
        ->type_name("N")
        ->group(kMany);
    app.add_option("--report", command->report, "write the summary as JSON to FILE")->type_name("FILE");

    // The values CLI11 hands over as text, checked here so that each names what it wants.
    std::map<const CLI::Option *, std::size_t> seen;
    // `seen` counts, for each option, how many of its results have been passed on; parse_order
    // lists an option once for each time it was given.
    auto finish = [&]() -> std::string {
        // Each value is checked only when its option was given; otherwise the default in
        // ExportCommand stays.
        if (axes_option->count() > 0 && !ParseAxes(axes, command->axis))
            return "--axes wants three different axes such as x,y,z or x,z,-y, not '" + axes + "'";
        // Zero is refused; negative scales are accepted.
        if (scale_option->count() > 0 && (!ParseNumber(scale, &command->scale) || command->scale == 0.0f))
            return "--scale wants a nonzero number, not '" + scale + "'";
        // 0 and 180 themselves are accepted.
        if (smooth_option->count() > 0 && (!ParseNumber(smooth_angle, &command->smooth_angle) ||
                                           command->smooth_angle < 0 || command->smooth_angle > 180))
            return "--smooth-angle wants degrees from 0 to 180, not '" + smooth_angle + "'";
        if (max_pixels_option->count() > 0 && !ParsePixelCount(max_pixels, &command->max_texture_pixels))
            return "--max-texture-pixels wants a pixel count such as 67108864 or 8192x8192, not '" +
                   max_pixels + "'";
        // --info needs no scene, so the scene check and the per-scene list are skipped.
        if (command->info) return {};
        if (command->scenes.empty()) return "no scene file given";
        // What every scene's export is given when the program runs itself once per scene.
        for (const CLI::Option *option : app.parse_order()) {
            const std::string name = option->get_name();
            static const std::set<std::string> kPerScene = {"--plugin",
                                                            "--axes",
                                                            "--scale",
                                                            "--smooth-angle",
                                                            "--triangulate",
                                                            "--keep-sdf",
                                                            "--timings",
                                                            "--importer",
                                                            "--smooth",
                                                            "--flat",
                                                            "--max-texture-pixels",
                                                            "--accept-truncated"};
            // The batch-only options (-o, -j, --recursive, --report) and --quiet and --info are
            // not passed on to each scene's run.
            if (kPerScene.count(name) == 0) continue;
            std::size_t &taken = seen[option];
            // The n-th appearance of an option takes its n-th result, so a repeated option passes
            // on each value in order; the guard keeps the index within the recorded results.
            if (taken < option->results().size())
                command->per_scene_options.push_back(name + "=" + option->results()[taken++]);
        }
        return {};
    };
    // finish returns an empty string when every value is good, otherwise the message for the first
    // bad one.
    return ParseOrExit(app, argc, argv, finish);
}

}  // namespace cli
