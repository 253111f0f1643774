// ovx-export: reads an OBJ scene into the stand-in host's document and has the
// exporter plug-in write it, driving the plug-in exactly as the modeller does.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/cli/batch_export.h"
#include "host/cli/command_line.h"
#include "host/cli/export_report.h"
#include "host/cli/export_scene.h"
#include "host/cli/export_summary.h"
#include "host/cli/interrupt_cleanup.h"
#include "host/cli/load_plugin.h"
#include "host/cli/prepare_outputs.h"
#include "host/cli/read_scene.h"
#include "host/cli/resolve_paths.h"
#include "host/cli/run_environment.h"
#include "host/cli/texture_check.h"
#include "host/document.h"
#include "host/image_loader.h"
#include "host/obj_reader.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

int Fail(const std::string &message) {
    std::fprintf(stderr, "ovx-export: error: %s\n", message.c_str());
    return 1;
}

// Seconds since `mark`, which moves on to now.
double Lap(Clock::time_point &mark) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// One scene, stage by stage: the plug-in first (--info needs nothing more, and
// a wrong output type is found before a long read), then the scene, the
// textures as the plug-in will find them, the output folder, the export and
// the report.
struct SceneOutcome {
    std::string error;           // the first error; empty after success
    fs::path output;             // the final file, once known
    cli::ExportSummary summary;  // after success
};

int Run(const cli::ExportCommand &command, SceneOutcome *outcome) {
    auto fail = [outcome](const std::string &message) {
        outcome->error = message;
        return Fail(message);
    };
    const Clock::time_point start = Clock::now();
    Clock::time_point mark = start;
    const bool terminal = cli::StandardErrorIsTerminal() && !command.quiet;
    cli::StageTimes times;
    std::string problem;
    // Every texture the check or the plug-in loads is held to the user's limits.
    ImageReadOptions image_limits;
    image_limits.most_pixels = command.max_texture_pixels;
    image_limits.accept_truncated = command.accept_truncated;
    standin::SetImageLoadOptions(image_limits);

    cli::LoadedPlugin plugin;
    if (!cli::LoadPlugin(command, &plugin, &problem)) return fail(problem);
    if (command.info) {
        cli::PrintIdentity(plugin);
        return 0;
    }
    cli::ExportPaths paths;
    if (!cli::ResolvePaths(command.scenes.front(), command.output, &paths, &problem)) return fail(problem);
    const fs::path &scene = paths.scene;
    const fs::path &output = paths.output;
    outcome->output = output;
    std::string note;
    const int file_type = cli::ChooseFileType(plugin, output.string(), &note, &problem);
    if (file_type < 0) return fail(problem);
    if (!note.empty() && !command.quiet) std::fprintf(stderr, "ovx-export: note: %s\n", note.c_str());
    if (!cli::CheckOutputFolder(output.parent_path(), &problem)) return fail(problem);
    if (!cli::BindToHost(plugin, &problem)) return fail(problem);
    times.load_plugin = Lap(mark);

    standin::Document doc;
    standin::ObjReadReport report;
    standin::EmbeddedTextures embedded;
    if (!cli::ReadScene(command, scene, terminal, doc, &report, &embedded))
        return fail(report.messages.error);
    times.read_scene = Lap(mark);

    if (!cli::EnterOutputFolder(output.parent_path(), &problem)) return fail(problem);
    const std::vector<cli::TextureEntry> textures = cli::CheckTextures(&doc);
    times.check_textures = Lap(mark);

    cli::OutputFiles files;
    if (!cli::PrepareOutputs(command, output, textures, &files, &problem)) return fail(problem);
    // An interrupted export takes back what it wrote, the final file too unless
    // it was there before (the converter replaces that only once complete).
    std::vector<fs::path> written = files.Written();
    // The scratch folder of textures inside the scene file goes too, after its files.
    if (!embedded.empty()) {
        std::error_code list_error;
        for (const auto &entry : fs::directory_iterator(embedded.Folder(), list_error))
            written.push_back(entry.path());
        written.push_back(embedded.Folder());
    }
    std::error_code exists_error;
    if (!fs::exists(output, exists_error)) written.push_back(output);
    cli::ArmInterruptCleanup(written);
    const bool exported = cli::ExportScene(command, plugin, file_type, files, doc, terminal, &problem);
    cli::DisarmInterruptCleanup();
    if (!exported) return fail(problem);
    times.export_scene = Lap(mark);

    cli::ExportSummary &summary = outcome->summary;
    summary = cli::SummariseExport(command.scenes.front(), doc, report, textures, files);
    summary.times = times;
    summary.peak_memory_kib = cli::PeakMemoryKiB();
    if (!command.quiet) {
        cli::PrintSummary(summary, command.keep_sdf ? files.sdf : fs::path(),
                          std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (command.timings) cli::PrintTimings(summary);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const Clock::time_point start = Clock::now();
    cli::ExportCommand command;
    if (const int status = cli::ReadCommandLine(argc, argv, &command); status >= 0) return status;
    std::error_code error;
    // The export runs in the output's folder: paths given relative to here are fixed first.
    if (!command.report.empty())
        command.report = fs::absolute(command.report, error).lexically_normal().string();
    if (!command.info && cli::IsBatch(command)) return cli::RunBatch(command);

    SceneOutcome outcome;
    int status = 1;
    try {
        status = Run(command, &outcome);
    } catch (const std::exception &failure) {
        outcome.error = failure.what();
        status = Fail(failure.what());
    }
    if (!command.report.empty() && !command.info) {
        nlohmann::json scenes = nlohmann::json::array();
        scenes.push_back(status == 0
                             ? cli::SceneReport(outcome.summary)
                             : cli::FailedSceneReport(command.scenes.front(), outcome.output, outcome.error));
        std::string problem;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!cli::WriteReport(command.report, cli::RunReport(scenes, seconds, 1), &problem))
            status = Fail(problem);
    }
    return status;
}
