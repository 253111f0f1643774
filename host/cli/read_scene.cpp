/*
 * Builds the reader options from the export command and adds a terminal progress callback for
 * scene files of 8 MiB or more. It then reads the scene through the chosen importer into the
 * document and prints the report's warnings unless the command is quiet.
 */
#include "host/cli/read_scene.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace cli {

bool ReadScene(const ExportCommand &command, const std::filesystem::path &scene, bool show_progress,
               standin::Document &doc, standin::ObjReadReport *report, standin::EmbeddedTextures *embedded) {
    standin::ObjReadOptions options;
    options.triangulate = command.triangulate;
    options.smooth_angle = command.smooth_angle;
    // Both flags may be set; all_flat is applied second, so it wins.
    if (command.all_smooth) options.shading = standin::ObjShading::kAllSmooth;
    if (command.all_flat) options.shading = standin::ObjShading::kAllFlat;
    // Progress only where someone watches, and only for files that take a while.
    std::error_code size_error;
    const auto size = std::filesystem::file_size(scene, size_error);
    // 8 << 20 is 8 MiB. A size that cannot be read only drops the progress line; it does not fail
    // the read.
    if (show_progress && !size_error && size >= (std::uintmax_t{8} << 20)) {
        const std::string shown = scene.filename().string();
        options.progress = [shown](std::size_t done, std::size_t total) {
            // With 512 of 1024 done this prints "reading car.obj:  50%"; a total of 0 shows 100.
            std::fprintf(stderr, "\rreading %s: %3d%%", shown.c_str(),
                         total == 0 ? 100
                                    : static_cast<int>(100.0 * static_cast<double>(done) /
                                                       static_cast<double>(total)));
            // Once the read is complete the line is wiped, so the next message starts on a clean
            // line.
            if (done == total) std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        };
    }
    const standin::SceneImporter importer =
        command.importer == "assimp" ? standin::SceneImporter::kAssimp : standin::SceneImporter::kByFormat;
    const bool read = standin::ReadSceneFile(scene.string(), importer, options, doc, report, embedded);
    if (!command.quiet) {
        // Warnings are printed whether or not the read succeeded, so report must not be null.
        for (const std::string &warning : report->messages.warnings)
            std::fprintf(stderr, "ovx-export: warning: %s\n", warning.c_str());
    }
    return read;
}

}  // namespace cli
