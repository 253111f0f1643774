/*
 * Converts many scenes in one run by starting this same program once per scene as a child process,
 * up to jobs at a time. FindScenes expands the arguments, and RunBatch gives each scene an output
 * path below the output folder, rejecting two scenes that would share one. Each child writes into
 * its own working folder under a root named after this process. As a child ends, MoveResults moves
 * its output, optional .sdf and textures into place, or FirstError explains the failure. Unless
 * the run is stopped, the per-scene reports, kept in argument order, then feed the table, the
 * totals and the run report when asked.
 */
#include "host/cli/batch_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/cli/child_process.h"
#include "host/cli/export_report.h"
#include "host/cli/export_summary.h"
#include "host/cli/resolve_paths.h"
#include "host/cli/run_environment.h"
#include "host/scene_import.h"
#include "platform/whole_file.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

struct BatchScene {
    std::string shown;  // the scene as the user named or found it
    fs::path scene;     // absolute
    fs::path output;    // OUTDIR[/subfolder]/<stem>.ovx
    fs::path textures;  // OUTDIR[/subfolder]/<stem>_textures
    fs::path work;      // its working folder
    ChildProcess child;
    Clock::time_point started;
    double seconds = 0;
    // Set only when the child exited 0, its report held a scene entry and MoveResults succeeded.
    bool ok = false;
    std::string error;
    // First the child's own entry for this scene, with the batch's paths and time written over it;
    // FailedSceneReport's result when anything failed.
    nlohmann::json report;
};

// Returns 1 so callers can hand the result straight back as the exit status.
int Fail(const std::string &message) {
    std::fprintf(stderr, "ovx-export: error: %s\n", message.c_str());
    return 1;
}

bool IsSceneFile(const fs::directory_entry &entry) {
    std::error_code error;
    return entry.is_regular_file(error) && standin::IsSceneFileName(entry.path().string());
}

// The scenes named on the command line, folders opened; each with the
// subfolder its output keeps below the output folder.
bool FindScenes(const ExportCommand &command, std::vector<BatchScene> *scenes,
                std::vector<fs::path> *subfolders, std::string *problem) {
    for (const std::string &argument : command.scenes) {
        std::error_code error;
        // Anything that is not a folder, even a missing path, is taken as a scene and left for its
        // child run to reject; it keeps no subfolder.
        if (!fs::is_directory(argument, error)) {
            BatchScene scene;
            scene.shown = argument;
            scene.scene = AbsolutePath(argument);
            scenes->push_back(std::move(scene));
            subfolders->emplace_back();
            continue;
        }
        std::vector<fs::path> found;
        if (command.recursive) {
            for (fs::recursive_directory_iterator
                     it(argument, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error)) {
                if (IsSceneFile(*it)) found.push_back(it->path());
            }
        } else {
            for (fs::directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
                if (IsSceneFile(*it)) found.push_back(it->path());
            }
        }
        if (error) {
            *problem = "cannot list the folder " + argument + " (" + error.message() + ")";
            return false;
        }
        if (found.empty()) {
            *problem = argument + " holds no scene files" +
                       (command.recursive ? std::string() : " (--recursive looks in its subfolders too)");
            return false;
        }
        // Sorting fixes the run and report order regardless of how the file system lists entries.
        std::sort(found.begin(), found.end());
        for (const fs::path &path : found) {
            BatchScene scene;
            scene.shown = path.string();
            scene.scene = AbsolutePath(path);
            scenes->push_back(std::move(scene));
            // The file's folder relative to the argument: models/cars/a.obj under the argument
            // models keeps cars, so its output lands in OUTDIR/cars.
            subfolders->push_back(path.parent_path().lexically_relative(argument).lexically_normal());
        }
    }
    return true;
}

// The first error line a scene's run printed, without the program's name.
std::string FirstError(const fs::path &err_file, int exit_code) {
    FileBytes bytes;
    std::istringstream in(ReadWholeFile(err_file.string(), &bytes, nullptr) ? std::string(bytes.view()) : "");
    std::string line, first;
    while (std::getline(in, line)) {
        if (first.empty() && !line.empty()) first = line;
        const std::size_t at = line.find("error: ");
        // A line such as ovx-export: error: bad face gives bad face; only when no line has that
        // marker does the first non-empty line stand.
        if (at != std::string::npos) return line.substr(at + 7);
    }
    return !first.empty() ? first : "the export ended with status " + std::to_string(exit_code);
}

// Moves what a scene's run made from its working folder to its place; false
// with `problem` set when a move fails.
bool MoveResults(const BatchScene &scene, bool keep_sdf, std::vector<std::string> *textures_moved,
                 std::string *problem) {
    // The child was told to write its output under the final file name inside the working folder,
    // so the name carries over.
    const fs::path made_output = scene.work / scene.output.filename();
    fs::path made_sdf = made_output;
    made_sdf.replace_extension(".sdf");
    std::error_code error;
    fs::create_directories(scene.output.parent_path(), error);
    fs::rename(made_output, scene.output, error);
    if (error) {
        *problem = "cannot move the result to " + scene.output.string() + " (" + error.message() + ")";
        return false;
    }
    if (keep_sdf) {
        fs::path sdf = scene.output;
        sdf.replace_extension(".sdf");
        // A failed .sdf move leaves the scene ok.
        fs::rename(made_sdf, sdf, error);
    }
    // Everything else in the working folder is a texture the export wrote.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(scene.work, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // These are the files the batch itself asked the child to write, not textures.
        if (name == "report.json" || name == "stdout.txt" || name == "stderr.txt") continue;
        entries.push_back(it->path());
    }
    if (entries.empty()) return true;
    // The texture folder is emptied first so files from an earlier run of the same scene do not
    // mix with this one's.
    fs::remove_all(scene.textures, error);
    fs::create_directories(scene.textures, error);
    for (const fs::path &entry : entries) {
        fs::rename(entry, scene.textures / entry.filename(), error);
        if (error) {
            *problem = "cannot move " + entry.filename().string() + " to " + scene.textures.string() + " (" +
                       error.message() + ")";
            return false;
        }
        textures_moved->push_back(entry.filename().string());
    }
    return true;
}

std::string TableNumber(const nlohmann::json &report, const char *key) {
    if (!report.contains(key)) return "-";
    return Grouped(report[key].get<unsigned long long>());
}

}  // namespace

bool IsBatch(const ExportCommand &command) {
    std::error_code error;
    return command.scenes.size() > 1 ||
           (command.scenes.size() == 1 && fs::is_directory(command.scenes[0], error));
}

int RunBatch(const ExportCommand &command) {
    const Clock::time_point start = Clock::now();
    std::vector<BatchScene> scenes;
    std::vector<fs::path> subfolders;
    std::string problem;
    if (!FindScenes(command, &scenes, &subfolders, &problem)) return Fail(problem);

    // The output folder and each scene's place in it.
    if (command.output.empty()) return Fail("several scenes go into a folder: add -o OUTDIR/");
    const fs::path folder = AbsolutePath(command.output);
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return Fail(command.output + " is a file; several scenes go into a folder: -o OUTDIR/");
    std::map<fs::path, std::string> taken;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        BatchScene &scene = scenes[i];
        const fs::path place = (folder / subfolders[i]).lexically_normal();
        scene.output = place / (scene.scene.stem().string() + ".ovx");
        scene.textures = place / (scene.scene.stem().string() + "_textures");
        // taken maps each output path to the first scene that claimed it: a.obj and a.fbx in one
        // folder would both become a.ovx and stop the run before any export.
        const auto [at, inserted] = taken.emplace(scene.output, scene.shown);
        if (!inserted) {
            return Fail(at->second + " and " + scene.shown + " would both become " + scene.output.string() +
                        "; convert them in separate runs");
        }
    }
    if (!CheckOutputFolder(folder, &problem)) return Fail(problem);
    const int pid = ProcessId();
    // The process id in the name keeps two batches writing to the same folder from sharing working
    // folders.
    const fs::path work_root = folder / (".ovx-export-work-" + std::to_string(pid));
    // jobs 0 means one per hardware thread, at least 1 because hardware_concurrency may report 0;
    // never more than the scene count, so 3 scenes on 8 threads run 3.
    unsigned jobs = command.jobs != 0 ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Windows waits for at most 64 processes at once.
    jobs = std::min<unsigned>({jobs, 64u, static_cast<unsigned>(scenes.size())});

    // The exports, `jobs` at a time; each scene's line as it finishes.
    CatchStopRequests();
    const fs::path program = ExecutablePath();
    std::vector<ChildProcess> running;
    std::vector<std::size_t> running_scene;
    std::size_t next = 0, failed = 0;
    // Starts scenes[next] and always advances next; a child that fails to start is counted as
    // failed at once and never enters running.
    auto start_next = [&]() {
        BatchScene &scene = scenes[next];
        scene.work = work_root / std::to_string(next);
        std::error_code made;
        fs::create_directories(scene.work, made);
        // The child writes its output and report.json into the working folder, with its stdout and
        // stderr going to files there; per_scene_options follow the batch's own arguments.
        std::vector<std::string> arguments = {scene.scene.string(),
                                              "-o",
                                              (scene.work / scene.output.filename()).string(),
                                              "-q",
                                              "--report",
                                              (scene.work / "report.json").string()};
        arguments.insert(arguments.end(), command.per_scene_options.begin(), command.per_scene_options.end());
        scene.started = Clock::now();
        std::string start_problem;
        if (!StartChild(program, arguments, scene.work / "stdout.txt", scene.work / "stderr.txt",
                        &scene.child, &start_problem)) {
            scene.error = start_problem;
            scene.report = FailedSceneReport(scene.shown, scene.output, scene.error);
            ++failed;
            std::fprintf(stderr, "failed  %s: %s\n", scene.shown.c_str(), start_problem.c_str());
        } else {
            // running and running_scene are parallel: the same position holds a child and its
            // scene index, and both are erased together.
            running.push_back(scene.child);
            running_scene.push_back(next);
        }
        ++next;
    };
    while (next < scenes.size() || !running.empty()) {
        while (next < scenes.size() && running.size() < jobs && StopRequested() == 0) start_next();
        if (running.empty()) break;
        int exit_code = 1;
        const int index = WaitForAnyChild(running, &exit_code, true);
        if (index < 0) {
            // A wait that fails without a stop request leaves the loop and goes on to the table.
            if (StopRequested() == 0) break;
            // Interrupted: each export in progress takes back what it wrote.
            for (const ChildProcess &child : running) StopChild(child);
            while (!running.empty()) {
                const int stopped = WaitForAnyChild(running, &exit_code, false);
                if (stopped < 0) break;
                running.erase(running.begin() + stopped);
            }
            fs::remove_all(work_root, error);
            // The stop request's value becomes the exit status, and no table or report is written.
            return StopRequested();
        }
        BatchScene &scene = scenes[running_scene[static_cast<std::size_t>(index)]];
        running.erase(running.begin() + index);
        running_scene.erase(running_scene.begin() + index);
        scene.seconds = std::chrono::duration<double>(Clock::now() - scene.started).count();
        std::vector<std::string> textures_moved;
        // Success needs exit 0, a readable report and a non-empty scenes array; the child's first
        // scene entry then replaces the whole report.
        if (exit_code == 0 && ReadReport(scene.work / "report.json", &scene.report) &&
            scene.report.contains("scenes") && !scene.report["scenes"].empty()) {
            scene.report = scene.report["scenes"][0];
            scene.ok = MoveResults(scene, command.keep_sdf, &textures_moved, &scene.error);
        } else {
            // A failed MoveResults has already set error, so stderr is read only when the child
            // itself failed.
            scene.error = FirstError(scene.work / "stderr.txt", exit_code);
        }
        if (scene.ok) {
            // The child saw working-folder paths, so the batch's names and its measured time are
            // written over them.
            scene.report["input"] = scene.shown;
            scene.report["output"] = scene.output.string();
            scene.report["textures_folder"] = textures_moved.empty() ? "" : scene.textures.string();
            scene.report["seconds"] = scene.seconds;
            if (!command.quiet) {
                std::printf("ok      %s -> %s (%s triangles, %zu textures, %.2f s)\n", scene.shown.c_str(),
                            scene.output.string().c_str(), TableNumber(scene.report, "triangles").c_str(),
                            textures_moved.size(), scene.seconds);
            }
        } else {
            ++failed;
            scene.report = FailedSceneReport(scene.shown, scene.output, scene.error);
            scene.report["seconds"] = scene.seconds;
            std::fprintf(stderr, "failed  %s: %s\n", scene.shown.c_str(), scene.error.c_str());
        }
        // Flushing shows each scene's line as it finishes, even when stdout is a pipe or a file.
        std::fflush(stdout);
        fs::remove_all(scene.work, error);
    }
    fs::remove_all(work_root, error);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The table and the totals.
    nlohmann::json reports = nlohmann::json::array();
    for (const BatchScene &scene : scenes) reports.push_back(scene.report);
    const nlohmann::json run = RunReport(reports, seconds, jobs);
    if (!command.quiet) {
        std::size_t width = 5;
        for (const BatchScene &scene : scenes) width = std::max(width, scene.shown.size());
        std::printf("\n%-*s %12s %9s %9s  %s\n", static_cast<int>(width), "scene", "triangles", "textures",
                    "time", "result");
        for (const BatchScene &scene : scenes) {
            const std::string textures =
                scene.ok
                    ? std::to_string(scene.report.value("textures_written", nlohmann::json::array()).size())
                    : "-";
            std::printf("%-*s %12s %9s %7.2f s  %s\n", static_cast<int>(width), scene.shown.c_str(),
                        scene.ok ? TableNumber(scene.report, "triangles").c_str() : "-", textures.c_str(),
                        scene.seconds, scene.ok ? "ok" : scene.error.c_str());
        }
        // Converted is the scene count less those failed, whether at start, in the child or while
        // moving results.
        std::printf("%zu scenes: %zu converted, %zu failed; %s triangles in %.2f s (%u side by side)\n",
                    scenes.size(), scenes.size() - failed, failed,
                    Grouped(run["triangles"].get<unsigned long long>()).c_str(), seconds, jobs);
    }
    // The run report is written even when scenes failed; any failure makes the exit status 1.
    if (!command.report.empty() && !WriteReport(command.report, run, &problem)) return Fail(problem);
    return failed == 0 ? 0 : 1;
}

}  // namespace cli
