/*
 * Runs the export stage: it copies the axes and scale from the command into the options the
 * plug-in reads, calls the plug-in's Export with the output's name, and removes the partial
 * outputs if that fails. After a success under --keep-sdf it also restores the kept SDF file.
 */
#include "host/cli/export_scene.h"

#include <cstdio>

#include "host/host_session.h"

namespace cli {

bool ExportScene(const ExportCommand &command, const LoadedPlugin &plugin, int file_type,
                 const OutputFiles &files, standin::Document &doc, bool show_progress, std::string *problem) {
    standin::ExportOptions &options = standin::Options();
    for (int k = 0; k < 3; ++k) options.axis[k] = command.axis[k];
    options.scale = command.scale;
    if (show_progress) std::fprintf(stderr, "exporting %s...", files.output_name.c_str());
    const int exported = plugin.module.Export(file_type, files.output_name.c_str(), &doc);
    // A carriage return and the erase-line escape clear the progress text, on success and on
    // failure alike.
    if (show_progress) std::fprintf(stderr, "\r\033[K");
    // The plug-in reports failure with 0.
    if (exported == 0) {
        files.RemoveAfterFailure(command.keep_sdf);
        *problem = "the plug-in could not export " + doc.path + " to " + files.output.string();
        return false;
    }
    return !command.keep_sdf || RestoreKeptSdf(files, problem);
}

}  // namespace cli
